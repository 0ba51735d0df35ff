// The working precision of the run: how a double result is stored into a working quantity (a
// single by default, a double under --double), how a working quantity enters an expression, and
// the program's constants in either precision. The math routines with their own reports
// (`Power`, `SquareRoot`) and `ToIndex` come with the floating-point environment.
#pragma once

#include "textio/float_env.h"

namespace rovib::textio {

/// Stores a double result into a quantity of type `Real`, float or double: into a single with
/// the single's rounding, into a double as it is. An invalid operation or an overflow met by the
/// expression or by the store ends the run there, before the value is used.
template <typename Real> Real Store(double value);
template <> inline float Store<float>(double value) {
  float single = static_cast<float>(value);
  detail::CheckFlagsOf(single);
  return single;
}
template <> inline double Store<double>(double value) {
  detail::CheckFlagsOf(value);
  return value;
}

/// Widens a single exactly; every expression of the program is evaluated in double.
constexpr double Wide(float value) {
  return static_cast<double>(value);
}
/// A working quantity that is already a double enters its expressions as it is.
constexpr double Wide(double value) {
  return value;
}

/// A constant of the program, its decimal text written once as a single literal and once as a
/// double literal (a double rounded to a single would round twice): the single value where the
/// working quantities are single, the double value where they are double.
struct WorkingConstant {
  float single;
  double written;
  /// The constant in the working precision `Real`.
  template <typename Real> constexpr Real In() const;
};
template <> constexpr float WorkingConstant::In<float>() const {
  return single;
}
template <> constexpr double WorkingConstant::In<double>() const {
  return written;
}

} // namespace rovib::textio
