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

#include <cstddef>

namespace rovib::levels {

RotationalConstants ComputeRotationalConstants(const RadialProblem &problem,
                                               const FoundLevel &level, std::vector<double> &psi1) {
  const Region &region = level.region;
  const double E = level.Esweep;
  const std::vector<double> &psi0 = level.psi;
  const std::size_t n = psi0.size();
  const double *B = problem.B.data() + region.lo;
  auto G = [&](std::size_t k) { return 1 + problem.T(region.lo + static_cast<int>(k), E); };
  auto phi0 = [&](std::size_t k) { return G(k) * psi0[k]; };
  auto of_psi0 = [&](std::size_t k) { return psi0[k]; };
  const double norm = MassProduct(n, phi0, of_psi0);
  RotationalConstants constants;
  constants.Bv = MassProduct(n, phi0, [&](std::size_t k) { return B[k] * psi0[k]; }) / norm;
  const double Bv = constants.Bv;

  // First order, made orthogonal to the left vector phi0.
  InhomogeneousSweep(problem, E, region, psi0, Bv, psi1);
  const double overlap = MassProduct(n, phi0, [&](std::size_t k) { return psi1[k]; }) / norm;
  for (std::size_t k = 0; k < n; ++k)
    psi1[k] -= overlap * psi0[k];

  auto coupled1 = [&](std::size_t k) { return (B[k] - Bv) * psi1[k]; };
  const double E2 = MassProduct(n, phi0, coupled1) / norm;
  constants.Dv = -E2;

  // The left vector's first-order part: d(G psi)/dx = G psi1 + dG/dx psi0.
  auto phi1 = [&](std::size_t k) { return G(k) * psi1[k] + problem.scale * (Bv - B[k]) * psi0[k]; };
  constants.Hv = (MassProduct(n, phi1, coupled1) - E2 * MassProduct(n, phi1, of_psi0)) / norm;
  return constants;
}

} // namespace rovib::levels
