// The numbers in the library's notes and messages.
#pragma once

#include <sstream>
#include <string>

namespace rovib::levels {

// `value` as a stream writes it with `precision` significant digits.
inline std::string Text(double value, int precision = 10) {
  std::ostringstream out;
  out.precision(precision);
  out << value;
  return out.str();
}

} // namespace rovib::levels
