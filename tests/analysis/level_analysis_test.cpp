// The node count and the normalisation on wave functions made for the purpose.
#include "analysis/level_analysis.h"
#include "driver/run_ending.h"
#include "support/test_support.h"
#include "textio/float_env.h"

#include <gtest/gtest.h>
#include <utility>

namespace rovib::analysis {
namespace {

// A grid from R1 = 1 in steps of 0.25 holding `P`.
struct Setting {
  explicit Setting(std::vector<double> P) {
    params.R1 = 1;
    derived.H = 0.25f;
    derived.FK = 1;
    grid.N = static_cast<std::int32_t>(P.size()) - 1;
    grid.P = std::move(P);
  }
  potential::RunParameters params;
  potential::DerivedConstants<float> derived;
  potential::Grid grid;
};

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
    Setting setting(c.P);
    float SUM = 0;
    for (double p : c.P)
      SUM = static_cast<float>(static_cast<double>(SUM) + p * p);
    LevelAnalysis<float> level;
    AnalyseLevel(setting.params, setting.derived, SUM, setting.grid, level);
    EXPECT_EQ(c.NV, level.NV);
    // H times the sum of squares is now 1, each value a single.
    double norm = 0;
    for (double p : setting.grid.P) {
      EXPECT_EQ(p, static_cast<double>(static_cast<float>(p)));
      norm += p * p;
    }
    EXPECT_NEAR(1.0, norm * 0.25, 1e-6);
  }
}

TEST(LevelAnalysis, ExactlyZeroIsAnInvalidSign) {
  testing::RecordingRunEnd run_end;
  textio::EnterFloatingPointEnvironment(run_end, false);
  Setting setting({1.0, 0.0, 1.0});
  LevelAnalysis<float> level;
  EXPECT_THROW(AnalyseLevel(setting.params, setting.derived, 2.0f, setting.grid, level),
               testing::RecordingRunEnd::Ended);
  textio::LeaveFloatingPointEnvironment();
  ASSERT_EQ(1u, run_end.reports.size());
  EXPECT_EQ("\r\nrun-time error M6101: MATH\r\n- floating-point error: invalid\r\n",
            driver::ReportingRunEnd::ReportBytes(run_end.reports[0]));
}

} // namespace
} // namespace rovib::analysis
