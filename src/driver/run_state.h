// The program-wide state of one run: everything the phases read and write, zero at the start.
#pragma once

#include "analysis/level_analysis.h"
#include "driver/parameters.h"
#include "potential/grid.h"
#include "solver/energy_loop.h"
#include "solver/sweep.h"

namespace rovib::driver {

/// The state the phases pass on to each other, in the order they write it.
struct RunState {
  RunParameters params;          // read by phase 2, converted by phase 3; ENER by phase 6
  DerivedConstants derived;      // phase 3
  potential::Grid grid;          // U by phase 5, P by phases 6 and 7
  solver::SweepState sweep;      // phase 6
  solver::LoopState loop;        // phase 6
  analysis::LevelAnalysis level; // phase 7
};

} // namespace rovib::driver
