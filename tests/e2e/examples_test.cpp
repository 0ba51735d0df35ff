// The shipped examples: each examples/NAME.in, run in a fresh folder, must end normally with
// exactly the summary of examples/NAME.out on standard output, nothing on standard error and no
// warning in Wavefunction.OUT (the examples promise grids wide and fine enough for their level).
#include "support/test_support.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace rovib::testing {
namespace {

std::string ExamplesDir() {
  return std::string(ROVIB_SOURCE_DIR) + "/examples";
}

std::vector<std::string> ExampleNames() {
  std::vector<std::string> names;
  for (const auto &entry : std::filesystem::directory_iterator(ExamplesDir()))
    if (entry.path().extension() == ".in")
      names.push_back(entry.path().stem().string());
  std::sort(names.begin(), names.end());
  return names;
}

class ExampleTest : public ::testing::TestWithParam<std::string> {};

TEST_P(ExampleTest, PrintsItsSummary) {
  const std::string base = ExamplesDir() + "/" + GetParam();
  ASSERT_TRUE(Exists(base + ".out")) << "every example needs its expected summary beside it";
  TempDir work;
  const ProcessResult result = RunBinary(RovibBinary(), work.path(), ReadFile(base + ".in"));
  EXPECT_EQ(0, result.status);
  EXPECT_EQ("", result.err);
  EXPECT_EQ("", FirstDifference(ReadFile(base + ".out"), result.out));
  ASSERT_TRUE(Exists(work / "Wavefunction.OUT"));
  EXPECT_EQ(std::string::npos, ReadFile(work / "Wavefunction.OUT").find("WARNING"));
}

std::string PrintName(const ::testing::TestParamInfo<std::string> &param_info) {
  return param_info.param;
}

INSTANTIATE_TEST_SUITE_P(Shipped, ExampleTest, ::testing::ValuesIn(ExampleNames()), PrintName);

} // namespace
} // namespace rovib::testing
