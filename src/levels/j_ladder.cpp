// Estimates of a J ladder's levels from an earlier J.
#include "levels/j_ladder.h"

#include <cmath>

namespace rovib::levels {
namespace {

// The largest share of the linear term the cubic may have for the estimate to be used.
constexpr double kCubicShare = 1e-3;

} // namespace

std::vector<LadderPoint> LadderPoints(const std::vector<Level> &levels) {
  std::vector<LadderPoint> points;
  points.reserve(levels.size());
  for (const Level &level : levels)
    points.push_back({level.v, level.E, level.Bv, level.Dv, level.Hv});
  return points;
}

std::map<int, double> LadderEstimates(const std::vector<LadderPoint> &earlier, double x_earlier,
                                      const std::vector<LadderPoint> &before, double x_before,
                                      double x) {
  std::map<int, double> before_Hv;
  if (x_before != x_earlier)
    for (const LadderPoint &point : before)
      before_Hv.emplace(point.v, point.Hv);
  std::map<int, double> estimates;
  const double s = x - x_earlier;
  for (const LadderPoint &point : earlier) {
    const double linear = point.Bv * s, quadratic = point.Dv * s * s, cubic = point.Hv * s * s * s;
    const auto at = before_Hv.find(point.v);
    const double L =
        at == before_Hv.end() ? 0.0 : (point.Hv - at->second) / (4 * (x_earlier - x_before));
    const double E = point.E + linear - quadratic + cubic + L * s * s * s * s;
    if (std::isfinite(E) && std::fabs(cubic) <= kCubicShare * std::fabs(linear) &&
        std::fabs(quadratic) <= std::sqrt(kCubicShare) * std::fabs(linear))
      estimates.emplace(point.v, E);
  }
  return estimates;
}

} // namespace rovib::levels
