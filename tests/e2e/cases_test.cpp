// End-to-end: each folder under tests/e2e/cases is a whole run. The program runs in a fresh
// folder holding the case's pre/ files, on the case's stdin, and must leave exactly the bytes of
// expected/ (status, stdout, stderr and the four output files; a file missing from expected/
// must not exist). A case's optional file `arguments` holds the command line, an argument a
// line. Both ways of catching floating-point failures must give the same bytes.
#include "support/test_support.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace rovib::testing {
namespace {

std::vector<std::string> CaseNames() {
  std::vector<std::string> names;
  for (const auto &entry : std::filesystem::directory_iterator(CasesDir()))
    if (entry.is_directory())
      names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

struct CaseRun {
  std::string name;
  bool flag_check;
};

void PrintTo(const CaseRun &run, std::ostream *out) {
  *out << run.name << (run.flag_check ? " (flag check)" : "");
}

std::string PrintCase(const ::testing::TestParamInfo<CaseRun> &info) {
  return info.param.name + (info.param.flag_check ? "_flagcheck" : "");
}

class CaseTest : public ::testing::TestWithParam<CaseRun> {};

TEST_P(CaseTest, LeavesExactlyTheExpectedBytes) {
  const std::string dir = CasesDir() + "/" + GetParam().name;
  TempDir work;
  if (Exists(dir + "/pre"))
    for (const std::string &name : ListDir(dir + "/pre"))
      WriteFile(work / name, ReadFile(dir + "/pre/" + name));

  RunOptions options;
  if (Exists(dir + "/arguments")) {
    std::istringstream lines(ReadFile(dir + "/arguments"));
    for (std::string argument; std::getline(lines, argument);)
      options.arguments.push_back(argument);
  }
  const std::string binary = GetParam().flag_check ? FlagCheckBinary() : RovibBinary();
  const ProcessResult result = RunBinary(binary, work.path(), ReadFile(dir + "/stdin"), options);

  const std::string expected = dir + "/expected/";
  EXPECT_EQ(std::stoi(ReadFile(expected + "status")), result.status);
  EXPECT_EQ("", FirstDifference(ReadFile(expected + "stdout"), result.out)) << "stdout";
  EXPECT_EQ("", FirstDifference(ReadFile(expected + "stderr"), result.err)) << "stderr";
  for (const std::string &file : kOutputFiles) {
    if (Exists(expected + file)) {
      ASSERT_TRUE(Exists(work / file)) << file << " was not written";
      EXPECT_EQ("", FirstDifference(ReadFile(expected + file), ReadFile(work / file))) << file;
    } else {
      EXPECT_FALSE(Exists(work / file)) << file << " should not exist";
    }
  }
}

std::vector<CaseRun> AllRuns() {
  std::vector<CaseRun> runs;
  for (const std::string &name : CaseNames()) {
    runs.push_back({name, false});
    runs.push_back({name, true});
  }
  return runs;
}

INSTANTIATE_TEST_SUITE_P(Cases, CaseTest, ::testing::ValuesIn(AllRuns()), PrintCase);

} // namespace
} // namespace rovib::testing
