// The effective potential on the grid, and the file POTENTIAL.OUT.
#pragma once

#include "driver/parameters.h"
#include "potential/grid.h"
#include "textio/record_writer.h"
#include "textio/run_end.h"

namespace rovib::potential {

/// The power series about Re plus the centrifugal term at the single radius `X`, in cm-1.
double PotentialAt(float X, const driver::RunParameters &params,
                   const driver::DerivedConstants &derived);

/// Sizes the grid from SN, ending the run with its report when it is too large to build.
void SizeGrid(const driver::RunParameters &params, Grid &grid, textio::RunEnd &run_end);

/// Fills U at points 1..N and then 0, writing each point's record to POTENTIAL.OUT.
void BuildPotential(const driver::RunParameters &params, const driver::DerivedConstants &derived,
                    Grid &grid, textio::RecordWriter &writer);

} // namespace rovib::potential
