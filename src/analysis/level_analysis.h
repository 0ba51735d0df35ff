// The level analysis on the wave function of the last sweep: the node count, the
// normalisation of P and the rotational constant's sum.
#pragma once

#include "potential/grid.h"
#include "potential/parameters.h"

#include <cstdint>

namespace rovib::analysis {

/// What the analysis finds, in the working precision `Real`.
template <typename Real> struct LevelAnalysis {
  std::int32_t NV = 0; // sign changes of P over the grid: the vibrational quantum number
  Real SPREV = 0;      // sign at the last change
  Real SCUR = 0;       // sign at the current point
  double FNORM = 0;    // 1 / sqrt(SUM H)
  Real PN = 0;         // normalised value at the current point
  Real BSUM = 0;       // H times the sum of PN^2 / X^2
  Real X = 0;          // radius of the current point
};

/// Counts the nodes of P, normalises P with `SUM` of the last sweep and sums <1/r^2>.
template <typename Real>
void AnalyseLevel(const potential::RunParameters &params,
                  const potential::DerivedConstants<Real> &derived, Real SUM, potential::Grid &grid,
                  LevelAnalysis<Real> &level);

} // namespace rovib::analysis
