// The energy loop: a sweep per pass, Cooley's correction at the matching point, the update of
// ENER and one STEPS.OUT record per pass, until the correction is no larger than TRE.
#pragma once

#include "potential/grid.h"
#include "potential/parameters.h"
#include "solver/sweep.h"
#include "textio/record_writer.h"
#include "textio/run_end.h"

namespace rovib::solver {

/// The most passes the energy loop makes before it gives up.
constexpr int kMaxEnergyPasses = 1000;

/// What the loop leaves for the level analysis besides ENER and P, in the working precision.
template <typename Real> struct LoopState {
  Real SUM = 0; // sum of P(I)^2 of the last sweep
  Real dE = 0;  // the last correction, cm-1
  int passes = 0;
};

/// Ends the run when the grid is too small for a sweep, before STEPS.OUT is opened.
void CheckGridForSweeps(const potential::Grid &grid, textio::RunEnd &run_end);

/// Iterates ENER (in `params`) to convergence, writing STEPS.OUT. A loop that can no longer
/// converge (an energy estimate met again, or the pass limit reached) ends the run with its
/// report, STEPS.OUT keeping every record written.
template <typename Real>
void RunEnergyLoop(potential::RunParameters &params,
                   const potential::DerivedConstants<Real> &derived, potential::Grid &grid,
                   SweepState<Real> &sweep, LoopState<Real> &loop, textio::RecordWriter &writer,
                   textio::RunEnd &run_end);

} // namespace rovib::solver
