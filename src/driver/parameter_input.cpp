/*
 * Fills the parameters in a fixed sequence, which is the order the user's numbers must follow.
 */
#include "driver/parameter_input.h"

#include <cstddef>

namespace rovib::driver {

void ReadParameters(textio::ValueReader &reader, potential::RunParameters &params) {
  reader.ReadItems({&params.R1, &params.R2, &params.SN});
  reader.ReadItems({&params.SJ1});
  reader.ReadItems({&params.ENER, &params.TRE});
  reader.ReadItems({&params.RM});
  reader.ReadItems({&params.Re});
  reader.ReadItems({&params.EV});
  // C is indexed by the coefficient's own number; elements 0 and 1 are not read.
  for (int k = 2; k <= 15; ++k)
    reader.ReadItems({&params.C[static_cast<std::size_t>(k)]});
}

} // namespace rovib::driver
