// The two ways of finding floating-point failures, hardware traps (rovib) and the exception flags
// tested at every store (rovib_flagcheck), must give the same bytes on every input: the seeds of
// the whole-run fuzz target and the inputs under tests/e2e/routes, whose failing results once
// slipped past the flag test in the optimised build, each in both working precisions.
#include "support/test_support.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace rovib::testing {
namespace {

struct RouteInput {
  std::string path;
  bool double_mode;
};

void PrintTo(const RouteInput &input, std::ostream *out) {
  *out << input.path << (input.double_mode ? " --double" : "");
}

std::vector<RouteInput> RouteInputs() {
  std::vector<std::string> paths;
  for (const char *folder : {"/fuzz/corpus/run", "/tests/e2e/routes"})
    for (const auto &entry :
         std::filesystem::directory_iterator(ROVIB_SOURCE_DIR + std::string(folder)))
      paths.push_back(entry.path().string());
  std::sort(paths.begin(), paths.end());
  std::vector<RouteInput> inputs;
  for (const std::string &path : paths)
    for (const bool double_mode : {false, true})
      inputs.push_back({path, double_mode});
  return inputs;
}

std::string InputName(const ::testing::TestParamInfo<RouteInput> &info) {
  std::string name = std::filesystem::path(info.param.path).filename().string();
  for (char &c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)))
      c = '_';
  return name + (info.param.double_mode ? "_double" : "");
}

// Everything a run leaves, as one text per part.
std::vector<std::pair<std::string, std::string>> Outcome(const std::string &binary,
                                                         const RouteInput &input) {
  TempDir dir;
  RunOptions options;
  if (input.double_mode)
    options.arguments = {"--double"};
  const ProcessResult result = RunBinary(binary, dir.path(), ReadFile(input.path), options);
  std::vector<std::pair<std::string, std::string>> parts = {
      {"status", std::to_string(result.status)}, {"stdout", result.out}, {"stderr", result.err}};
  for (const std::string &file : kOutputFiles)
    parts.emplace_back(file, Exists(dir / file) ? ReadFile(dir / file) : "<absent>");
  return parts;
}

class TrapRouteTest : public ::testing::TestWithParam<RouteInput> {};

TEST_P(TrapRouteTest, BothRoutesLeaveTheSameBytes) {
  const auto trapped = Outcome(RovibBinary(), GetParam());
  const auto flagged = Outcome(FlagCheckBinary(), GetParam());
  for (std::size_t i = 0; i < trapped.size(); ++i)
    EXPECT_EQ("", FirstDifference(trapped[i].second, flagged[i].second)) << trapped[i].first;
  // No infinity or NaN reaches a file or the summary on either route.
  for (const auto &[part, bytes] : flagged)
    EXPECT_EQ(std::string::npos, bytes.find("1#")) << part;
}

INSTANTIATE_TEST_SUITE_P(Inputs, TrapRouteTest, ::testing::ValuesIn(RouteInputs()), InputName);

} // namespace
} // namespace rovib::testing
