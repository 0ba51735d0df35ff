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
namespace {

double Dot(const std::vector<double> &a, const std::vector<double> &b) {
  double sum = 0;
  for (std::size_t i = 0; i < a.size(); ++i)
    sum += a[i] * b[i];
  return sum;
}

} // namespace

RotationalConstants ComputeRotationalConstants(const RadialProblem &problem,
                                               const FoundLevel &level) {
  const Region &region = level.region;
  const double E = level.E_sweep;
  const std::vector<double> &psi0 = level.psi;
  const std::size_t n = psi0.size();
  std::vector<double> phi0(n), B(n), G(n);
  for (std::size_t k = 0; k < n; ++k) {
    const int i = region.lo + static_cast<int>(k);
    G[k] = 1 + problem.T(i, E);
    B[k] = problem.B[static_cast<std::size_t>(i)];
    phi0[k] = G[k] * psi0[k];
  }
  const double norm = Dot(phi0, NumerovMass(psi0));
  std::vector<double> Bpsi0(n);
  for (std::size_t k = 0; k < n; ++k)
    Bpsi0[k] = B[k] * psi0[k];
  RotationalConstants constants;
  constants.Bv = Dot(phi0, NumerovMass(Bpsi0)) / norm;
  const double Bv = constants.Bv;

  // First order: A0 psi1 = scale M' ((B - Bv) psi0).
  std::vector<double> source(n);
  for (std::size_t k = 0; k < n; ++k)
    source[k] = (B[k] - Bv) * psi0[k];
  std::vector<double> psi1 = InhomogeneousSweep(problem, E, region, psi0, source);
  const double overlap = Dot(phi0, NumerovMass(psi1)) / norm;
  for (std::size_t k = 0; k < n; ++k)
    psi1[k] -= overlap * psi0[k];

  std::vector<double> coupled1(n);
  for (std::size_t k = 0; k < n; ++k)
    coupled1[k] = (B[k] - Bv) * psi1[k];
  const std::vector<double> mass_coupled1 = NumerovMass(coupled1);
  const double E2 = Dot(phi0, mass_coupled1) / norm;
  constants.Dv = -E2;

  // The left vector's first-order part: d(G psi)/dx = G psi1 + dG/dx psi0.
  std::vector<double> phi1(n);
  for (std::size_t k = 0; k < n; ++k)
    phi1[k] = G[k] * psi1[k] + problem.scale * (Bv - B[k]) * psi0[k];
  const double E3 = (Dot(phi1, mass_coupled1) - E2 * Dot(phi1, NumerovMass(psi0))) / norm;
  constants.Hv = E3;
  return constants;
}

} // namespace rovib::levels
