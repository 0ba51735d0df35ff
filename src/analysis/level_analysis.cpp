#include "analysis/level_analysis.h"

#include "textio/float_env.h"
#include "textio/working_precision.h"

#include <cassert>
#include <cmath>

namespace rovib::analysis {

using textio::Power;
using textio::Store;
using textio::Wide;

template <typename Real>
void AnalyseLevel(const potential::RunParameters &params,
                  const potential::DerivedConstants<Real> &derived, Real SUM, potential::Grid &grid,
                  LevelAnalysis<Real> &level) {
  assert(grid.P.size() == potential::PointCount(grid.N)); // the sweeps have filled P
  std::vector<double> &P = grid.P;
  const auto N = static_cast<std::size_t>(grid.N);

  // The sign of a point is P/|P|: a P of exactly zero is 0/0, an invalid operation.
  level.NV = 0;
  level.SPREV = Store<Real>(P[0] / std::fabs(P[0]));
  for (std::size_t I = 1; I <= N; ++I) {
    level.SCUR = Store<Real>(P[I] / std::fabs(P[I]));
    if (level.SCUR != level.SPREV) {
      ++level.NV;
      level.SPREV = level.SCUR;
    }
  }

  level.FNORM = Store<double>(1 / textio::SquareRoot(Wide(SUM) * Wide(derived.H)));
  level.BSUM = 0;
  for (std::size_t I = 0; I <= N; ++I) {
    level.X = potential::Radius(static_cast<std::int32_t>(I), derived.H, params.R1);
    const double normalised = Store<double>(P[I] * level.FNORM);
    level.PN = Store<Real>(normalised);
    level.BSUM =
        Store<Real>(Wide(level.BSUM) + Power(normalised, 2) / potential::RadiusSquared(level.X));
    P[I] = Wide(level.PN);
  }
  level.BSUM = Store<Real>(Wide(level.BSUM) * Wide(derived.H));
}

template void AnalyseLevel(const potential::RunParameters &,
                           const potential::DerivedConstants<float> &, float, potential::Grid &,
                           LevelAnalysis<float> &);
template void AnalyseLevel(const potential::RunParameters &,
                           const potential::DerivedConstants<double> &, double, potential::Grid &,
                           LevelAnalysis<double> &);

} // namespace rovib::analysis
