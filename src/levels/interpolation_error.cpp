// The interpolation error of a pointwise curve as each level sees it.
#include "levels/interpolation_error.h"

#include "levels/partial_sums.h"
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
  // Over the points of psi that both samples reach, in parts (an estimate: its last bits need
  // not follow one order).
  const auto first = static_cast<std::size_t>(lo);
  const std::size_t reach = std::min(V.size(), thinned.size());
  const std::size_t n = first < reach ? std::min(psi.size(), reach - first) : 0;
  const std::size_t from = std::min(first, reach);
  const double *p = psi.data(), *v = V.data() + from, *t = thinned.data() + from;
  const double shift = SumInParts(n, [&](std::size_t k) { return p[k] * p[k] * (t[k] - v[k]); });
  return std::fabs(shift * h) / (kThinningRatio - 1);
}

} // namespace rovib::levels
