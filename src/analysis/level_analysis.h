// The level analysis on the wave function of the last sweep: the node count, the
// normalisation of P and the rotational constant's sum.
#pragma once

#include "driver/parameters.h"
#include "potential/grid.h"

#include <cstdint>

namespace rovib::analysis {

/// What the analysis finds.
struct LevelAnalysis {
  std::int32_t NV = 0; // sign changes of P over the grid: the vibrational quantum number
  float SPREV = 0;     // sign at the last change
  float SCUR = 0;      // sign at the current point
  double FNORM = 0;    // 1 / sqrt(SUM H)
  float PN = 0;        // normalised value at the current point
  float BSUM = 0;      // H times the sum of PN^2 / X^2
  float X = 0;         // radius of the current point
};

/// Counts the nodes of P, normalises P with `SUM` of the last sweep and sums <1/r^2>.
void AnalyseLevel(const driver::RunParameters &params, const driver::DerivedConstants &derived,
                  float SUM, potential::Grid &grid, LevelAnalysis &level);

} // namespace rovib::analysis
