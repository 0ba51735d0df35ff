// A pointwise curve's interpolation error: the estimate in the notes (each level's shift on the
// spline of every other point, over 15) against the true error, the levels' distance from those
// of the Morse curve the table samples; the warning above the tolerance.
#include "levels/levels.h"
#include "levels/reference_levels.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace rovib::levels::testing {
namespace {

const Morse kCO{kCOMorseDe, kCOMorseRe, kCOMorseBeta};

Points Sampled(double spacing) {
  Points points;
  for (double r = 0.75; r < 8 + 1e-9; r += spacing) {
    const double e = std::exp(-kCO.beta * (r - kCO.re));
    points.r.push_back(r);
    points.V.push_back(kCO.De * (1 - e) * (1 - e));
  }
  points.asymptote = kCO.De;
  return points;
}

// The estimate the notes give, cm-1 (NaN without the note).
double NotedEstimate(const LevelTable &table) {
  for (const std::string &note : table.notes)
    if (note.rfind("interpolation:", 0) == 0) {
      const auto at = note.find("at most ");
      return std::stod(note.substr(at + 8));
    }
  return std::nan("");
}

TEST(InterpolationError, TheNotedEstimateMatchesTheTrueErrorOfTheSpline) {
  LevelRequest request;
  request.v = std::vector<int>{0, 10, 20, 40, 60};
  const LevelTable exact = ComputeLevels(kCO, kCOMass, request);
  for (double spacing : {0.005, 0.02, 0.05}) {
    const LevelTable table = ComputeLevels(Sampled(spacing), kCOMass, request);
    ASSERT_EQ(exact.levels.size(), table.levels.size());
    double worst = 0;
    for (std::size_t k = 0; k < table.levels.size(); ++k)
      worst = std::max(worst, std::fabs(table.levels[k].E - exact.levels[k].E));
    SCOPED_TRACE("spacing " + std::to_string(spacing) + ": true error " + std::to_string(worst));
    const double estimate = NotedEstimate(table);
    EXPECT_GT(estimate, 0.7 * worst) << estimate;
    EXPECT_LT(estimate, 2.5 * worst) << estimate; // on the safe side where the points are sparse
    for (const Level &level : table.levels)
      EXPECT_NE(level.warnings.end(),
                std::find(level.warnings.begin(), level.warnings.end(), "interpolation"));
  }
  // Dense enough for the tolerance asked: no warning.
  request.tolerance = 1e-3;
  for (const Level &level : ComputeLevels(Sampled(0.005), kCOMass, request).levels)
    EXPECT_EQ(level.warnings.end(),
              std::find(level.warnings.begin(), level.warnings.end(), "interpolation"));
}

} // namespace
} // namespace rovib::levels::testing
