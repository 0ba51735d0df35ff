#include "driver/run_program.h"

#include "analysis/level_analysis.h"
#include "analysis/result_files.h"
#include "driver/echo.h"
#include "driver/parameter_input.h"
#include "driver/run_ending.h"
#include "driver/run_state.h"
#include "potential/potential.h"
#include "solver/energy_loop.h"
#include "textio/float_env.h"
#include "textio/interruption.h"
#include "textio/record_writer.h"
#include "textio/report_numbers.h"
#include "textio/value_reader.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <new>
#include <string>
#include <unistd.h>

namespace rovib::driver {

namespace {

template <typename Real>
[[noreturn]] void RunPhases(RunState<Real> &state, textio::ValueReader &reader,
                            textio::RecordWriter &writer, ReportingRunEnd &ending,
                            TrapRoute traps) {
  // 1. The floating-point environment.
  textio::EnterFloatingPointEnvironment(ending, traps == TrapRoute::HardwareWhereAvailable);
  // 2. and 3. The parameters and what follows from them.
  ReadParameters(reader, state.params);
  potential::DeriveConstants(state.params, state.derived);
  // 4. The echo.
  WriteEcho(state.params, writer);
  // 5. The potential.
  potential::SizeGrid(state.params, state.grid, ending);
  potential::BuildPotential(state.params, state.derived, state.grid, writer);
  // 6. The energy loop.
  solver::CheckGridForSweeps(state.grid, ending);
  solver::RunEnergyLoop(state.params, state.derived, state.grid, state.sweep, state.loop, writer,
                        ending);
  // 7. to 9. The level and its reports.
  analysis::AnalyseLevel(state.params, state.derived, state.loop.SUM, state.grid, state.level);
  analysis::WriteSummary(state.params, state.derived, state.level, writer);
  analysis::WriteWavefunction(state.params, state.derived, state.level, state.grid, writer);
  // 10.
  ending.EndRun(0);
}

// A standard descriptor that the process was started without is held open on /dev/null, with
// the access that makes its use fail as the closed descriptor's would: otherwise the first file
// opened takes its number, and standard output or the reports go into that file.
void HoldClosedStandardDescriptors() {
  const int failing_access[] = {O_WRONLY, O_RDONLY, O_RDONLY};
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
      continue;
    const int held = open("/dev/null", failing_access[fd]);
    if (held >= 0 && held != fd) {
      dup2(held, fd);
      close(held);
    }
  }
}

// The usage text or the version on standard output: status 0, or 1 when it cannot be written.
int PrintOnStandardOutput(const std::string &text) {
  if (WriteAll(1, text))
    return 0;
  WriteAll(2, "rovib: cannot write on standard output\n");
  return 1;
}

// The phases over a run state of working precision `Real`.
template <typename Real>
[[noreturn]] void RunInPrecision(textio::ValueReader &reader, textio::RecordWriter &writer,
                                 ReportingRunEnd &ending, TrapRoute traps) {
  auto state = std::make_unique<RunState<Real>>();
  RunPhases(*state, reader, writer, ending, traps);
}

} // namespace

int RunProgram(const RunStreams &streams, TrapRoute traps, Precision precision) {
  ReportingRunEnd ending(streams.error);
  int status = 1;
  try {
    textio::RecordWriter writer(ending, streams.output);
    ending.Attach(writer);
    textio::ValueReader reader(ending, streams.input);
    try {
      if (precision == Precision::Double)
        RunInPrecision<double>(reader, writer, ending, traps);
      else
        RunInPrecision<float>(reader, writer, ending, traps);
    } catch (const std::bad_alloc &) {
      ending.RunTimeError({textio::kNoMemory, textio::ErrorContext::None, "", ""});
    }
  } catch (const RunExit &ended) {
    status = ended.status;
  }
  textio::LeaveFloatingPointEnvironment();
  return status;
}

int RunMain(int argc, const char *const *argv, TrapRoute traps) {
  HoldClosedStandardDescriptors();
  // A closed output pipe or a file-size limit is a failed write to report, not a death by
  // signal.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  textio::HandleInterruptions();
  const CommandLine line = ParseCommandLine(argc, argv);
  switch (line.action) {
  case CommandLine::Action::Help:
    return PrintOnStandardOutput(UsageText());
  case CommandLine::Action::Version:
    return PrintOnStandardOutput(VersionText());
  case CommandLine::Action::BadArgument:
    WriteAll(2, BadArgumentText(line.bad_argument));
    return kBadArgumentStatus;
  case CommandLine::Action::Run:
    break;
  }
  return RunProgram(RunStreams{}, traps, line.precision);
}

} // namespace rovib::driver
