// The node count and the normalisation on wave functions made for the purpose.
#include "analysis/level_analysis.h"
#include "driver/run_ending.h"
#include "support/test_support.h"
#include "textio/float_env.h"

#include <gtest/gtest.h>

namespace rovib::analysis {
namespace {

struct NodeCase {
  std::vector<double> P;
  int NV;
};

TEST(LevelAnalysis, CountsEverySignChange) {
  const NodeCase cases[] = {
      {{1e-14, 0.5, 1, 0.5, 2e-14}, 0},
      {{-1e-14, -0.5, 1, 0.5, 2e-14}, 1},
      // A flip and a flip back over three neighbours counts twice, tails included.
      {{1e-14, -1e-30, 1, 0.5, 2e-14}, 2},
      {{1e-14, 0.5, -1, 0.5, -1e-20}, 3},
  };
  for (const NodeCase &c : cases) {
    driver::RunParameters params;
    params.R1 = 1;
    driver::DerivedConstants derived;
    derived.H = 0.25f;
    derived.FK = 1;
    potential::Grid grid;
    grid.N = static_cast<std::int32_t>(c.P.size()) - 1;
    grid.P = c.P;
    float SUM = 0;
    for (double p : c.P)
      SUM = static_cast<float>(static_cast<double>(SUM) + p * p);
    LevelAnalysis level;
    AnalyseLevel(params, derived, SUM, grid, level);
    EXPECT_EQ(c.NV, level.NV);
    // H times the sum of squares is now 1, each value a single.
    double norm = 0;
    for (double p : grid.P) {
      EXPECT_EQ(p, static_cast<double>(static_cast<float>(p)));
      norm += p * p;
    }
    EXPECT_NEAR(1.0, norm * 0.25, 1e-6);
  }
}

TEST(LevelAnalysis, ExactlyZeroIsAnInvalidSign) {
  testing::RecordingRunEnd run_end;
  textio::EnterFloatingPointEnvironment(run_end, false);
  driver::RunParameters params;
  params.R1 = 1;
  driver::DerivedConstants derived;
  derived.H = 0.25f;
  derived.FK = 1;
  potential::Grid grid;
  grid.N = 2;
  grid.P = {1.0, 0.0, 1.0};
  LevelAnalysis level;
  EXPECT_THROW(AnalyseLevel(params, derived, 2.0f, grid, level), testing::RecordingRunEnd::Ended);
  textio::LeaveFloatingPointEnvironment();
  ASSERT_EQ(1u, run_end.reports.size());
  EXPECT_EQ("\r\nrun-time error M6101: MATH\r\n- floating-point error: invalid\r\n",
            driver::RunEnding::ReportBytes(run_end.reports[0]));
}

} // namespace
} // namespace rovib::analysis
