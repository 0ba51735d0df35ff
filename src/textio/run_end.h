// How a run ends: the run-time error report and the end-of-run step, as the text layer and the
// phases see them. The run driver implements this; the text layer only calls it.
#pragma once

#include <cstdlib>
#include <string>

namespace rovib::textio {

/// Which kind of operation failed; decides the report's letter and its context text.
enum class ErrorContext { Read, Write, Open, Close, Math, None };

/// One run-time error report. An empty `message` takes the text of the report table.
struct Report {
  int number = 0;
  ErrorContext context = ErrorContext::None;
  std::string name;
  std::string message;
};

/// The run's two endings that never return: a failure report, and the end of run itself.
class RunEnd {
public:
  virtual ~RunEnd() = default;
  /// Writes `report` on standard error and ends the run with status 1, also when the failure is
  /// met while an ending under way closes its file (the rest of that ending is left out).
  [[noreturn]] void RunTimeError(const Report &report) {
    OnRunTimeError(report);
    std::abort(); // OnRunTimeError leaves by the run's end; it cannot come back here
  }
  /// Closes what is open, ends a pending standard-output line and ends the run with `status`.
  [[noreturn]] void EndRun(int status) {
    OnEndRun(status);
    std::abort();
  }

protected:
  /// Does the work of RunTimeError; leaves by throwing or by ending the process.
  virtual void OnRunTimeError(const Report &report) = 0;
  /// Does the work of EndRun; leaves by throwing or by ending the process.
  virtual void OnEndRun(int status) = 0;
};

} // namespace rovib::textio
