// tools/plot-levels: the PNG it draws from a saved table (with and without the wave functions)
// and from a run of rovib-levels, and a clear failure for each thing it cannot find.
#include "support/test_support.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace rovib::testing {
namespace {

// A folder with a Morse input, a saved table of two of its levels and their wave functions.
class PlotLevelsTest : public ::testing::Test {
protected:
  void SetUp() override {
    WriteFile(work_ / "co.toml", "[molecule]\nname = \"CO\"\nreduced_mass = 6.856208638\n"
                                 "[potential]\nform = \"morse\"\nDe = 88575.8\nre = 1.128323\n"
                                 "beta = 2.3247\n[levels]\nJ = [0, 1]\nv = [0, 1]\n");
    WriteFile(work_ / "co.tsv", "# a note\n"
                                "v\tJ\tE\tBv\tDv\tHv\tr_mean\tr_inner\tr_outer\tpasses\twarnings\n"
                                "0\t0\t1081.58\t1.92\t6e-06\t0\t1.13\t1.09\t1.17\t3\t-\n"
                                "1\t0\t3224.82\t1.90\t6e-06\t0\t1.14\t1.06\t1.21\t3\t-\n"
                                "0\t1\t1085.42\t1.92\t6e-06\t0\t1.13\t1.09\t1.17\t3\t-\n");
    std::string psi = "# v, J, E\n";
    for (int k = 0; k <= 100; ++k) {
      const double r = 0.9 + 0.005 * k, x = (r - 1.13) / 0.04;
      psi += std::to_string(r) + "\t" + std::to_string(std::exp(-x * x / 2)) + "\n";
    }
    std::filesystem::create_directory(work_ / "psi");
    for (const char *name : {"v0_J0.tsv", "v1_J0.tsv", "v0_J1.tsv"})
      WriteFile(work_ / "psi/" + name, psi);
  }

  // Runs plot-levels on the program of this build (which draws the curve from its --curve
  // table), unless the arguments name another; the one a checkout's default build folder holds
  // may be missing or stale.
  ProcessResult Plot(const std::vector<std::string> &arguments) {
    RunOptions options;
    options.arguments = arguments;
    if (std::find(arguments.begin(), arguments.end(), "-b") == arguments.end())
      options.arguments.insert(options.arguments.begin(), {"-b", ROVIB_LEVELS_BINARY});
    return RunBinary(std::string(ROVIB_SOURCE_DIR) + "/tools/plot-levels", work_.path(), "",
                     options);
  }

  TempDir work_;
};

TEST_F(PlotLevelsTest, DrawsAPictureOfTheAskedSize) {
  if (!OnPath("gnuplot"))
    GTEST_SKIP() << "gnuplot is not installed";
  const struct {
    std::vector<std::string> arguments;
    std::string picture;
    unsigned width, height;
  } cases[] = {
      {{"-t", "co.tsv", "co.toml"}, "co.png", 900, 650},
      {{"-t", "co.tsv", "-w", "psi", "-J", "1", "-o", "j1.png", "-g", "640x480", "co.toml"},
       "j1.png",
       640,
       480},
      // -p just before the input, as the guide writes it.
      {{"-b", ROVIB_LEVELS_BINARY, "-o", "run.png", "-p", "co.toml"}, "run.png", 900, 650},
  };
  for (const auto &c : cases) {
    const ProcessResult result = Plot(c.arguments);
    ASSERT_EQ(0, result.status) << result.err;
    EXPECT_EQ("plot-levels: wrote " + c.picture + "\n", result.out);
    const std::string png = ReadFile(work_ / c.picture);
    EXPECT_GT(png.size(), 2000u) << c.picture;
    EXPECT_EQ(std::make_pair(c.width, c.height), PngSize(png)) << c.picture;
  }
  // The run's wave functions went into a folder of its own, since removed.
  EXPECT_EQ((std::vector<std::string>{"co.png", "co.toml", "co.tsv", "j1.png", "psi", "run.png"}),
            ListDir(work_.path()));
}

TEST_F(PlotLevelsTest, SaysWhatItCannotFind) {
  WriteFile(work_ / "rovib.out", "V= 0\r\n");
  const struct {
    std::vector<std::string> arguments;
    const char *message;
  } cases[] = {
      {{"absent.toml"}, "plot-levels: cannot read absent.toml: "},
      {{"-t", "absent.tsv", "co.toml"}, "plot-levels: cannot read absent.tsv: "},
      {{"-t", "rovib.out", "co.toml"}, "plot-levels: rovib.out is no rovib-levels table"},
      {{"-t", "co.tsv", "-J", "2", "co.toml"}, "plot-levels: co.tsv holds no level at J = 2"},
      {{"-t", "co.tsv", "-w", "nowhere", "co.toml"}, "plot-levels: cannot read nowhere/v0_J0.tsv"},
      {{"-b", "/nonexistent/rovib-levels", "co.toml"}, "plot-levels: cannot run "},
  };
  for (const auto &c : cases) {
    const ProcessResult result = Plot(c.arguments);
    EXPECT_EQ(1, result.status) << c.message;
    EXPECT_EQ(0u, result.err.find(c.message)) << result.err;
    EXPECT_FALSE(Exists(work_ / "co.png")) << c.message;
  }
  // Not understood: a bad size, a saved table's wave functions without their folder, and a
  // folder of wave functions for a run, which makes its own.
  for (const std::vector<std::string> &arguments :
       {std::vector<std::string>{"-g", "large", "co.toml"},
        {"-t", "co.tsv", "-p", "co.toml"},
        {"-w", "psi", "co.toml"}}) {
    const ProcessResult result = Plot(arguments);
    EXPECT_EQ(2, result.status) << arguments[1];
    EXPECT_NE(std::string::npos, result.err.find("plot-levels: error: ")) << result.err;
  }
  EXPECT_FALSE(Exists(work_ / "co.png"));
}

} // namespace
} // namespace rovib::testing
