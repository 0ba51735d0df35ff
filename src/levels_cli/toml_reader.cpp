// The values of one rovib-levels input file, read from its TOML tables.
#include "levels_cli/toml_reader.h"

#include "levels_cli/input_error.h"
#include "levels_cli/input_nesting.h"
#include "levels_cli/toml_number.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fmt/format.h>
#include <iterator>
#include <limits>
#include <optional>

namespace rovib::levels_cli {

// The date cases test for Each alone, so NumbersTogether joins dates and times as DatesTogether
// does. An integer is "an integer" under Each and DatesTogether, and "a number" under
// NumbersTogether.
std::string TypeName(const toml::node &node, TypeNaming naming) {
  switch (node.type()) {
  case toml::node_type::none:
    return naming == TypeNaming::Each ? "nothing" : "a date or time";
  case toml::node_type::table:
    return "a table";
  case toml::node_type::array:
    return "an array";
  case toml::node_type::string:
    return "a string";
  case toml::node_type::integer:
    return naming == TypeNaming::NumbersTogether ? "a number" : "an integer";
  case toml::node_type::floating_point:
    return naming == TypeNaming::NumbersTogether ? "a number" : "a floating-point number";
  case toml::node_type::boolean:
    return "a boolean";
  case toml::node_type::date:
    return naming == TypeNaming::Each ? "a date" : "a date or time";
  case toml::node_type::time:
    return naming == TypeNaming::Each ? "a time" : "a date or time";
  case toml::node_type::date_time:
    return naming == TypeNaming::Each ? "a date-time" : "a date or time";
  }
  // Reached when the type matches none of the cases above, so that the function still returns a
  // text.
  return "an unknown value";
}

// CheckNesting runs before the parser and outside the try, so what it throws reaches the caller
// unchanged. A toml++ parse_error becomes an InputError that starts with the path, line and
// column.
toml::table ParseToml(std::string_view text, const std::string &path) {
  CheckNesting(text, path);
  try {
    return toml::parse(text, path);
  } catch (const toml::parse_error &error) {
    throw InputError(fmt::format("{}:{}:{}: {}", path, error.source().begin.line,
                                 error.source().begin.column, error.description()));
  }
}

std::string Dotted(std::string_view section, std::string_view key) {
  return section.empty() ? std::string(key) : fmt::format("{}.{}", section, key);
}

// The text starts with its own comma so that callers can append it straight to a rule: "must be a
// number" becomes "must be a number, not a string", or stays as it is with None.
std::string TomlReader::NotType(const toml::node &node) const {
  return naming_ == TypeNaming::None ? "" : ", not " + TypeName(node, naming_);
}

std::string TomlReader::Where(const toml::source_region &where, std::string_view key,
                              std::string_view text) const {
  return fmt::format("{}:{}:{}: {}: {}", path_, where.begin.line, where.begin.column, key, text);
}

void TomlReader::Fail(const toml::source_region &where, std::string_view key,
                      std::string_view text) const {
  throw InputError(Where(where, key, text));
}

// Fails at the first key not in `allowed`, placing the message at the key itself, not at its
// value. With allowed {"form", "value"} and the context " of form "constant"", the text ends in
// "(known: form, value)".
void TomlReader::CheckKeys(const toml::table &table, std::string_view section,
                           const std::vector<std::string_view> &allowed,
                           std::string_view context) const {
  for (auto &&[key, node] : table) {
    if (std::find(allowed.begin(), allowed.end(), key.str()) != allowed.end())
      continue;
    std::string known;
    for (std::string_view name : allowed)
      known += fmt::format("{}{}", known.empty() ? "" : ", ", name);
    Fail(key.source(), Dotted(section, key.str()),
         fmt::format("unknown key{} (known: {})", context, known));
  }
}

// Absence is no error here and gives nullptr, while a value of another type under that name fails.
// The pointer refers into `top`, so it is valid only as long as that table lives.
const toml::table *TomlReader::Section(const toml::table &top, std::string_view name) const {
  const toml::node *node = top.get(name);
  if (node == nullptr)
    return nullptr;
  if (!node->is_table())
    Fail(node->source(), name, fmt::format("must be a table{}", NotType(*node)));
  return node->as_table();
}

const toml::table &TomlReader::RequiredSection(const toml::table &top,
                                               std::string_view name) const {
  const toml::table *table = Section(top, name);
  // An absent table has no position in the file, so this message carries the path without a line
  // and column.
  if (table == nullptr)
    throw InputError(fmt::format("{}: missing table [{}]", path_, name));
  return *table;
}

const toml::node &TomlReader::Required(const toml::table &table, std::string_view section,
                                       std::string_view key, std::string_view what) const {
  const toml::node *node = table.get(key);
  // The key has no place of its own, so the message points at the table that should hold it. Since
  // Fail does not return, the dereference below sees a node that exists.
  if (node == nullptr)
    Fail(table.source(), Dotted(section, key), fmt::format("missing key: give {}", what));
  return *node;
}

// Takes integers and floats alike. ExactNumber comes back empty for an integer that a double
// cannot hold, and InexactIntegerReason then supplies the message.
double TomlReader::Number(const toml::node &node, std::string_view key) const {
  if (!node.is_number())
    Fail(node.source(), key, fmt::format("must be a number{}", NotType(node)));
  const std::optional<double> exact = ExactNumber(node);
  if (!exact)
    Fail(node.source(), key, InexactIntegerReason(node));
  const double value = *exact;
  // TOML allows inf and nan as floats, so they pass the type test above and have to be refused
  // here.
  if (!std::isfinite(value))
    Fail(node.source(), key, "must be a finite number");
  return value;
}

// Number has already refused nan and infinities, so what fails here is 0 or a negative value.
double TomlReader::Positive(const toml::node &node, std::string_view key) const {
  const double value = Number(node, key);
  if (!(value > 0))
    Fail(node.source(), key, fmt::format("must be above 0, not {}", value));
  return value;
}

int TomlReader::Integer(const toml::node &node, std::string_view key, int least) const {
  if (!node.is_integer())
    Fail(node.source(), key, fmt::format("must be an integer{}", NotType(node)));
  // The value stays in 64 bits until the range test has passed, so the cast below cannot overflow.
  // With a 32-bit int, 3000000000 is refused instead of wrapping to a negative number.
  const std::int64_t value = node.as_integer()->get();
  if (value < least || value > std::numeric_limits<int>::max())
    Fail(node.source(), key,
         fmt::format("must be an integer from {} to {}, not {}", least,
                     std::numeric_limits<int>::max(), value));
  return static_cast<int>(value);
}

std::string TomlReader::String(const toml::node &node, std::string_view key) const {
  if (!node.is_string())
    Fail(node.source(), key, fmt::format("must be a string{}", NotType(node)));
  return node.as_string()->get();
}

// The result is a position, so callers depend on the order of their list: with {"angstrom",
// "bohr"}, "bohr" gives 1. The names passed over are gathered on the way, so a string that matches
// none, such as "nm", gives: must be "angstrom" or "bohr", not "nm".
std::size_t TomlReader::Choice(const toml::node &node, std::string_view key,
                               const std::vector<std::string_view> &choices) const {
  const std::string value = String(node, key);
  std::string known;
  for (auto choice = choices.begin(); choice != choices.end(); ++choice) {
    if (*choice == value)
      return static_cast<std::size_t>(std::distance(choices.begin(), choice));
    known += fmt::format("{}\"{}\"", known.empty() ? "" : " or ", *choice);
  }
  Fail(node.source(), key, fmt::format("must be {}, not \"{}\"", known, value));
}

// The reference points into the parsed tree and must not outlive it. Callers may read the first
// element without a size test, as an empty array fails here.
const toml::array &TomlReader::Array(const toml::node &node, std::string_view key) const {
  if (!node.is_array())
    Fail(node.source(), key, fmt::format("must be an array{}", NotType(node)));
  const toml::array &array = *node.as_array();
  if (array.empty())
    Fail(node.source(), key, "must not be empty");
  return array;
}

} // namespace rovib::levels_cli
