// The command line: which arguments select what, and that nothing unknown slips through.
#include "driver/command_line.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace rovib::driver {
namespace {

using Action = CommandLine::Action;

// Puts a program name in front, as argv has one, so {"--double"} reaches the parser with a count
// of 2. The vector is taken by value, which leaves the case table unchanged by the insertion.
CommandLine Parse(std::vector<const char *> arguments) {
  arguments.insert(arguments.begin(), "rovib");
  return ParseCommandLine(static_cast<int>(arguments.size()), arguments.data());
}

// Help wins over a version request given before it, a repeated --double is accepted, and the
// precision is still recorded when the action is Version.
TEST(CommandLine, SelectsTheActionAndPrecision) {
  const struct {
    std::vector<const char *> arguments;
    Action action;
    Precision precision;
  } cases[] = {
      {{}, Action::Run, Precision::Single},
      {{"--double"}, Action::Run, Precision::Double},
      {{"--double", "--double"}, Action::Run, Precision::Double},
      {{"--help"}, Action::Help, Precision::Single},
      {{"--version"}, Action::Version, Precision::Single},
      {{"--version", "--help"}, Action::Help, Precision::Single},
      {{"--double", "--version"}, Action::Version, Precision::Double},
  };
  for (const auto &c : cases) {
    const CommandLine line = Parse(c.arguments);
    EXPECT_EQ(c.action, line.action) << c.arguments.size();
    EXPECT_EQ(c.precision, line.precision) << c.arguments.size();
  }
}

// One bad argument outweighs valid ones before it: --help followed by input.txt is refused. With
// "--double", "", "-x" the empty argument is the one reported, as it comes before -x.
TEST(CommandLine, RefusesTheFirstArgumentNotUnderstood) {
  const struct {
    std::vector<const char *> arguments;
    const char *refused;
  } cases[] = {
      {{"-double"}, "-double"},       {{"--DOUBLE"}, "--DOUBLE"},
      {{"--double=1"}, "--double=1"}, {{"--help", "input.txt"}, "input.txt"},
      {{"--double", "", "-x"}, ""},   {{"-"}, "-"},
  };
  for (const auto &c : cases) {
    const CommandLine line = Parse(c.arguments);
    EXPECT_EQ(Action::BadArgument, line.action) << c.refused;
    EXPECT_EQ(c.refused, line.bad_argument);
    // Only the mention of --help is pinned here; the rest of the message may change freely.
    EXPECT_NE(std::string::npos, BadArgumentText(line.bad_argument).find("--help"));
  }
}

} // namespace
} // namespace rovib::driver
