#include "textio/stop.h"

namespace rovib::textio {

void StopRun(RecordWriter &writer, RunEnd &run_end) {
  // The pending mark is left set, so the end of run writes one more line end.
  if (writer.LinePending())
    writer.WriteStandardOutput("\r\n");
  writer.WriteStandardOutput("Stop - Program terminated.\r\n");
  run_end.EndRun(0);
}

} // namespace rovib::textio
