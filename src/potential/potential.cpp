#include "potential/potential.h"

#include "textio/report_numbers.h"

#include <cassert>
#include <new>

namespace rovib::potential {

using textio::Power;
using textio::Store;
using textio::Wide;

namespace {

// J(J+1) - AL(AL+1), the numerator of the centrifugal term: the same at every point, so it is
// worked out where the first point needs it (and would report its failures) and then kept.
struct CentrifugalNumerator {
  bool known = false;
  double value = 0;
};

template <typename Real>
double PointPotential(Real X, const potential::RunParameters &params,
                      const potential::DerivedConstants<Real> &derived,
                      CentrifugalNumerator &numerator) {
  const double d = Wide(X) - params.Re;
  // T[k] is the term of (X - Re)^k, each stored in the working precision.
  Real T[15];
  T[1] = Store<Real>(d * params.C[2]);
  for (int k = 2; k <= 14; ++k)
    T[k] = Store<Real>(Power(d, k) * params.C[static_cast<std::size_t>(k + 1)]);

  // The order of this sum is part of the result.
  double S = Wide(T[4]);
  S = Store<double>(S + Wide(T[2]));
  S = Store<double>(S + Wide(T[3]));
  S = Store<double>(S + Wide(T[1]));
  for (int k = 14; k >= 5; --k)
    S = Store<double>(S + Wide(T[k]));

  if (!numerator.known) {
    const double J = params.SJ1;
    const double AL = Wide(derived.AL);
    numerator.value = Store<double>(Power(J, 2) + J - Power(AL, 2) - AL);
    numerator.known = true;
  }
  const double denominator = Store<double>(RadiusSquared(X) * derived.FK);
  const double W = Store<double>(numerator.value / denominator);
  return Store<double>(S + W);
}

} // namespace

template <typename Real>
double PotentialAt(Real X, const potential::RunParameters &params,
                   const potential::DerivedConstants<Real> &derived) {
  CentrifugalNumerator numerator;
  return PointPotential(X, params, derived, numerator);
}

void SizeGrid(const potential::RunParameters &params, Grid &grid, textio::RunEnd &run_end) {
  // SN beyond the largest grid (or beyond every index) is refused before anything is written.
  if (params.SN >= kMaxIntervals + 1.0)
    run_end.RunTimeError({textio::kGridTooLarge, textio::ErrorContext::None, "", ""});
  grid.N = params.SN > -1.0 ? textio::ToIndex(params.SN) : -1;
  const std::size_t points = grid.N >= 0 ? static_cast<std::size_t>(grid.N) + 1 : 1;
  try {
    grid.U.assign(points, 0.0);
    grid.P.assign(points, 0.0);
  } catch (const std::bad_alloc &) {
    run_end.RunTimeError({textio::kGridNoMemory, textio::ErrorContext::None, "", ""});
  }
}

namespace {

// The records of points 1 to N and of point 0.
const textio::RecordLayout kPointLayout{textio::TextItem("X="), textio::kSingleItem,
                                        textio::TextItem("            "), textio::TextItem("U="),
                                        textio::kDoubleItem};
const textio::RecordLayout kPointZeroLayout{textio::TextItem("X="), textio::kSingleItem,
                                            textio::TextItem("            "),
                                            textio::TextItem("U(0)="), textio::kDoubleItem};

} // namespace

template <typename Real>
void BuildPotential(const potential::RunParameters &params,
                    const potential::DerivedConstants<Real> &derived, Grid &grid,
                    textio::RecordWriter &writer) {
  assert(grid.U.size() == PointCount(grid.N)); // SizeGrid has run
  writer.OpenFile("POTENTIAL.OUT");
  // The counter loop over 1..SN makes (SN - 1 + 1) truncated passes, none when that is below 1.
  const double passes = params.SN - 1 + 1;
  std::int32_t last = passes >= 1 ? textio::ToIndex(passes) : 0;
  if (last > grid.N) // never for a grid that SizeGrid accepted; keeps U's bounds all the same
    last = grid.N;
  CentrifugalNumerator numerator;
  for (std::int32_t I = 1; I <= last; ++I) {
    const Real X = Radius(I, derived.H, params.R1);
    const double point_U = PointPotential(X, params, derived, numerator);
    grid.U[static_cast<std::size_t>(I)] = point_U;
    writer.PutFileRecord(kPointLayout, {textio::InSingleLayout(X), point_U});
  }
  const Real X0 = Store<Real>(params.R1);
  const double U0 = PointPotential(X0, params, derived, numerator);
  grid.U[0] = U0;
  writer.PutFileRecord(kPointZeroLayout, {textio::InSingleLayout(X0), U0});
  writer.CloseFile();
}

template double PotentialAt(float, const potential::RunParameters &,
                            const potential::DerivedConstants<float> &);
template double PotentialAt(double, const potential::RunParameters &,
                            const potential::DerivedConstants<double> &);
template void BuildPotential(const potential::RunParameters &,
                             const potential::DerivedConstants<float> &, Grid &,
                             textio::RecordWriter &);
template void BuildPotential(const potential::RunParameters &,
                             const potential::DerivedConstants<double> &, Grid &,
                             textio::RecordWriter &);

} // namespace rovib::potential
