#include "levels_cli/input_nesting.h"

#include "levels_cli/input_error.h"

#include <fmt/format.h>
#include <vector>

namespace rovib::levels_cli {
namespace {

bool IsBareKeyChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-';
}

// Walks the text keeping the line and column, skipping strings and remarks.
class NestingScan {
public:
  NestingScan(std::string_view text, const std::string &path) : text_(text), path_(path) {}

  void Run() {
    while (at_ < text_.size()) {
      const char c = text_[at_];
      if (c == '"' || c == '\'') {
        if (!QuoteMayOpen())
          RefuseNonAsciiAhead();
        line_start_ = false;
        SkipString(c);
        last_ = c;
        continue; // a quoted key part keeps the dotted key going
      }
      if (c == '#') {
        bare_ = false;
        while (at_ < text_.size() && text_[at_] != '\n')
          Advance();
        continue;
      }
      Step(c);
      Advance();
    }
  }

private:
  // Whether a string may begin here: as a value (after =, [ or a comma), as a key or a key's part
  // (at a line's start, after { or a dot). Anywhere else the input is no TOML, and the parser
  // need not read what follows as the string this scan would skip.
  bool QuoteMayOpen() const {
    return !bare_ && (last_ == '\n' || last_ == '=' || last_ == '[' || last_ == '{' ||
                      last_ == ',' || last_ == '.');
  }

  // Whether a value may begin here: after an equals sign, or in a list after its bracket or a
  // comma (not in a table's header, nor in an inline table, whose commas precede keys).
  bool ValueMayBegin() const {
    return last_ == '=' || ((last_ == '[' || last_ == ',') && !in_header_ && !kinds_.empty() &&
                            kinds_.back() == '[');
  }

  // A bare value (a number, a date, a word) runs to white space, a bracket, a brace, a comma or
  // a remark: the parser reads over quotes and equals signs in it.
  static bool EndsBareValue(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ']' || c == '}' || c == ',' ||
           c == '#';
  }

  // After a quote that opens no string, a character other than ASCII anywhere ahead may reach
  // the parser outside a string: refused here, at the quote, as the rule below says. Once the
  // rest of the text is found to be ASCII, later quotes need not look again (a text of many
  // such quotes would take a time growing as its length squared).
  void RefuseNonAsciiAhead() {
    if (ascii_ahead_)
      return;
    ascii_ahead_ = true;
    for (std::size_t k = at_; k < text_.size(); ++k)
      if (static_cast<unsigned char>(text_[k]) >= 0x80)
        throw InputError(fmt::format("{}:{}:{}: a quote where no string may begin, with a "
                                     "character that is not ASCII after it (TOML allows such "
                                     "characters only in strings and remarks)",
                                     path_, line_, column_));
  }

  // The depth of what the cursor stands in: the table of the last header (or the top), the open
  // arrays and inline tables with the keys that hold them, and the dotted key being read.
  int Depth() const { return (open_.empty() ? header_ : open_.back()) + key_ + run_; }

  void Step(char c) {
    // TOML allows other than ASCII only in strings and remarks; toml++ 3.3 reaches undefined
    // behaviour classifying some such characters where a key or whitespace may stand.
    if (static_cast<unsigned char>(c) >= 0x80)
      throw InputError(fmt::format("{}:{}:{}: a character that is not ASCII outside a string or "
                                   "a remark (TOML allows it only there)",
                                   path_, line_, column_));
    const bool starts_line = line_start_;
    line_start_ = false;
    if (bare_ && EndsBareValue(c))
      bare_ = false;
    else if (!bare_ && ValueMayBegin() && !EndsBareValue(c) && c != '[' && c != '{' && c != '=' &&
             c != '.')
      bare_ = true;
    if (bare_)
      return; // no key, table or list in it
    if (c == '\n' ? open_.empty() : (c != ' ' && c != '\t' && c != '\r'))
      last_ = c; // within an array or an inline table a line's end is white space
    if (c == '.') {
      ++run_;
      if (in_header_)
        ++header_parts_;
      Check();
    } else if (c == '=') {
      key_ += run_; // the key's parts hold its value
      run_ = 0;
    } else if (c == '[' || c == '{') {
      if (c == '[' && (starts_line || in_header_) && open_.size() < 2 && key_ == 0) {
        if (!in_header_) { // a new table header
          header_parts_ = 0;
          header_ = 0;
        }
        in_header_ = true;
      }
      open_.push_back(Depth() + 1);
      kinds_.push_back(c);
      key_ = run_ = 0;
      Check();
    } else if (c == ']' || c == '}') {
      if (!open_.empty()) {
        open_.pop_back();
        kinds_.pop_back();
      }
      if (open_.empty() && in_header_) {
        in_header_ = false;
        header_ = header_parts_ + 1;
      }
      key_ = run_ = 0;
    } else if (c == '\n' || c == ',') {
      key_ = run_ = 0;
      line_start_ = c == '\n' && open_.empty();
    } else if (c == ' ' || c == '\t' || c == '\r') {
      line_start_ = starts_line;
    } else if (!IsBareKeyChar(c)) {
      run_ = 0;
    }
  }

