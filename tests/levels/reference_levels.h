// Independent references for the level library's tests: the closed-form Morse levels, and levels
// of any curve from the three-point finite-difference Hamiltonian (a symmetric tridiagonal
// matrix, eigenvalues by Sturm bisection) on grids h, h/2, h/4 with Richardson's extrapolation
// in h^2 (error O(h^6)). Nothing here shares code with the library.
#pragma once

#include <cmath>
#include <functional>
#include <vector>

namespace rovib::levels::testing {

inline constexpr double kCOMorseDe = 88575.80407050287;   // cm-1
inline constexpr double kCOMorseRe = 1.128323;            // angstrom
inline constexpr double kCOMorseBeta = 2.324762756737991; // 1/angstrom
inline constexpr double kCOMass = 6.856208638;            // u
inline constexpr double kRotational = 16.857629206;       // hbar^2/(2 u angstrom^2), cm-1

// E(v) of a Morse curve: omega_e (v + 1/2) - omega_e x_e (v + 1/2)^2.
inline double MorseLevel(double De, double beta, double mass, int v) {
  const double Bc = kRotational / mass;
  const double we = 2 * beta * std::sqrt(De * Bc);
  const double wexe = beta * beta * Bc;
  const double n = v + 0.5;
  return we * n - wexe * n * n;
}

// The number of bound levels of a Morse curve: v + 1/2 < omega_e / (2 omega_e x_e).
inline int MorseLevelCount(double De, double beta, double mass) {
  const double Bc = kRotational / mass;
  const double we = 2 * beta * std::sqrt(De * Bc);
  const double wexe = beta * beta * Bc;
  return static_cast<int>(std::floor(we / (2 * wexe) - 0.5)) + 1;
}

// Level v of -Bc psi'' + V psi = E psi with psi = 0 at a and b, from the finite-difference matrix
// on n intervals, by bisection on its Sturm count.
inline double DifferenceLevel(const std::function<double(double)> &V, double Bc, double a, double b,
                              int n, int v) {
  const double h = (b - a) / n;
  const double off = -Bc / (h * h);
  std::vector<double> diagonal(static_cast<std::size_t>(n - 1));
  double low = 1e300, high = -1e300;
  for (int i = 1; i < n; ++i) {
    const double value = V(a + i * h) + 2 * Bc / (h * h);
    diagonal[static_cast<std::size_t>(i - 1)] = value;
    low = std::min(low, value - 2 * std::fabs(off));
    high = std::max(high, value + 2 * std::fabs(off));
  }
  auto below = [&](double E) {
    int count = 0;
    double d = 1;
    for (std::size_t i = 0; i < diagonal.size(); ++i) {
      d = diagonal[i] - E - (i == 0 ? 0.0 : off * off / d);
      if (d == 0)
        d = 1e-300;
      if (d < 0)
        ++count;
    }
    return count;
  };
  for (int step = 0; step < 200 && high - low > 1e-12 * std::fabs(high); ++step) {
    const double middle = 0.5 * (low + high);
    (below(middle) > v ? high : low) = middle;
  }
  return 0.5 * (low + high);
}

// DifferenceLevel on n, 2n and 4n intervals, extrapolated twice in h^2.
inline double ExtrapolatedLevel(const std::function<double(double)> &V, double Bc, double a,
                                double b, int n, int v) {
  const double e1 = DifferenceLevel(V, Bc, a, b, n, v);
  const double e2 = DifferenceLevel(V, Bc, a, b, 2 * n, v);
  const double e4 = DifferenceLevel(V, Bc, a, b, 4 * n, v);
  const double first = (4 * e2 - e1) / 3;
  const double second = (4 * e4 - e2) / 3;
  return (16 * second - first) / 15;
}

} // namespace rovib::levels::testing
