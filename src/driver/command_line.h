// The command line: the working precision of a run, or the usage text or version instead of a
// run, or a bad argument.
#pragma once

#include <string>

namespace rovib::driver {

/// The precision of the quantities a run keeps in single precision by default.
enum class Precision { Single, Double };

/// What the command line asks for.
struct CommandLine {
  enum class Action { Run, Help, Version, BadArgument } action = Action::Run;
  Precision precision = Precision::Single;
  std::string bad_argument; // the first argument not understood, for BadArgument
};

/// Reads the arguments after the program's name. Every argument must be known; --help wins
/// over --version, and either over a run.
CommandLine ParseCommandLine(int argc, const char *const *argv);

/// The text --help prints.
std::string UsageText();
/// The text --version prints.
std::string VersionText();
/// The message for an argument not understood, on standard error.
std::string BadArgumentText(const std::string &argument);

/// The exit status of a bad argument.
constexpr int kBadArgumentStatus = 2;

} // namespace rovib::driver
