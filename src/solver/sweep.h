// One Numerov sweep at the current energy: the inward branch from the right end down to the
// matching index M that it finds, the outward branch from the left end up to M, each scaled to
// 1 at M.
#pragma once

#include "potential/grid.h"
#include "potential/parameters.h"
#include "textio/record_writer.h"
#include "textio/run_end.h"

#include <cstdint>

namespace rovib::solver {

/// The sweep's working quantities in the working precision `Real`; what the last sweep left is
/// handed to the energy loop.
template <typename Real> struct SweepState {
  Real UE = 0;    // U - ENER at the newest point of the running branch
  Real YOLD = 0;  // Numerov Y two points back
  Real YLAST = 0; // Y one point back
  Real YNEW = 0;  // Y at the newest point
  std::int32_t M = 0;
  double SCALE = 0;
  Real YIN = 0; // scaled Y(M+1) of the inward branch
};

/// Runs one sweep at `ENER` over `grid.U`, rewriting `grid.P`. An energy above the potential
/// at an end writes its message on standard output and stops the run.
template <typename Real>
void Sweep(double ENER, const potential::DerivedConstants<Real> &derived, potential::Grid &grid,
           SweepState<Real> &sweep, textio::RecordWriter &writer, textio::RunEnd &run_end);

} // namespace rovib::solver
