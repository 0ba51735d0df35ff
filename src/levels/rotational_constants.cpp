// Bv, Dv and Hv by perturbation theory on the Numerov equations.
//
// The Numerov equations A(E, x) psi = 0 are linear in E and x: A = A0 + K ((E - E0) - x B) with
// K = h^2/(12 Bc) M' and M' = tridiag(1, 10, 1). A = S G with S symmetric and G = 1 + T
// diagonal, so the left null vector of A is phi = G psi. Expanding psi and E in x gives
//   A0 psi1 = K (B - Bv) psi0,                 Bv = phi0 K B psi0 / n,
//   Dv = -phi0 K (B - Bv) psi1 / n,            n = phi0 K psi0,
//   Hv = [phi1 K (B - Bv) psi1 + Dv phi1 K psi0] / n,   phi1 = G psi1 + K-free term below,
// with psi1 made orthogonal to phi0 (Wigner's 2n + 1 rule on the left and right vectors).
#include "levels/rotational_constants.h"

#include "levels/levels.h"

#include <cmath>
#include <cstddef>

namespace rovib::levels {

RotationalConstants ComputeRotationalConstants(const RadialProblem &problem,
                                               const FoundLevel &level, std::vector<double> &psi1,
                                               const std::atomic<bool> *cancel) {
  const Region &region = level.region;
  const double E = level.Esweep;
  const std::vector<double> &psi0 = level.psi;
  const std::size_t n = psi0.size();
  if (n == 0)
    return {};
  const double *B = problem.B.data() + region.lo;
  const double *U = problem.U.data() + region.lo;
  const double *p0 = psi0.data();
  const double scale = problem.scale;
  // psi0 and psi1 vanish at both ends of the region, so every sum a_k (M' b)_k below runs over
  // the inner points, where b_{k-1} and b_{k+1} exist.
  auto G = [&](std::size_t k) { return 1 + scale * (E - U[k]); };

  // The norm n = phi0 K psi0 and Bv's phi0 K B psi0.
  double norm = 0, coupled0 = 0;
  for (std::size_t k = 1; k + 1 < n; ++k) {
    const double phi0 = G(k) * p0[k];
    norm += phi0 * (p0[k - 1] + 10 * p0[k] + p0[k + 1]);
    coupled0 += phi0 * (B[k - 1] * p0[k - 1] + 10 * (B[k] * p0[k]) + B[k + 1] * p0[k + 1]);
  }
  RotationalConstants constants;
  constants.Bv = coupled0 / norm;
  const double Bv = constants.Bv;

  // First order, made orthogonal to the left vector phi0.
  ThrowIfCancelled(cancel);
  InhomogeneousSweep(problem, E, region, psi0, Bv, psi1);
  ThrowIfCancelled(cancel);
  double *p1 = psi1.data();
  double overlap = 0;
  for (std::size_t k = 1; k + 1 < n; ++k)
    overlap += G(k) * p0[k] * (p1[k - 1] + 10 * p1[k] + p1[k + 1]);
  overlap /= norm;

  // E2 = phi0 K (B - Bv) psi1 / n, and Hv's phi1 K (B - Bv) psi1 and phi1 K psi0 with the left
  // vector's first-order part phi1 = d(G psi)/dx = G psi1 + dG/dx psi0.
  double size0 = 0, size1 = 0;
  for (std::size_t k = 0; k < n; ++k) {
    p1[k] -= overlap * p0[k];
    size0 += p0[k] * p0[k];
    size1 += p1[k] * p1[k];
  }
  constants.first_order_size = std::sqrt(size1 / size0);
  ThrowIfCancelled(cancel);
  auto coupled1 = [&](std::size_t k) { return (B[k] - Bv) * p1[k]; };
  double E2 = 0, phi1_coupled = 0, phi1_psi0 = 0;
  double c_before = coupled1(0), c_here = n > 1 ? coupled1(1) : 0.0;
  for (std::size_t k = 1; k + 1 < n; ++k) {
    const double c_after = coupled1(k + 1);
    const double g = G(k);
    const double m_coupled = c_before + 10 * c_here + c_after;
    const double phi1 = g * p1[k] + scale * (Bv - B[k]) * p0[k];
    E2 += g * p0[k] * m_coupled;
    phi1_coupled += phi1 * m_coupled;
    phi1_psi0 += phi1 * (p0[k - 1] + 10 * p0[k] + p0[k + 1]);
    c_before = c_here;
    c_here = c_after;
  }
  E2 /= norm;
  constants.Dv = -E2;
  constants.Hv = (phi1_coupled - E2 * phi1_psi0) / norm;
  return constants;
}

} // namespace rovib::levels
