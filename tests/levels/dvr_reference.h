// An independent reference for matrix elements: the sine DVR of Colbert and Miller (J. Chem.
// Phys. 96 (1992) 1982) for -Bc psi'' + U psi = E psi with psi = 0 at both ends of a box: the
// Hamiltonian of sine_dvr.h, diagonalised by cyclic Jacobi rotations for its eigenvectors too.
// Nothing here shares code with the library.
#pragma once

#include "levels/sine_dvr.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>
#include <vector>

namespace rovib::levels::testing {

// The lowest `count` eigenpairs of a sine DVR on (a, b) with n - 1 interior points r_i = a + i
// (b - a) / n: energies ascending, and the coefficients c_v,i (sum_i c^2 = 1).
struct DvrStates {
  std::vector<double> r;
  std::vector<double> E;
  std::vector<std::vector<double>> c;

  // <v|f|w> by the DVR's quadrature: sum_i c_v,i c_w,i f(r_i).
  double Element(std::size_t v, std::size_t w, const std::function<double(double)> &f) const {
    double sum = 0;
    for (std::size_t i = 0; i < r.size(); ++i)
      sum += c[v][i] * c[w][i] * f(r[i]);
    return sum;
  }
};

inline DvrStates SineDvr(const std::function<double(double)> &U, double Bc, double a, double b,
                         int n, std::size_t count) {
  const auto m = static_cast<std::size_t>(n - 1);
  std::vector<double> H = SineDvrHamiltonian(U, Bc, a, b, n);
  DvrStates states;
  for (std::size_t i = 0; i < m; ++i)
    states.r.push_back(a + static_cast<double>(i + 1) * (b - a) / n);
  // Cyclic Jacobi: V collects the rotations, H becomes diagonal.
  std::vector<double> V(m * m, 0.0);
  for (std::size_t i = 0; i < m; ++i)
    V[i * m + i] = 1;
  for (int sweep = 0; sweep < 50; ++sweep) {
    double off = 0, diagonal = 0;
    for (std::size_t p = 0; p < m; ++p) {
      diagonal += H[p * m + p] * H[p * m + p];
      for (std::size_t q = p + 1; q < m; ++q)
        off += H[p * m + q] * H[p * m + q];
    }
    if (off < 1e-34 * diagonal)
      break;
    for (std::size_t p = 0; p < m; ++p)
      for (std::size_t q = p + 1; q < m; ++q) {
        const double hpq = H[p * m + q];
        if (std::fabs(hpq) < 1e-300)
          continue;
        const double theta = (H[q * m + q] - H[p * m + p]) / (2 * hpq);
        const double t =
            (theta >= 0 ? 1.0 : -1.0) / (std::fabs(theta) + std::sqrt(theta * theta + 1));
        const double cs = 1 / std::sqrt(t * t + 1), sn = t * cs;
        for (std::size_t k = 0; k < m; ++k) { // columns p and q
          const double hkp = H[k * m + p], hkq = H[k * m + q];
          H[k * m + p] = cs * hkp - sn * hkq;
          H[k * m + q] = sn * hkp + cs * hkq;
        }
        for (std::size_t k = 0; k < m; ++k) { // rows p and q
          const double hpk = H[p * m + k], hqk = H[q * m + k];
          H[p * m + k] = cs * hpk - sn * hqk;
          H[q * m + k] = sn * hpk + cs * hqk;
        }
        for (std::size_t k = 0; k < m; ++k) {
          const double vkp = V[k * m + p], vkq = V[k * m + q];
          V[k * m + p] = cs * vkp - sn * vkq;
          V[k * m + q] = sn * vkp + cs * vkq;
        }
      }
  }
  std::vector<std::size_t> order(m);
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(),
            [&](std::size_t x, std::size_t y) { return H[x * m + x] < H[y * m + y]; });
  for (std::size_t k = 0; k < std::min(count, m); ++k) {
    states.E.push_back(H[order[k] * m + order[k]]);
    std::vector<double> column(m);
    for (std::size_t i = 0; i < m; ++i)
      column[i] = V[i * m + order[k]];
    states.c.push_back(column);
  }
  return states;
}

} // namespace rovib::levels::testing
