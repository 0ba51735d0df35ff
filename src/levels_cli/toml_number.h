// The double a TOML number stands for: a float as it is, an integer only where a double holds
// it exactly (every one up to 2^53 and some beyond); toml++ gives no value for the others.
#pragma once

#include <optional>
#include <string>
#include <toml++/toml.h>

namespace rovib::levels_cli {

/// The value of the number at `node` (an integer or a float), or nullopt for an integer that no
/// double holds exactly.
std::optional<double> ExactNumber(const toml::node &node);

/// Why the integer at `node` is refused, for the message naming its key.
std::string InexactIntegerReason(const toml::node &node);

} // namespace rovib::levels_cli
