// The energy loop's ends that a whole run reaches only rarely: an estimate met again.
#include "solver/energy_loop.h"
#include "support/test_support.h"
#include "support/working_folder.h"
#include "textio/record_writer.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace rovib::solver {
namespace {

TEST(EnergyLoop, EndsAtOnceWhenAnEstimateRepeats) {
  testing::TempDir dir;
  const testing::ScopedWorkingFolder in_dir(dir.path());

  // A flat potential far above zero with the energy on it: every correction is far below the
  // spacing of doubles at 1e30, so the first update gives the same estimate again.
  potential::RunParameters params;
  params.ENER = 1e30;
  params.TRE = -1;
  potential::DerivedConstants<float> derived;
  derived.FK = 1;
  derived.H = 0.1f;
  derived.H2K = 0.01f;
  derived.H2K12 = 0.01f / 12;
  potential::Grid grid;
  grid.N = 10;
  grid.U.assign(11, 1e30);
  grid.P.assign(11, 0.0);

  testing::RecordingRunEnd run_end;
  SweepState<float> sweep;
  LoopState<float> loop;
  {
    textio::RecordWriter writer(run_end);
    EXPECT_THROW(RunEnergyLoop(params, derived, grid, sweep, loop, writer, run_end),
                 testing::RecordingRunEnd::Ended);
    writer.CloseOutputs();
  }
  ASSERT_EQ(1u, run_end.reports.size());
  EXPECT_EQ(6804, run_end.reports[0].number);
  EXPECT_NE(std::string::npos, run_end.reports[0].message.find("repeat after 1 passes"))
      << run_end.reports[0].message;
  EXPECT_EQ(1, loop.passes);
  // The one record written stays.
  const std::string steps = testing::ReadFile("STEPS.OUT");
  EXPECT_EQ(1, std::count(steps.begin(), steps.end(), '\n'));
}

} // namespace
} // namespace rovib::solver
