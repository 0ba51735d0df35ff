#include "solver/sweep.h"

#include "textio/stop.h"
#include "textio/working_precision.h"

#include <cassert>
#include <string_view>

namespace rovib::solver {

using textio::Store;
using textio::Wide;
using textio::WorkingConstant;

namespace {

// The start values of both branches enter with their values in the working precision.
constexpr WorkingConstant kFirstStart{1.0E-14f, 1.0E-14};
constexpr WorkingConstant kSecondStart{2.0E-14f, 2.0E-14};

[[noreturn]] void StopAtEnd(std::string_view message, textio::RecordWriter &writer,
                            textio::RunEnd &run_end) {
  writer.BeginRecord(textio::Channel::StandardOutput);
  writer.PutText(message);
  writer.EndRecord();
  textio::StopRun(writer, run_end);
}

// One Numerov step onto point I from its neighbour `previous` (I+1 inward, I-1 outward).
template <typename Real>
void Step(std::size_t I, std::size_t previous, double ENER,
          const potential::DerivedConstants<Real> &derived, potential::Grid &grid,
          SweepState<Real> &s) {
  s.YOLD = s.YLAST;
  s.YLAST = s.YNEW;
  s.YNEW = Store<Real>(Wide(derived.H2K) * Wide(s.UE) * grid.P[previous] +
                       (2 * Wide(s.YLAST) - Wide(s.YOLD)));
  const double difference = Store<double>(grid.U[I] - ENER);
  s.UE = Store<Real>(difference);
  grid.P[I] = Store<double>(Wide(s.YNEW) / (1 - Wide(derived.H2K12) * difference));
}

// Starts a branch at its end point `end` and the point `next` beside it: the two start values,
// the end test (the energy may not lie above the potential at `end`) and the first two Y.
template <typename Real>
void StartBranch(std::size_t end, std::size_t next, std::string_view message, double ENER,
                 const potential::DerivedConstants<Real> &derived, potential::Grid &grid,
                 SweepState<Real> &s, textio::RecordWriter &writer, textio::RunEnd &run_end) {
  const double H2K12 = Wide(derived.H2K12);
  grid.P[end] = Wide(kFirstStart.In<Real>());
  grid.P[next] = Wide(kSecondStart.In<Real>());
  double difference = Store<double>(grid.U[end] - ENER);
  s.UE = Store<Real>(difference);
  if (difference < 0)
    StopAtEnd(message, writer, run_end);
  s.YLAST = Store<Real>((1 - H2K12 * Wide(s.UE)) * grid.P[end]);
  difference = Store<double>(grid.U[next] - ENER);
  s.UE = Store<Real>(difference);
  s.YNEW = Store<Real>((1 - H2K12 * difference) * grid.P[next]);
}

// Multiplies P(first..last) by SCALE, so that the branch is 1 at the matching point.
void ScaleBranch(std::size_t first, std::size_t last, potential::Grid &grid, double SCALE) {
  for (std::size_t I = first; I <= last; ++I)
    grid.P[I] = Store<double>(grid.P[I] * SCALE);
}

} // namespace

template <typename Real>
void Sweep(double ENER, const potential::DerivedConstants<Real> &derived, potential::Grid &grid,
           SweepState<Real> &s, textio::RecordWriter &writer, textio::RunEnd &run_end) {
  // CheckGridForSweeps has passed the grid and SizeGrid has sized its arrays: both branches'
  // start points and their neighbours exist.
  assert(grid.N >= 2 && grid.U.size() == potential::PointCount(grid.N) &&
         grid.P.size() == potential::PointCount(grid.N));
  const auto N = static_cast<std::size_t>(grid.N);
  const std::vector<double> &P = grid.P;

  // Inward branch, from the right end; the right end is tested first.
  StartBranch(N, N - 1, "E>V AT RIGHT END.INCREASE R2!", ENER, derived, grid, s, writer, run_end);
  // The matching index is the first point inward at which the solution stops growing; when it
  // grows all the way, M is 0, the last point computed.
  s.M = 0;
  for (std::size_t I = N - 1; I-- > 0;) {
    Step(I, I + 1, ENER, derived, grid, s);
    if (P[I + 1] > P[I]) {
      s.M = static_cast<std::int32_t>(I);
      break;
    }
  }
  const auto M = static_cast<std::size_t>(s.M);
  s.SCALE = Store<double>(1 / P[M]);
  s.YIN = Store<Real>(Wide(s.YLAST) * s.SCALE);
  ScaleBranch(M, N, grid, s.SCALE);

  // Outward branch, from the left end up to M.
  StartBranch(0, 1, "E>V AT LEFT END.DECREASE R1!", ENER, derived, grid, s, writer, run_end);
  for (std::size_t I = 2; I <= M; ++I)
    Step(I, I - 1, ENER, derived, grid, s);
  s.SCALE = Store<double>(1 / P[M]);
  s.YLAST = Store<Real>(Wide(s.YLAST) * s.SCALE);
  s.YNEW = Store<Real>(Wide(s.YNEW) * s.SCALE);
  ScaleBranch(0, M, grid, s.SCALE);
}

template void Sweep(double, const potential::DerivedConstants<float> &, potential::Grid &,
                    SweepState<float> &, textio::RecordWriter &, textio::RunEnd &);
template void Sweep(double, const potential::DerivedConstants<double> &, potential::Grid &,
                    SweepState<double> &, textio::RecordWriter &, textio::RunEnd &);

} // namespace rovib::solver
