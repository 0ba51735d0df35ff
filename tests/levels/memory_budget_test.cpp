// The J searched at once are as many as --jobs asks or as fit the memory budget, and a J that
// alone would need more than the budget is refused before anything is allocated.
#include "levels/levels.h"
#include "levels/memory_budget.h"

#include <cstddef>
#include <gtest/gtest.h>
#include <string>

namespace rovib::levels::testing {
namespace {

TEST(LevelsMemoryBudget, TheBytesOfAJGrowWithItsPointsItsLevelsAndKeptWaveFunctions) {
  // 6 arrays of the grid's length, one wave function per level, three with kept r and psi.
  EXPECT_DOUBLE_EQ(8.0 * 1000 * (6 + 10), BytesPerJ(1000, 10, false));
  EXPECT_DOUBLE_EQ(8.0 * 1000 * (6 + 30), BytesPerJ(1000, 10, true));
  // CO on 10^7 intervals, v = 0: about 0.56 GB a J (0.36 GB measured).
  EXPECT_NEAR(0.56e9, BytesPerJ(10000001, 1, false), 0.01e9);
}

TEST(LevelsMemoryBudget, TheJInFlightAreCappedByTheBudgetButAtLeastOne) {
  struct Case {
    int jobs;
    double bytes_per_J;
    std::size_t budget;
    std::size_t in_flight;
  };
  const Case cases[] = {
      {8, 1e6, 1000000000, 8},         // the budget holds every job
      {4096, 0.56e9, 12000000000, 21}, // 10^7 intervals: 21 J of 0.56 GB in 12 GB
      {16, 5e9, 6000000000, 1},        // one J at a time
      {16, 6e9, 6000000000, 1},        // exactly the budget
      {1, 1e3, 1000000000, 1},
  };
  for (const Case &c : cases)
    EXPECT_EQ(c.in_flight, JInFlight(c.jobs, c.bytes_per_J, c.budget))
        << c.jobs << " jobs of " << c.bytes_per_J << " bytes in " << c.budget;
  try {
    JInFlight(4, 2.5e10, 12000000000);
    ADD_FAILURE() << "one J beyond the budget accepted";
  } catch (const LevelError &error) {
    EXPECT_NE(std::string::npos, std::string(error.what())
                                     .find("memory: one J needs up to 25 GB for its grid and "
                                           "levels, more than the 12 GB a run may take"))
        << error.what();
  }
  EXPECT_GT(MemoryBudget(), 0u);
}

} // namespace
} // namespace rovib::levels::testing
