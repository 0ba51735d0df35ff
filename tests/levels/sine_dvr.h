// An independent reference for the levels of any curve: the sine discrete-variable
// representation (Colbert and Miller, J. Chem. Phys. 96 (1992) 1982) of -Bc psi'' + V psi on
// (a, b) with psi = 0 at both ends, its matrix reduced to tridiagonal form by Householder
// reflections and its lowest eigenvalues found by bisection on the Sturm count. The error falls
// exponentially with the number of points; nothing here shares code with the library.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <vector>

namespace rovib::levels::testing {

// The sine-DVR Hamiltonian -Bc d^2/dr^2 + V(r) on (a, b) (angstrom) at its n - 1 interior points
// r_i = a + i (b - a) / n, as a dense row-major matrix (cm-1); Bc in cm-1 angstrom^2.
inline std::vector<double> SineDvrHamiltonian(const std::function<double(double)> &V, double Bc,
                                              double a, double b, int n) {
  const double pi = std::acos(-1.0);
  const double L = b - a;
  const std::size_t m = static_cast<std::size_t>(n - 1);
  std::vector<double> H(m * m);
  const double scale = Bc * pi * pi / (2 * L * L);
  for (std::size_t i = 0; i < m; ++i)
    for (std::size_t j = 0; j < m; ++j) {
      const double ii = static_cast<double>(i + 1), jj = static_cast<double>(j + 1);
      double t;
      if (i == j) {
        const double s = std::sin(pi * ii / n);
        t = (2.0 * n * n + 1) / 3 - 1 / (s * s);
      } else {
        const double s1 = std::sin(pi * (ii - jj) / (2 * n));
        const double s2 = std::sin(pi * (ii + jj) / (2 * n));
        t = ((i + j) % 2 == 0 ? 1 : -1) * (1 / (s1 * s1) - 1 / (s2 * s2));
      }
      H[i * m + j] = scale * t + (i == j ? V(a + L * ii / n) : 0.0);
    }
  return H;
}

// The lowest `count` eigenvalues (cm-1) of SineDvrHamiltonian(V, Bc, a, b, n).
inline std::vector<double> SineDvrLevels(const std::function<double(double)> &V, double Bc,
                                         double a, double b, int n, int count) {
  const std::size_t m = static_cast<std::size_t>(n - 1);
  std::vector<double> H = SineDvrHamiltonian(V, Bc, a, b, n);
  // Householder: H = Q T Q^T with T tridiagonal (diagonal d, off-diagonal e).
  std::vector<double> d(m), e(m, 0.0), u(m), p(m);
  for (std::size_t k = 0; k + 2 < m; ++k) {
    double alpha = 0;
    for (std::size_t i = k + 1; i < m; ++i)
      alpha += H[i * m + k] * H[i * m + k];
    alpha = std::sqrt(alpha);
    if (alpha == 0)
      continue;
    if (H[(k + 1) * m + k] > 0)
      alpha = -alpha;
    double norm = 0;
    for (std::size_t i = 0; i < m; ++i)
      u[i] = i <= k ? 0.0 : H[i * m + k];
    u[k + 1] -= alpha;
    for (std::size_t i = k + 1; i < m; ++i)
      norm += u[i] * u[i];
    if (norm == 0)
      continue;
    // H <- (I - 2uu^T/norm) H (I - 2uu^T/norm)
    for (std::size_t i = 0; i < m; ++i) {
      double sum = 0;
      for (std::size_t j = k + 1; j < m; ++j)
        sum += H[i * m + j] * u[j];
      p[i] = 2 * sum / norm;
    }
    double K = 0;
    for (std::size_t i = k + 1; i < m; ++i)
      K += u[i] * p[i];
    K /= norm;
    for (std::size_t i = 0; i < m; ++i)
      p[i] -= K * u[i];
    for (std::size_t i = 0; i < m; ++i)
      for (std::size_t j = 0; j < m; ++j)
        H[i * m + j] -= u[i] * p[j] + p[i] * u[j];
  }
  for (std::size_t i = 0; i < m; ++i) {
    d[i] = H[i * m + i];
    if (i > 0)
      e[i] = H[i * m + i - 1];
  }
  double low = 1e300, high = -1e300;
  for (std::size_t i = 0; i < m; ++i) {
    const double radius = std::fabs(e[i]) + (i + 1 < m ? std::fabs(e[i + 1]) : 0.0);
    low = std::min(low, d[i] - radius);
    high = std::max(high, d[i] + radius);
  }
  auto below = [&](double E) {
    int number = 0;
    double q = 1;
    for (std::size_t i = 0; i < m; ++i) {
      q = d[i] - E - (i == 0 ? 0.0 : e[i] * e[i] / q);
      if (q == 0)
        q = 1e-300;
      if (q < 0)
        ++number;
    }
    return number;
  };
  std::vector<double> levels;
  for (int v = 0; v < count; ++v) {
    double lo = low, hi = high;
    for (int step = 0; step < 200 && hi - lo > 1e-13 * std::fabs(hi) + 1e-300; ++step) {
      const double middle = 0.5 * (lo + hi);
      (below(middle) > v ? hi : lo) = middle;
    }
    levels.push_back(0.5 * (lo + hi));
  }
  return levels;
}

} // namespace rovib::levels::testing
