// The stop: the solver's way to end a run whose energy lies above the potential at an end.
#pragma once

#include "textio/record_writer.h"
#include "textio/run_end.h"

namespace rovib::textio {

/// Ends a pending output line, writes "Stop - Program terminated." and ends the run with
/// status 0; the end of run then ends the still pending line once more.
[[noreturn]] void StopRun(RecordWriter &writer, RunEnd &run_end);

} // namespace rovib::textio
