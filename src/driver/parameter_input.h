// The reading of the run's 23 parameters from standard input, in 20 requests.
#pragma once

#include "potential/parameters.h"
#include "textio/value_reader.h"

namespace rovib::driver {

/// The 20 read requests that fill `params` from standard input.
void ReadParameters(textio::ValueReader &reader, potential::RunParameters &params);

} // namespace rovib::driver
