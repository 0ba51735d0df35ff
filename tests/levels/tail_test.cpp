// Cut tails: the grid chosen for "all" holds its top level (its end sized from that level), and
// a level whose tail a given grid cuts by more than the tolerance costs is flagged tail-right.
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
const Morse kH2{39913.14898232094, 0.74144, 1.9044230222853424};
constexpr double kH2Mass = 0.503912516;

bool Flagged(const Level &level, const std::string &word) {
  return std::find(level.warnings.begin(), level.warnings.end(), word) != level.warnings.end();
}

TEST(Tails, TheTopLevelOfAllIsHeldByTheChosenGrid) {
  // CO's v = 81 lies 0.27 cm-1 below De; an end sized from a level bound by 1e-4 of the depth
  // (18.8 angstrom) put it 1.5e-4 cm-1 too high. H2's top level (v = 17, 49 cm-1 below De) needs
  // about 25 angstrom, not the 79 of that binding.
  const struct {
    Morse morse;
    double mass;
    int top;
    double most_r_max;
  } cases[] = {{kCO, kCOMass, 81, 100}, {kH2, kH2Mass, 17, 30}};
  for (const auto &c : cases) {
    LevelRequest request;
    const LevelTable table = ComputeLevels(c.morse, c.mass, request);
    ASSERT_EQ(static_cast<std::size_t>(c.top + 1), table.levels.size());
    const Level &top = table.levels.back();
    SCOPED_TRACE("top level v = " + std::to_string(top.v));
    EXPECT_NEAR(MorseLevel(c.morse.De, c.morse.beta, c.mass, c.top), top.E, 1e-6);
    EXPECT_FALSE(Flagged(top, "tail-right"));
    EXPECT_LT(table.grid.r_max, c.most_r_max);
  }
}

TEST(Tails, TheChosenEndCostsTheTopLevelOfAllLessThanAHundredthOfTheTolerance) {
  // CO's v = 81 on the grid chosen for "all" and on the same step out twice as far, both
  // converged far below the tolerance: the difference is what the chosen end costs it (at 1.6e-3
  // the end sits where the action of its tail reaches 6, at 1e-4 about 8).
  for (double tolerance : {1.6e-3, 1e-4}) {
    SCOPED_TRACE("tolerance " + std::to_string(tolerance));
    LevelRequest request;
    request.tolerance = tolerance;
    const GridSpec grid = ComputeLevels(kCO, kCOMass, request).grid;
    request.tolerance = 1e-9;
    request.v = std::vector<int>{81};
    request.grid = grid;
    const LevelTable chosen = ComputeLevels(kCO, kCOMass, request);
    request.grid = GridSpec{grid.r_min, 2 * grid.r_max - grid.r_min, 2 * grid.intervals};
    const LevelTable longer = ComputeLevels(kCO, kCOMass, request);
    ASSERT_EQ(1u, chosen.levels.size());
    ASSERT_EQ(1u, longer.levels.size());
    EXPECT_LT(std::fabs(chosen.levels[0].E - longer.levels[0].E), 1e-2 * tolerance);
    EXPECT_GT(std::fabs(chosen.levels[0].E - longer.levels[0].E), 0);
  }
}

TEST(Tails, ALevelAGivenGridCutsIsFlaggedByWhatTheCutCosts) {
  // A grid ending at 14 angstrom lifts CO's v = 81 by more than the tolerance (the test's own
  // check, against the exact level); v = 75 has decayed long before.
  LevelRequest request;
  request.grid = GridSpec{0.7, 14, 400000};
  request.v = std::vector<int>{75, 81};
  const LevelTable table = ComputeLevels(kCO, kCOMass, request);
  ASSERT_EQ(2u, table.levels.size());
  EXPECT_FALSE(Flagged(table.levels[0], "tail-right"));
  EXPECT_TRUE(Flagged(table.levels[1], "tail-right"));
  EXPECT_GT(table.levels[1].E - MorseLevel(kCO.De, kCO.beta, kCOMass, 81), request.tolerance);
}

} // namespace
} // namespace rovib::levels::testing
