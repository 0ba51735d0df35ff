#include "analysis/level_analysis.h"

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
  double *P = grid.P.data();
  const auto N = static_cast<std::size_t>(grid.N);
  // The loops keep their running values in locals and leave them in `level` after the loop:
  // `level` is memory that the flag tests' barriers and the power's calls could reach, and it
  // would be stored and reloaded at every point.

  // The sign of a point is P/|P|: a P of exactly zero is 0/0, an invalid operation.
  std::int32_t NV = 0;
  Real SPREV = Store<Real>(P[0] / std::fabs(P[0]));
  Real SCUR = level.SCUR;
  for (std::size_t I = 1; I <= N; ++I) {
    SCUR = Store<Real>(P[I] / std::fabs(P[I]));
    if (SCUR != SPREV) {
      ++NV;
      SPREV = SCUR;
    }
  }
  level.NV = NV;
  level.SPREV = SPREV;
  level.SCUR = SCUR;

  const double FNORM = Store<double>(1 / textio::SquareRoot(Wide(SUM) * Wide(derived.H)));
  level.FNORM = FNORM;
  const Real H = derived.H;
  const double R1 = params.R1;
  Real X = level.X;
  Real PN = level.PN;
  Real BSUM = 0;
  for (std::size_t I = 0; I <= N; ++I) {
    X = potential::Radius(static_cast<std::int32_t>(I), H, R1);
    const double normalised = Store<double>(P[I] * FNORM);
    PN = Store<Real>(normalised);
    BSUM = Store<Real>(Wide(BSUM) + Power(normalised, 2) / potential::RadiusSquared(X));
    P[I] = Wide(PN);
  }
  level.X = X;
  level.PN = PN;
  level.BSUM = Store<Real>(Wide(BSUM) * Wide(H));
}

template void AnalyseLevel(const potential::RunParameters &,
                           const potential::DerivedConstants<float> &, float, potential::Grid &,
                           LevelAnalysis<float> &);
template void AnalyseLevel(const potential::RunParameters &,
                           const potential::DerivedConstants<double> &, double, potential::Grid &,
                           LevelAnalysis<double> &);

} // namespace rovib::analysis
