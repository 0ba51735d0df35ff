// The numbers in the library's notes and messages.
#pragma once

#include <array>
#include <charconv>
#include <sstream>
#include <string>
#include <vector>

namespace rovib::levels {

// `value` as a stream writes it with `precision` significant digits.
inline std::string Text(double value, int precision = 10) {
  std::ostringstream out;
  out.precision(precision);
  out << value;
  return out.str();
}

// The shortest text that reads back as `value`: a number as the program holds it.
inline std::string ExactText(double value) {
  std::array<char, 32> text{};
  const auto end = std::to_chars(text.data(), text.data() + text.size(), value).ptr;
  return std::string(text.data(), end);
}

// `values` as "[a, b, ...]", each by Text (or, when `exact`, by ExactText).
inline std::string ListText(const std::vector<double> &values, bool exact = false) {
  std::string text;
  for (double value : values)
    text += (text.empty() ? "" : ", ") + (exact ? ExactText(value) : Text(value));
  return "[" + text + "]";
}

} // namespace rovib::levels
