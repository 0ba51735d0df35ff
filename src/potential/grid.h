// The radial grid: its last index, the radius of a point, and the arrays U and P on it.
#pragma once

#include "textio/working_precision.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace rovib::potential {

/// The largest grid the program builds, in intervals.
constexpr int kMaxIntervals = 1000000;

/// The grid's arrays and its last index N (SN truncated toward zero).
struct Grid {
  std::int32_t N = 0;
  std::vector<double> U; // effective potential, cm-1, indices 0..N
  std::vector<double> P; // wave function, indices 0..N
};

/// The number of points the arrays of a grid with last index `N` hold: one where N is negative.
inline std::size_t PointCount(std::int32_t N) {
  return N >= 0 ? static_cast<std::size_t>(N) + 1 : 1;
}

/// The radius of point I: I times the step plus R1, formed in double, stored in the working
/// precision of the step.
template <typename Real> Real Radius(std::int32_t I, Real H, double R1) {
  return textio::Store<Real>(static_cast<double>(I) * textio::Wide(H) + R1);
}

/// X^2, the power operation's square of a radius. A single's square is exact in double, so pow
/// gives the product itself; a double's square goes to the C library's pow.
inline double RadiusSquared(float X) {
  return textio::Wide(X) * textio::Wide(X);
}
inline double RadiusSquared(double X) {
  return textio::Power(X, 2);
}

} // namespace rovib::potential
