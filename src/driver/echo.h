// The echo file START.OUT: the 23 parameters as the run works with them.
#pragma once

#include "potential/parameters.h"
#include "textio/record_writer.h"

namespace rovib::driver {

/// Writes START.OUT: a label and a double per parameter, in reading order.
void WriteEcho(const potential::RunParameters &params, textio::RecordWriter &writer);

} // namespace rovib::driver
