// Number texts of the free-format records: integers, and single and double values rounded
// first to 17 significant digits and then to 7 or 16, each half rounding up.
#pragma once

#include <cstddef>
#include <cstdint>

namespace rovib::textio {

/// Room enough for every number text (the longest, a double, has 24 characters).
constexpr std::size_t kNumberTextCapacity = 32;

/// Writes the text of `value` into `out` (no terminator) and returns its length.
std::size_t FormatInteger(std::int32_t value, char *out);
/// Writes the 7-digit text of a single value into `out` and returns its length (at most 15).
std::size_t FormatSingle(float value, char *out);
/// A double value to be written in a single value's layout: how a working quantity held in double
/// keeps the text of the single it stands for.
struct SingleLayout {
  double value;
};
/// A working quantity as the single layout takes it: a single as it is, a double marked for it.
constexpr float InSingleLayout(float value) {
  return value;
}
constexpr SingleLayout InSingleLayout(double value) {
  return SingleLayout{value};
}

/// Writes the 7-digit text of a double value, laid out as a single value's, into `out` and
/// returns its length (at most 15).
std::size_t FormatSingle(SingleLayout value, char *out);
/// Writes the 16-digit text of a double value into `out` and returns its length (at most 24).
std::size_t FormatDouble(double value, char *out);

/// Where a text is to end: the same texts, laid so that their last byte is just before `at`.
/// Nothing outside the text is written.
struct TextEnd {
  char *at;
};
std::size_t FormatInteger(std::int32_t value, TextEnd end);
std::size_t FormatSingle(float value, TextEnd end);
std::size_t FormatSingle(SingleLayout value, TextEnd end);
std::size_t FormatDouble(double value, TextEnd end);

} // namespace rovib::textio
