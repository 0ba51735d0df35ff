// The program's entry: the run's ten phases in their order, and how the run's endings become
// the process's exit status.
#pragma once

#include "driver/command_line.h"

namespace rovib::driver {

/// How floating-point failures are caught: by the processor's traps where it has them, or by
/// testing the exception flags wherever a result is stored.
enum class TrapRoute { HardwareWhereAvailable, FlagCheck };

/// The descriptors a run reads and writes besides its files in the current folder.
struct RunStreams {
  int input = 0;
  int output = 1;
  int error = 2;
};

/// One run of the program over `streams` in the working `precision`; returns the exit status.
/// Every ending passes through the end of run, which closes the open file and ends a pending
/// output line.
int RunProgram(const RunStreams &streams, TrapRoute traps, Precision precision = Precision::Single);

/// The process's entry with its command line; returns the exit status.
int RunMain(int argc, const char *const *argv, TrapRoute traps);

} // namespace rovib::driver
