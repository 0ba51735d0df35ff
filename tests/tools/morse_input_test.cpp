// tools/morse-input against the built program: an input made with --double is the series of the
// Morse curve of the given constants as rovib --double reads it (the single-precision constants
// would move these levels by 5e-5 to 6e-4 cm-1), and the warning where the series leaves the
// curve gives the shift that rovib --double then finds.
#include "support/test_support.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace rovib::testing {
namespace {

// The tool's input on standard output and its warnings on standard error; skips the test when
// python3 cannot be started (/usr/bin/env then exits with status 127).
ProcessResult MorseInput(const TempDir &work, const std::vector<std::string> &arguments) {
  RunOptions options;
  options.arguments = arguments;
  return RunBinary(std::string(ROVIB_SOURCE_DIR) + "/tools/morse-input", work.path(), "", options);
}

// The number after `label` in `text`.
double NumberAfter(const std::string &text, const std::string &label) {
  const std::size_t at = text.find(label);
  EXPECT_NE(std::string::npos, at) << label << " in " << text;
  return at == std::string::npos ? 0 : std::strtod(text.c_str() + at + label.size(), nullptr);
}

// The Morse level the input states, and the level rovib --double finds in it.
struct Levels {
  double morse = 0;
  Summary found;
};

Levels RunDouble(const TempDir &work, const std::string &input) {
  RunOptions options;
  options.arguments = {"--double"};
  const ProcessResult run = RunBinary(RovibBinary(), work.path(), input, options);
  EXPECT_EQ(0, run.status) << run.err;
  return {NumberAfter(input.substr(input.find("Pure Morse level: E(")), ") = "),
          ReadSummary(run.out)};
}

TEST(MorseInputTest, DoubleInputHoldsTheLevelsOfTheGivenConstants) {
  // Levels the series does not move by 1e-7 cm-1; measured within 7e-8 on the tool's grids.
  const std::vector<std::vector<std::string>> cases = {
      {"co", "--v", "0", "--double"},
      {"co", "--v", "7", "--double"},
      {"--we", "2000", "--wexe", "10", "--re", "1.2", "--mass", "7", "--v", "2", "--double"},
  };
  for (const auto &arguments : cases) {
    TempDir work;
    const ProcessResult tool = MorseInput(work, arguments);
    if (tool.status == 127)
      GTEST_SKIP() << "python3 is not installed";
    ASSERT_EQ(0, tool.status) << tool.err;
    EXPECT_EQ("", tool.err);
    const Levels levels = RunDouble(work, tool.out);
    EXPECT_EQ(std::atoi(arguments[arguments.size() - 2].c_str()), levels.found.v);
    EXPECT_NEAR(levels.morse, levels.found.E, 2e-7) << tool.out;
  }
}

TEST(MorseInputTest, WarnsWhereTheSeriesLeavesTheCurve) {
  const struct {
    std::vector<std::string> arguments;
    const char *warning; // nullptr: no warning
  } cases[] = {
      {{"h2", "--v", "0"}, nullptr},
      {{"i2", "--v", "10", "--J", "50"}, nullptr},
      {{"h2", "--v", "1"}, "by about +3.8e-07 cm-1"},
      {{"co", "--v", "40", "--double"}, "by about +1.2e+01 cm-1"},
      {{"h2", "--v", "17"}, "by more than its 49.3 cm-1 to De, perhaps above De"},
  };
  for (const auto &c : cases) {
    TempDir work;
    const ProcessResult tool = MorseInput(work, c.arguments);
    if (tool.status == 127)
      GTEST_SKIP() << "python3 is not installed";
    ASSERT_EQ(0, tool.status) << tool.err;
    EXPECT_NE(std::string::npos, tool.out.find("C15 (hartree/bohr^14)"));
    if (c.warning == nullptr)
      EXPECT_EQ("", tool.err);
    else
      EXPECT_NE(std::string::npos, tool.err.find(c.warning)) << tool.err;
  }
}

TEST(MorseInputTest, WarningGivesTheShiftTheProgramFinds) {
  // H2 v = 3: measured +1.27e-4 cm-1 on the tool's grid of 5050 intervals.
  TempDir work;
  const ProcessResult tool = MorseInput(work, {"h2", "--v", "3", "--double"});
  if (tool.status == 127)
    GTEST_SKIP() << "python3 is not installed";
  ASSERT_EQ(0, tool.status) << tool.err;
  const double estimate = NumberAfter(tool.err, "by about ");
  const Levels levels = RunDouble(work, tool.out);
  EXPECT_EQ(3, levels.found.v);
  EXPECT_NEAR(estimate, levels.found.E - levels.morse, 0.05 * estimate) << tool.err;
}

} // namespace
} // namespace rovib::testing
