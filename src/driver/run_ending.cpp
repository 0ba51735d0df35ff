#include "driver/run_ending.h"

#include "textio/descriptor_output.h"
#include "textio/float_env.h"
#include "textio/report_table.h"

#include <cstdio>
#include <unistd.h>

namespace rovib::driver {

namespace {

const char *ContextText(textio::ErrorContext context) {
  switch (context) {
  case textio::ErrorContext::Read:
    return ": READ(";
  case textio::ErrorContext::Write:
    return ": WRITE(";
  case textio::ErrorContext::Open:
    return ": OPEN(";
  case textio::ErrorContext::Close:
    return ": CLOSE(";
  case textio::ErrorContext::Math:
    return ": MATH";
  case textio::ErrorContext::None:
    return "";
  }
  return "";
}

bool CarriesName(textio::ErrorContext context) {
  return context != textio::ErrorContext::Math && context != textio::ErrorContext::None;
}

} // namespace

std::string ReportingRunEnd::ReportBytes(const textio::Report &report) {
  const bool math = report.context == textio::ErrorContext::Math;
  std::string message = report.message;
  if (message.empty() && !math)
    message = std::string(textio::FileReportText(report.number));

  char number[16];
  std::snprintf(number, sizeof number, "%04d", report.number);
  std::string bytes = "\r\nrun-time error ";
  bytes += math ? 'M' : 'F';
  bytes += number;
  bytes += ContextText(report.context);
  if (CarriesName(report.context)) {
    bytes += report.name;
    bytes += message.empty() ? ")\r\n" : ")\r\n- ";
  } else {
    bytes += "\r\n- ";
  }
  bytes += message;
  bytes += "\r\n";
  return bytes;
}

bool WriteAll(int fd, std::string_view bytes) {
  return textio::WriteToDescriptor(fd, bytes.data(), bytes.size()) == 0;
}

void ReportingRunEnd::OnRunTimeError(const textio::Report &report) {
  // A report that cannot be written has nowhere left to go; the run ends all the same.
  WriteAll(stderr_fd_, ReportBytes(report));
  // A failure met while the end of run closes its file ends the ending under way, the rest of
  // it left out; a run that reported a failure never ends with success.
  if (ending_)
    Leave(1);
  EndRun(1);
}

void ReportingRunEnd::OnEndRun(int status) {
  ending_ = true;
  if (writer_ != nullptr)
    writer_->CloseOutputs();
  Leave(status);
}

void ReportingRunEnd::Leave(int status) {
  // A trap's handler cannot unwind the phases it interrupted: the process ends here.
  if (textio::InFloatingPointTrap())
    _exit(status);
  throw RunExit{status};
}

} // namespace rovib::driver
