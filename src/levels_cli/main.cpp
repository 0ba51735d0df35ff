// rovib-levels: every bound level of a diatomic molecule from a TOML input, as a table on
// standard output.
#include "levels_cli/run_levels.h"

#include <csignal>
#include <cstdio>
#include <string>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// The searches allocate and free the same sizes J after J (each J's problem, each level's wave
// function and buffers). By default the C library gives freed memory at the top of the heap back
// to the system and maps large blocks afresh, so every J touches new pages again: a J ladder
// spent a quarter of its time in page faults. A run keeps what it freed for its next J instead;
// the memory in use at its peak is the same.
void KeepFreedMemory() {
#if defined(__GLIBC__)
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  mallopt(M_TOP_PAD, 64 << 20);
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
#endif
}

bool WriteAll(std::FILE *stream, const std::string &text) {
  return std::fwrite(text.data(), 1, text.size(), stream) == text.size() &&
         std::fflush(stream) == 0;
}

} // namespace

int main(int argc, char **argv) {
  // A write beyond the file-size limit fails with its reason (EFBIG) instead of killing the run.
  std::signal(SIGXFSZ, SIG_IGN);
  KeepFreedMemory();
  const rovib::levels_cli::RunResult result = rovib::levels_cli::RunLevels(argc, argv);
  WriteAll(stderr, result.err);
  if (WriteAll(stdout, result.out))
    return result.status;
  WriteAll(stderr, "rovib-levels: cannot write on standard output\n");
  return 1;
}
