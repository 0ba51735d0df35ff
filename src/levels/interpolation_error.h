// The interpolation error of a pointwise curve as each level sees it: the level's shift between
// the spline of every point and the spline of every other point, over the h^4 ratio of the two.
#pragma once

#include "levels/levels.h"
#include "levels/numerov.h"

#include <optional>
#include <vector>

namespace rovib::levels {

// The curve of a table with every other point (the first and the last kept), sampled at r_min +
// i h for i = 0..intervals; nullopt for the other forms or a table too short to thin.
std::optional<std::vector<double>> ThinnedTableSamples(const PotentialForm &potential, double r_min,
                                                       double h, int intervals);

// The estimated interpolation error of a level (cm-1): <psi|V_thinned - V|psi> / 15, psi on
// region.lo.. of the grid the samples share, normalised to sum psi^2 h = 1.
double InterpolationError(const std::vector<double> &V, const std::vector<double> &thinned, int lo,
                          const std::vector<double> &psi, double h);

// The ratio of a cubic spline's error on points twice as far apart to its own.
inline constexpr double kThinningRatio = 16;

} // namespace rovib::levels
