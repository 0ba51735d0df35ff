// A potential curve from the vibrational energies G(v) and rotational constants B(v) of a state,
// by the Rydberg-Klein-Rees method: the classical turning points of each v.
#pragma once

#include "levels/levels.h"

#include <vector>

namespace rovib::levels {

// G(v) = sum_l G[l-1] (v + 1/2)^l (cm-1, from the bottom of the well: G(-1/2) = 0) and
// B(v) = sum_l B[l] (v + 1/2)^l (cm-1): Dunham's Y_l0 (l >= 1) and Y_l1 (l >= 0).
struct RkrConstants {
  std::vector<double> G;
  std::vector<double> B;
};

// The turning points at v: r_inner < r_outer (angstrom) where V = E = G(v).
struct RkrPoint {
  double v = 0;
  double E = 0;
  double r_inner = 0;
  double r_outer = 0;
};

// The turning points of the constants for a molecule of reduced mass `reduced_mass` (u) at
// `per_level` values of v for each unit of v from the bottom (v = -1/2) to v_max, denser near the
// bottom (v + 1/2 grows as the square of the index), from the Klein integrals
//   f = sqrt(Bu/mu) int dv'/sqrt(G(v) - G(v')),  g = sqrt(mu/Bu) int B(v') dv'/sqrt(G(v) - G(v')),
// over v' from -1/2 to v, with v' = v - t^2 taking out the root's singularity so that
// Gauss-Legendre quadrature converges fast; r = sqrt(f/g + f^2) -+ f. Throws LevelError when the
// constants do not make a well up to v_max (G must rise, B stay positive, the points order).
std::vector<RkrPoint> RkrTurningPoints(const RkrConstants &constants, double reduced_mass,
                                       double v_max, int per_level = 20);

// The turning points as a table of points (angstrom, cm-1, from the bottom of the well: the
// point (re, 0) with re = sqrt(Bu / (mu B(-1/2))) among them), with `asymptote` if given.
Points RkrCurve(const RkrConstants &constants, double reduced_mass, double v_max,
                std::optional<double> asymptote = std::nullopt, int per_level = 20);

} // namespace rovib::levels
