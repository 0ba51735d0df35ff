// The whole program, as a user runs it: HCl v = 0 on grids up to 10000 intervals, in the
// default mode and in --double, each run a fresh process in a fresh folder, timed from its start
// to its exit.
#include "support/test_support.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// HCl's Morse series (the shipped example) with the grid line replaced.
std::string Input(int intervals) {
  const std::string example = rovib::testing::ReadFile(ROVIB_SOURCE_DIR "/examples/hcl_v0_j0.in");
  return "0.62 2.3969 " + std::to_string(intervals) + example.substr(example.find('\n'));
}

void WholeRun(benchmark::State &state) {
  const rovib::testing::TempDir dir;
  const std::string input_path = dir / "stdin";
  rovib::testing::WriteFile(input_path, Input(static_cast<int>(state.range(0))));

  const std::string binary = rovib::testing::RovibBinary();
  const bool double_mode = state.range(1) != 0;
  char double_flag[] = "--double";
  char *const argv[] = {const_cast<char *>(binary.c_str()), double_mode ? double_flag : nullptr,
                        nullptr};
  for (auto _ : state) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, input_path.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addchdir_np(&actions, dir.path().c_str());
    pid_t child;
    if (posix_spawn(&child, binary.c_str(), &actions, nullptr, argv, environ) != 0)
      state.SkipWithError("cannot start rovib");
    int status = 0;
    waitpid(child, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
      state.SkipWithError("rovib did not end normally");
  }
}

BENCHMARK(WholeRun)
    ->ArgNames({"intervals", "double"})
    ->ArgsProduct({{500, 2000, 10000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
