// One run of rovib-levels, from the command line to the texts for standard output and error.
#pragma once

#include <string>

namespace rovib::levels_cli {

/// What a run leaves for its two streams, and its exit status.
struct RunResult {
  int status = 0;
  std::string out;
  std::string err;
};

/// Reads the options and the input, computes the levels, writes the wave functions when asked
/// and returns the table; standard output stays empty whenever the input or a file fails.
RunResult RunLevels(int argc, const char *const *argv);

} // namespace rovib::levels_cli
