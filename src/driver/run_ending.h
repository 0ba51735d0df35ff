// The run's endings: the run-time error report on standard error and the end-of-run step.
#pragma once

#include "textio/record_writer.h"
#include "textio/run_end.h"

#include <string>
#include <string_view>

namespace rovib::driver {

/// Writes all of `bytes` to `fd` as every writer does; false when a write fails.
bool WriteAll(int fd, std::string_view bytes);

/// The exit status of a finished run, thrown by the end of run to leave the phases; caught once,
/// where the run began.
struct RunExit {
  int status;
};

/// The program's run end: writes each run-time error report on standard error, performs the end
/// of run through the attached writer, and leaves the run with its status as a RunExit.
class ReportingRunEnd : public textio::RunEnd {
public:
  /// Writes reports to `stderr_fd`.
  explicit ReportingRunEnd(int stderr_fd = 2) : stderr_fd_(stderr_fd) {}
  /// The writer whose end-of-run step the end of run performs.
  void Attach(textio::RecordWriter &writer) { writer_ = &writer; }

  /// The bytes of the report as they go to standard error.
  static std::string ReportBytes(const textio::Report &report);

protected:
  void OnRunTimeError(const textio::Report &report) override;
  void OnEndRun(int status) override;

private:
  [[noreturn]] void Leave(int status);

  int stderr_fd_;
  textio::RecordWriter *writer_ = nullptr;
  bool ending_ = false;
};

} // namespace rovib::driver
