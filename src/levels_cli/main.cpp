// rovib-levels: every bound level of a diatomic molecule from a TOML input, as a table on
// standard output.
#include "levels_cli/run_levels.h"

#include <csignal>
#include <cstdio>
#include <string>

namespace {

bool WriteAll(std::FILE *stream, const std::string &text) {
  return std::fwrite(text.data(), 1, text.size(), stream) == text.size() &&
         std::fflush(stream) == 0;
}

} // namespace

int main(int argc, char **argv) {
  // A write beyond the file-size limit fails with its reason (EFBIG) instead of killing the run.
  std::signal(SIGXFSZ, SIG_IGN);
  const rovib::levels_cli::RunResult result = rovib::levels_cli::RunLevels(argc, argv);
  WriteAll(stderr, result.err);
  if (WriteAll(stdout, result.out))
    return result.status;
  WriteAll(stderr, "rovib-levels: cannot write on standard output\n");
  return 1;
}
