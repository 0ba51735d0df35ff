// The program's entry: the run's ten phases in their order, and how the run's endings become
// the process's exit status.
#pragma once

namespace rovib::driver {

/// How floating-point failures are caught: by the processor's traps where it has them, or by
/// testing the exception flags wherever a result is stored.
enum class TrapRoute { HardwareWhereAvailable, FlagCheck };

/// Runs the program on standard input and output with the command line given; returns the
/// exit status.
int RunMain(int argc, char **argv, TrapRoute traps);

} // namespace rovib::driver
