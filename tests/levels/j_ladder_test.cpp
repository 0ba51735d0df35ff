// A J ladder continued from earlier J: its levels against the finite-difference reference with
// the centrifugal term, and the same levels for every number of threads.
#include "levels/levels.h"
#include "levels/reference_levels.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace rovib::levels::testing {
namespace {

const Morse kCO{kCOMorseDe, kCOMorseRe, kCOMorseBeta};

LevelRequest Ladder(int top_J, int jobs) {
  LevelRequest request;
  request.J.clear();
  for (int J = 0; J <= top_J; ++J)
    request.J.push_back(J);
  request.v = std::vector<int>{0, 6, 12};
  request.grid = GridSpec{0.8, 1.8, 6000};
  request.tolerance = 1e-9;
  request.jobs = jobs;
  return request;
}

TEST(JLadder, LevelsContinuedFromEarlierJMatchTheDifferenceReference) {
  const LevelTable table = ComputeLevels(kCO, kCOMass, Ladder(30, 1));
  ASSERT_EQ(31u * 3u, table.levels.size());
  const double Bc = kRotational / kCOMass;
  // J = 8 and 9 are the first continued from J = 0 and 1; 30 is the last of a chain of three.
  for (const Level &level : table.levels) {
    if (level.J != 8 && level.J != 9 && level.J != 30)
      continue;
    const double x = level.J * (level.J + 1);
    const auto V = [&](double r) {
      const double e = 1 - std::exp(-kCOMorseBeta * (r - kCOMorseRe));
      return kCOMorseDe * e * e + x * Bc / (r * r);
    };
    const double reference = ExtrapolatedLevel(V, Bc, 0.8, 1.8, 2000, level.v);
    // Numerov's own error on this grid is about 2e-6 cm-1 at v = 12.
    EXPECT_NEAR(reference, level.E, 1e-5) << "v = " << level.v << ", J = " << level.J;
  }
}

TEST(JLadder, TheSameLevelsForEveryNumberOfThreads) {
  const LevelTable one = ComputeLevels(kCO, kCOMass, Ladder(20, 1));
  for (int jobs : {3, 8, 9, 16}) {
    const LevelTable many = ComputeLevels(kCO, kCOMass, Ladder(20, jobs));
    ASSERT_EQ(one.levels.size(), many.levels.size());
    for (std::size_t n = 0; n < one.levels.size(); ++n) {
      EXPECT_EQ(one.levels[n].E, many.levels[n].E) << "jobs " << jobs << ", level " << n;
      EXPECT_EQ(one.levels[n].Hv, many.levels[n].Hv) << "jobs " << jobs << ", level " << n;
    }
  }
}

} // namespace
} // namespace rovib::levels::testing
