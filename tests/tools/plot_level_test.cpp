// tools/plot-level on a real run: the PNG it draws (size read from the PNG header), the labels it
// takes from the saved summary, and the clear failure when a file it needs is missing.
#include "support/test_support.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace rovib::testing {
namespace {

std::string PlotLevel() {
  return std::string(ROVIB_SOURCE_DIR) + "/tools/plot-level";
}

std::string Fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// A folder holding a finished run of the CO v = 3 example and its summary as summary.txt.
class PlotLevelTest : public ::testing::Test {
protected:
  void SetUp() override {
    run_ = RunBinary(RovibBinary(), work_.path(),
                     ReadFile(std::string(ROVIB_SOURCE_DIR) + "/examples/co_v3_j0.in"));
    ASSERT_EQ(0, run_.status) << run_.err;
    WriteFile(work_ / "summary.txt", run_.out);
  }

  ProcessResult Plot(const std::vector<std::string> &arguments) {
    RunOptions options;
    options.arguments = arguments;
    return RunBinary(PlotLevel(), work_.path(), "", options);
  }

  // The number after `label` in the saved summary.
  double SummaryValue(const std::string &label) const {
    return std::strtod(run_.out.c_str() + run_.out.find(label) + label.size(), nullptr);
  }

  TempDir work_;
  ProcessResult run_;
};

TEST_F(PlotLevelTest, DrawsAPictureOfTheAskedSize) {
  if (!OnPath("gnuplot"))
    GTEST_SKIP() << "gnuplot is not installed";
  WriteFile(work_ / "co.txt", run_.out);
  const struct {
    std::vector<std::string> arguments;
    std::string picture;
    unsigned width, height;
  } cases[] = {
      {{}, "level.png", 900, 600},
      {{"-g", "640x480", "-o", "co.png", "-s", "co.txt"}, "co.png", 640, 480},
      {{"-d", work_.path(), "-g", "1200x300"}, "level.png", 1200, 300},
  };
  for (const auto &c : cases) {
    const ProcessResult result = Plot(c.arguments);
    ASSERT_EQ(0, result.status) << result.err;
    const std::string png = ReadFile(work_ / c.picture);
    EXPECT_GT(png.size(), 2000u) << c.picture;
    EXPECT_EQ(std::make_pair(c.width, c.height), PngSize(png)) << c.picture;
  }
}

TEST_F(PlotLevelTest, LabelsTheLevelFromTheSummary) {
  if (!OnPath("gnuplot"))
    GTEST_SKIP() << "gnuplot is not installed";
  const ProcessResult result = Plot({"-w", "plot.gp"});
  ASSERT_EQ(0, result.status) << result.err;
  const std::string script = ReadFile(work_ / "plot.gp");
  const std::string title = "v = 3,  J = 0,  E = " + Fixed(SummaryValue("E(V,J)-Cm^(-1)"), 4) +
                            " cm^{-1},  B_v = " + Fixed(SummaryValue("Bv="), 6) + " cm^{-1}";
  EXPECT_NE(std::string::npos, script.find(title)) << script;
  // The data the saved script plots are left beside it, one "r value" line per grid point.
  const std::string potential = ReadFile(work_ / "POTENTIAL.OUT");
  const auto points = std::count(potential.begin(), potential.end(), '\n');
  for (const char *data : {"potential.dat", "wavefunction.dat"}) {
    const std::string lines = ReadFile(work_ / data);
    EXPECT_EQ(points, std::count(lines.begin(), lines.end(), '\n')) << data;
  }
}

TEST_F(PlotLevelTest, SaysWhichFileIsMissing) {
  const struct {
    const char *remove;
    std::vector<std::string> arguments;
    const char *message;
  } cases[] = {
      {"POTENTIAL.OUT", {}, "no POTENTIAL.OUT in "},
      {"Wavefunction.OUT", {}, "no Wavefunction.OUT in "},
      {"summary.txt", {}, "no summary summary.txt in "},
      {nullptr, {"-s", "other.txt"}, "no summary other.txt in "},
      {nullptr, {"-d", "absent"}, "no folder absent"},
      {nullptr, {"-g", "large"}, "size must be WIDTHxHEIGHT"},
  };
  for (const auto &c : cases) {
    TempDir copy;
    for (const std::string &name : ListDir(work_.path()))
      if (c.remove == nullptr || name != c.remove)
        WriteFile(copy / name, ReadFile(work_ / name));
    RunOptions options;
    options.arguments = c.arguments;
    const ProcessResult result = RunBinary(PlotLevel(), copy.path(), "", options);
    EXPECT_EQ(1, result.status) << c.message;
    EXPECT_NE(std::string::npos, result.err.find(std::string("plot-level: ") + c.message))
        << result.err;
    EXPECT_FALSE(Exists(copy / "level.png")) << c.message;
  }
}

TEST_F(PlotLevelTest, RefusesTheSummaryOfAFailedRun) {
  WriteFile(work_ / "summary.txt", ""); // a run that failed prints no summary
  const ProcessResult result = Plot({});
  EXPECT_EQ(1, result.status);
  EXPECT_NE(std::string::npos, result.err.find("summary.txt holds no complete summary"))
      << result.err;
  EXPECT_FALSE(Exists(work_ / "level.png"));
}

} // namespace
} // namespace rovib::testing
