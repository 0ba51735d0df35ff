// The effective potential on the grid, and the file POTENTIAL.OUT.
#pragma once

#include "potential/grid.h"
#include "potential/parameters.h"
#include "textio/record_writer.h"
#include "textio/run_end.h"

namespace rovib::potential {

/// The power series about Re plus the centrifugal term at the radius `X`, in cm-1.
template <typename Real>
double PotentialAt(Real X, const potential::RunParameters &params,
                   const potential::DerivedConstants<Real> &derived);

/// Sizes the grid from SN, ending the run with its report when it is too large to build.
void SizeGrid(const potential::RunParameters &params, Grid &grid, textio::RunEnd &run_end);

/// Fills U at points 1..N and then 0, writing each point's record to POTENTIAL.OUT.
template <typename Real>
void BuildPotential(const potential::RunParameters &params,
                    const potential::DerivedConstants<Real> &derived, Grid &grid,
                    textio::RecordWriter &writer);

} // namespace rovib::potential
