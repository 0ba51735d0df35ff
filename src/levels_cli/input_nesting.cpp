#include "levels_cli/input_nesting.h"

#include "levels_cli/input_error.h"

#include <fmt/format.h>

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
        SkipString(c);
        continue; // a quoted key part keeps the dotted key going
      }
      if (c == '#') {
        while (at_ < text_.size() && text_[at_] != '\n')
          Advance();
        continue;
      }
      if (c == '.') {
        ++dots_;
        Check();
      } else if (c == '[' || c == '{') {
        ++brackets_;
        dots_ = 0;
        Check();
      } else if (c == ']' || c == '}') {
        if (brackets_ > 0)
          --brackets_;
        dots_ = 0;
      } else if (!IsBareKeyChar(c) && c != ' ' && c != '\t') {
        dots_ = 0;
      }
      Advance();
    }
  }

private:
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
        for (std::size_t k = 0; k < (multiline ? 3u : 1u); ++k)
          Advance();
        return;
      }
      if (!multiline && text_[at_] == '\n')
        return; // the parser names the unterminated string
      if (quote == '"' && text_[at_] == '\\' && at_ + 1 < text_.size())
        Advance();
      Advance();
    }
  }

  void Check() const {
    if (brackets_ + dots_ > kDeepestNesting)
      throw InputError(fmt::format("{}:{}:{}: the input nests deeper than {} levels (the parts of "
                                   "a dotted key with the arrays and inline tables around them)",
                                   path_, line_, column_, kDeepestNesting));
  }

  std::string_view text_;
  const std::string &path_;
  std::size_t at_ = 0;
  std::size_t line_ = 1, column_ = 1;
  int brackets_ = 0, dots_ = 0;
};

} // namespace

void CheckNesting(std::string_view text, const std::string &path) {
  NestingScan(text, path).Run();
}

} // namespace rovib::levels_cli
