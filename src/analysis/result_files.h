// The result reports: the five-record summary on standard output and Wavefunction.OUT with its
// point records and warnings.
#pragma once

#include "analysis/level_analysis.h"
#include "potential/grid.h"
#include "potential/parameters.h"
#include "textio/record_writer.h"

namespace rovib::analysis {

/// Writes V, J, E, the rule and Bv to standard output.
template <typename Real>
void WriteSummary(const potential::RunParameters &params,
                  const potential::DerivedConstants<Real> &derived,
                  const LevelAnalysis<Real> &level, textio::RecordWriter &writer);

/// Writes Wavefunction.OUT: a record per point, then the warnings whose conditions hold.
template <typename Real>
void WriteWavefunction(const potential::RunParameters &params,
                       const potential::DerivedConstants<Real> &derived,
                       const LevelAnalysis<Real> &level, const potential::Grid &grid,
                       textio::RecordWriter &writer);

} // namespace rovib::analysis
