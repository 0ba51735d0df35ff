// What the tests of rovib-levels share: its input read from text to the one message that refuses
// it, and a fixture that runs the built program in a fresh folder holding given files.
#pragma once

#include "levels_cli/input.h"
#include "levels_cli/input_error.h"
#include "support/test_support.h"

#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace rovib::testing {

namespace levels_input {
/// The molecule and the Morse curve of CO, as tables of an input.
inline const std::string kMolecule = "[molecule]\nreduced_mass = 6.856208638\n";
inline const std::string kMorse = "[potential]\nform = \"morse\"\nDe = 88575.8\nre = 1.128323\n"
                                  "beta = 2.3247\n";
} // namespace levels_input

/// The message of a refused input, or "" when it was read.
inline std::string InputRefusal(const std::string &text, const std::string &path = "in.toml") {
  try {
    levels_cli::ParseInput(text, path);
  } catch (const levels_cli::InputError &error) {
    return error.what();
  }
  return "";
}

#ifdef ROVIB_LEVELS_BINARY
/// Runs rovib-levels with `arguments` in a fresh folder holding `files`, with `standard_input`
/// on its standard input.
class LevelsRunTest : public ::testing::Test {
protected:
  ProcessResult Run(const std::vector<std::string> &arguments,
                    const std::map<std::string, std::string> &files = {},
                    const std::string &standard_input = "") {
    for (const auto &[name, bytes] : files)
      WriteFile(work_ / name, bytes);
    RunOptions options;
    options.arguments = arguments;
    return RunBinary(ROVIB_LEVELS_BINARY, work_.path(), standard_input, options);
  }

  TempDir work_;
};
#endif

} // namespace rovib::testing
