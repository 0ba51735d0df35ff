// Fuzz target of the value reader alone: arbitrary bytes as standard input to the run's 20 read
// requests. The requests must either fill all 23 parameters with finite numbers or end with one
// report of the reader's own (context READ, name CON, a reader number); the reading must raise
// no floating-point exception flag, which the run would later take for an arithmetic failure.
#include "driver/parameter_input.h"
#include "fuzz_support.h"
#include "support/test_support.h"
#include "textio/value_reader.h"

#include <cfenv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

namespace {

using rovib::fuzz::Require;

constexpr int kTrappedFlags = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW;

bool AllFinite(const rovib::potential::RunParameters &params) {
  const double read[] = {params.R1,  params.R2, params.SN, params.SJ1, params.ENER,
                         params.TRE, params.RM, params.Re, params.EV};
  for (const double value : read)
    if (!std::isfinite(value))
      return false;
  for (const double value : params.C)
    if (!std::isfinite(value))
      return false;
  return true;
}

void CheckReport(const rovib::testing::RecordingRunEnd &run_end) {
  Require(!run_end.end_status.has_value(), "the reader ended the run without a report");
  Require(run_end.reports.size() == 1, "not exactly one report");
  const rovib::textio::Report &report = run_end.reports[0];
  const std::string number = std::to_string(report.number);
  Require(rovib::fuzz::IsReaderReport(report.number), "report " + number + " is not the reader's");
  Require(report.context == rovib::textio::ErrorContext::Read, "report " + number + " not READ");
  Require(report.name == "CON", "report " + number + " names " + report.name + ", not CON");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  rovib::fuzz::MemoryFile input(data, size);
  rovib::testing::RecordingRunEnd run_end;
  rovib::potential::RunParameters params;
  std::feclearexcept(FE_ALL_EXCEPT);
  bool filled = false;
  {
    rovib::textio::ValueReader reader(run_end, input.fd());
    try {
      rovib::driver::ReadParameters(reader, params);
      filled = true;
    } catch (const rovib::testing::RecordingRunEnd::Ended &) {
    }
  }
  Require(std::fetestexcept(kTrappedFlags) == 0, "reading raised a floating-point flag");
  if (filled) {
    Require(run_end.reports.empty() && !run_end.end_status.has_value(),
            "the requests were filled after the run had ended");
    Require(AllFinite(params), "a parameter is not a finite number");
  } else {
    CheckReport(run_end);
  }
  return 0;
}
