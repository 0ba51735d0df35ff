// The rovib program: standard input and output wired to the core, the exit status returned.
#include "driver/run_program.h"

int main(int argc, char **argv) {
#if defined(ROVIB_FLAG_CHECK_ONLY)
  const auto traps = rovib::driver::TrapRoute::FlagCheck;
#else
  const auto traps = rovib::driver::TrapRoute::HardwareWhereAvailable;
#endif
  return rovib::driver::RunMain(argc, argv, traps);
}