  void Advance() {
    if (text_[at_] == '\n') {
      ++line_;
      column_ = 1;
    } else {
      ++column_;
    }
    ++at_;
  }

  bool At(std::string_view what) const { return text_.substr(at_, what.size()) == what; }

  // Past the string opening at the cursor: basic or literal, on one line or several.
  void SkipString(char quote) {
    const std::string triple(3, quote);
    const bool multiline = At(triple);
    for (std::size_t k = 0; k < (multiline ? 3u : 1u); ++k)
      Advance();
    while (at_ < text_.size()) {
      if (multiline ? At(triple) : text_[at_] == quote) {
        // A string of several lines may end in one or two quotes of its own before its three.
        const std::size_t closing = multiline && At(triple + quote + quote) ? 5u
                                    : multiline && At(triple + quote)       ? 4u
                                    : multiline                             ? 3u
                                                                            : 1u;
        for (std::size_t k = 0; k < closing; ++k)
          Advance();
        return;
      }
      if (!multiline && text_[at_] == '\n')
        return; // the parser names the unterminated string
      if (quote == '"' && multiline && text_[at_] == '\\' && LineEndingBackslash()) {
        SkipWhiteSpaceAfterBackslash();
        continue;
      }
      if (quote == '"' && text_[at_] == '\\' && at_ + 1 < text_.size()) {
        // No escape begins with a character other than ASCII, and toml++ 3.3 classifies the one
        // after a backslash by the undefined behaviour outside strings before it says so.
        if (static_cast<unsigned char>(text_[at_ + 1]) >= 0x80)
          throw InputError(fmt::format("{}:{}:{}: a backslash before a character that is not "
                                       "ASCII (no escape begins so; write \\\\ for a backslash)",
                                       path_, line_, column_));
        Advance();
      }
      Advance();
    }
  }

  // Whether white space follows the backslash at the cursor: in a string of several lines it
  // then joins the next line, whose leading white space is dropped (or the parser says it does
  // not).
  bool LineEndingBackslash() const {
    const std::size_t next = at_ + 1;
    return next < text_.size() && (text_[next] == ' ' || text_[next] == '\t' ||
                                   text_[next] == '\n' || text_[next] == '\r');
  }

  // Past a line-ending backslash and the white space after it. toml++ 3.3 classifies the first
  // character after that white space by the undefined behaviour outside strings, so one that is
  // not ASCII is refused here too.
  void SkipWhiteSpaceAfterBackslash() {
    Advance();
    while (at_ < text_.size() &&
           (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r'))
      Advance();
    if (at_ < text_.size() && static_cast<unsigned char>(text_[at_]) >= 0x80)
      throw InputError(fmt::format("{}:{}:{}: a character that is not ASCII right after a "
                                   "line-ending backslash in a string (write an escape such as "
                                   "\\u00B5 there, or begin the line with white space only)",
                                   path_, line_, column_));
  }

  void Check() const {
    if (Depth() > kDeepestNesting)
      throw InputError(fmt::format("{}:{}:{}: the input nests deeper than {} levels (the parts of "
                                   "a dotted key with the arrays and inline tables around them)",
                                   path_, line_, column_, kDeepestNesting));
  }

  std::string_view text_;
  const std::string &path_;
  std::size_t at_ = 0;
  std::size_t line_ = 1, column_ = 1;
  std::vector<int> open_;   // the depth inside each open array and inline table
  std::vector<char> kinds_; // which each is: '[' or '{'
  int header_ = 0;          // the depth of the table of the last header
  int header_parts_ = 0;    // the dots of the header being read
  bool in_header_ = false, line_start_ = true;
  int key_ = 0;              // the dots of the key whose value is being read
  int run_ = 0;              // the dots of the dotted key being read
  char last_ = '\n';         // the last character outside strings and remarks but white space
  bool bare_ = false;        // within a bare value
  bool ascii_ahead_ = false; // all from the last quote refused on is ASCII
};

} // namespace

void CheckNesting(std::string_view text, const std::string &path) {
  NestingScan(text, path).Run();
}

} // namespace rovib::levels_cli
