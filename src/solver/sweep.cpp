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

// What a sweep reads at every point: the energy, the two step constants widened once, and the
// grid's arrays.
struct SweepInputs {
  double ENER;
  double H2K;
  double H2K12;
  const double *U;
  double *P;
};

// The running values of a branch. They are locals of the sweep while it runs, apart from the
// state that the caller sees, so that they stay in registers: the flag tests' barriers and
// calls could reach memory that others can see, and it would be reloaded at every step.
template <typename Real> struct Running {
  Real UE;
  Real YOLD;
  Real YLAST;
  Real YNEW;
};

// One Numerov step onto point I from its neighbour (I+1 inward, I-1 outward), whose P is
// `previous_P`: the running values `r` move on by one point. Returns P(I), which is also
// written into the grid.
template <typename Real>
double Step(std::size_t I, double previous_P, const SweepInputs &in, Running<Real> &r) {
  r.YOLD = r.YLAST;
  r.YLAST = r.YNEW;
  r.YNEW = Store<Real>(in.H2K * Wide(r.UE) * previous_P + (2 * Wide(r.YLAST) - Wide(r.YOLD)));
  const double difference = Store<double>(in.U[I] - in.ENER);
  r.UE = Store<Real>(difference);
  const double point_P = Store<double>(Wide(r.YNEW) / (1 - in.H2K12 * difference));
  in.P[I] = point_P;
  return point_P;
}

// P at the point beside a branch's end, where its first step starts from.
template <typename Real> double SecondStartP() {
  return Wide(kSecondStart.In<Real>());
}

// Starts a branch at its end point `end` and the point `next` beside it: the two start values,
// the end test (the energy may not lie above the potential at `end`) and the first two Y.
// YOLD keeps its value until the first step.
template <typename Real>
Running<Real> StartBranch(std::size_t end, std::size_t next, std::string_view message,
                          SweepInputs in, Real YOLD, textio::RecordWriter &writer,
                          textio::RunEnd &run_end) {
  const double end_P = Wide(kFirstStart.In<Real>());
  const double next_P = SecondStartP<Real>();
  in.P[end] = end_P;
  in.P[next] = next_P;
  Running<Real> r{};
  r.YOLD = YOLD;
  double difference = Store<double>(in.U[end] - in.ENER);
  r.UE = Store<Real>(difference);
  if (difference < 0)
    StopAtEnd(message, writer, run_end);
  r.YLAST = Store<Real>((1 - in.H2K12 * Wide(r.UE)) * end_P);
  difference = Store<double>(in.U[next] - in.ENER);
  r.UE = Store<Real>(difference);
  r.YNEW = Store<Real>((1 - in.H2K12 * difference) * next_P);
  return r;
}

// Multiplies P(first..last) by SCALE, so that the branch is 1 at the matching point.
void ScaleBranch(std::size_t first, std::size_t last, double *P, double SCALE) {
  for (std::size_t I = first; I <= last; ++I)
    P[I] = Store<double>(P[I] * SCALE);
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
  const SweepInputs in{ENER, Wide(derived.H2K), Wide(derived.H2K12), grid.U.data(), grid.P.data()};

  // Inward branch, from the right end; the right end is tested first.
  Running<Real> r =
      StartBranch(N, N - 1, "E>V AT RIGHT END.INCREASE R2!", in, s.YOLD, writer, run_end);
  // The matching index is the first point inward at which the solution stops growing; when it
  // grows all the way, M is 0, the last point computed.
  std::int32_t found_M = 0;
  double previous_P = SecondStartP<Real>();
  for (std::size_t I = N - 1; I-- > 0;) {
    const double point_P = Step(I, previous_P, in, r);
    if (previous_P > point_P) {
      found_M = static_cast<std::int32_t>(I);
      break;
    }
    previous_P = point_P;
  }
  s.M = found_M;
  const auto M = static_cast<std::size_t>(found_M);
  s.SCALE = Store<double>(1 / in.P[M]);
  s.YIN = Store<Real>(Wide(r.YLAST) * s.SCALE);
  ScaleBranch(M, N, in.P, s.SCALE);

  // Outward branch, from the left end up to M.
  r = StartBranch(0, 1, "E>V AT LEFT END.DECREASE R1!", in, r.YOLD, writer, run_end);
  previous_P = SecondStartP<Real>();
  for (std::size_t I = 2; I <= M; ++I)
    previous_P = Step(I, previous_P, in, r);
  s.SCALE = Store<double>(1 / in.P[M]);
  s.UE = r.UE;
  s.YOLD = r.YOLD;
  s.YLAST = Store<Real>(Wide(r.YLAST) * s.SCALE);
  s.YNEW = Store<Real>(Wide(r.YNEW) * s.SCALE);
  ScaleBranch(0, M, in.P, s.SCALE);
}

template void Sweep(double, const potential::DerivedConstants<float> &, potential::Grid &,
                    SweepState<float> &, textio::RecordWriter &, textio::RunEnd &);
template void Sweep(double, const potential::DerivedConstants<double> &, potential::Grid &,
                    SweepState<double> &, textio::RecordWriter &, textio::RunEnd &);

} // namespace rovib::solver
