// The program-wide state of one run: everything the phases read and write, zero at the start.
#pragma once

#include "analysis/level_analysis.h"
#include "potential/grid.h"
#include "potential/parameters.h"
#include "solver/energy_loop.h"
#include "solver/sweep.h"

namespace rovib::driver {

/// The state the phases pass on to each other, in the order they write it; `Real` is the
/// working precision of the quantities the run keeps in single precision by default.
template <typename Real> struct RunState {
  potential::RunParameters params; // read by phase 2, converted by phase 3; ENER by phase 6
  potential::DerivedConstants<Real> derived; // phase 3
  potential::Grid grid;                      // U by phase 5, P by phases 6 and 7
  solver::SweepState<Real> sweep;            // phase 6
  solver::LoopState<Real> loop;              // phase 6
  analysis::LevelAnalysis<Real> level;       // phase 7
};

} // namespace rovib::driver
