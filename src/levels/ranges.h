// The ranges "FIRST..LAST" of v and J that an input writes for a list of quantum numbers: one
// reader, with one set of rules and caps, for rovib-levels' input and the Python module.
#pragma once

#include <string_view>
#include <vector>

namespace rovib::levels {

// The most values one range may hold.
inline constexpr long long kLargestRange = 100000;
// The largest end a range may have (nine digits).
inline constexpr long long kLargestRangeEnd = 999999999;

// "FIRST..LAST" of two whole numbers 0 <= FIRST <= LAST (spaces around each allowed) as its
// integers; throws LevelError with a message that quotes `text` and says what is wrong.
std::vector<int> VibrationalRange(std::string_view text);

// The same for J, whose ends may also be two half-integers ("0.5..20.5"): FIRST, FIRST + 1, ...,
// LAST.
std::vector<double> RotationalRange(std::string_view text);

} // namespace rovib::levels
