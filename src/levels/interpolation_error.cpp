// The interpolation error of a pointwise curve as each level sees it.
#include "levels/interpolation_error.h"

#include "levels/potential_forms.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace rovib::levels {

std::optional<std::vector<double>> ThinnedTableSamples(const PotentialForm &potential, double r_min,
                                                       double h, int intervals) {
  const auto *points = std::get_if<Points>(&potential);
  if (points == nullptr || points->r.size() < 7)
    return std::nullopt;
  Points thinned = *points;
  thinned.r.clear();
  thinned.V.clear();
  const std::size_t n = points->r.size();
  for (std::size_t i = 0; i < n; i += 2) {
    thinned.r.push_back(points->r[i]);
    thinned.V.push_back(points->V[i]);
  }
  if (n % 2 == 0) {
    thinned.r.push_back(points->r[n - 1]);
    thinned.V.push_back(points->V[n - 1]);
  }
  // The asymptote stays the table's own (its last point's value when none is given).
  if (!thinned.asymptote)
    thinned.asymptote = points->V[n - 1];
  return Curve(thinned).Sample(r_min, h, intervals);
}

double InterpolationError(const std::vector<double> &V, const std::vector<double> &thinned, int lo,
                          const std::vector<double> &psi, double h) {
  // The points of psi that both samples reach, summed in four interleaved parts (an estimate:
  // its last bits need not follow one order, and the parts do not wait on each other).
  const auto first = static_cast<std::size_t>(lo);
  const std::size_t reach = std::min(V.size(), thinned.size());
  const std::size_t n = first < reach ? std::min(psi.size(), reach - first) : 0;
  const std::size_t from = std::min(first, reach);
  const double *p = psi.data(), *v = V.data() + from, *t = thinned.data() + from;
  double parts[4] = {0, 0, 0, 0};
  std::size_t k = 0;
  for (; k + 4 <= n; k += 4)
    for (std::size_t j = 0; j < 4; ++j)
      parts[j] += p[k + j] * p[k + j] * (t[k + j] - v[k + j]);
  for (; k < n; ++k)
    parts[0] += p[k] * p[k] * (t[k] - v[k]);
  const double shift = (parts[0] + parts[1]) + (parts[2] + parts[3]);
  return std::fabs(shift * h) / (kThinningRatio - 1);
}

} // namespace rovib::levels
