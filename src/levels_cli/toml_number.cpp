/*
 * Converts a parsed TOML number to double, refusing integers that would be rounded; the caller
 * then asks for the reason text.
 */
#include "levels_cli/toml_number.h"

#include <cstdint>
#include <fmt/format.h>

namespace rovib::levels_cli {

std::optional<double> ExactNumber(const toml::node &node) {
  if (const toml::value<double> *floating = node.as_floating_point())
    return floating->get();
  const std::int64_t integer = node.as_integer()->get();
  // A round trip shows any loss: 9007199254740993 becomes 9007199254740992 and is refused. The
  // range test must come first, because casting 2^63 back is undefined.
  const double value = static_cast<double>(integer);
  // 2^63 is the double nearest to the largest integers, and no int64_t.
  if (value >= 9223372036854775808.0 || static_cast<std::int64_t>(value) != integer)
    return std::nullopt;
  return value;
}

std::string InexactIntegerReason(const toml::node &node) {
  const std::int64_t integer = node.as_integer()->get();
  return fmt::format("the integer {} is beyond what double precision holds exactly: write it as "
                     "a floating-point number ({}.0) to have it rounded",
                     integer, integer);
}

} // namespace rovib::levels_cli
