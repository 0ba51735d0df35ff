#include "solver/sweep.h"

#include "textio/float_env.h"
#include "textio/stop.h"

#include <string_view>

namespace rovib::solver {

using textio::Stored;
using textio::ToSingle;
using textio::Wide;

namespace {

// The start values of both branches enter with their single-precision values.
constexpr float kFirstStart = 1.0E-14f;
constexpr float kSecondStart = 2.0E-14f;

[[noreturn]] void StopAtEnd(std::string_view message, textio::RecordWriter &writer,
                            textio::RunEnd &run_end) {
  writer.BeginRecord(textio::Channel::StandardOutput);
  writer.PutText(message);
  writer.EndRecord();
  textio::StopRun(writer, run_end);
}

// One Numerov step onto point I from its neighbour `previous` (I+1 inward, I-1 outward).
void Step(std::size_t I, std::size_t previous, double ENER, const driver::DerivedConstants &derived,
          potential::Grid &grid, SweepState &s) {
  s.YOLD = s.YLAST;
  s.YLAST = s.YNEW;
  s.YNEW = ToSingle(Wide(derived.H2K) * Wide(s.UE) * grid.P[previous] +
                    (2 * Wide(s.YLAST) - Wide(s.YOLD)));
  const double difference = Stored(grid.U[I] - ENER);
  s.UE = ToSingle(difference);
  grid.P[I] = Stored(Wide(s.YNEW) / (1 - Wide(derived.H2K12) * difference));
}

} // namespace

void Sweep(double ENER, const driver::DerivedConstants &derived, potential::Grid &grid,
           SweepState &s, textio::RecordWriter &writer, textio::RunEnd &run_end) {
  const auto N = static_cast<std::size_t>(grid.N);
  std::vector<double> &P = grid.P;
  const std::vector<double> &U = grid.U;
  const double H2K12 = Wide(derived.H2K12);

  // Inward branch, from the right end.
  P[N] = Wide(kFirstStart);
  P[N - 1] = Wide(kSecondStart);
  double difference = Stored(U[N] - ENER);
  s.UE = ToSingle(difference);
  if (difference < 0)
    StopAtEnd("E>V AT RIGHT END.INCREASE R2!", writer, run_end);
  s.YLAST = ToSingle((1 - H2K12 * Wide(s.UE)) * P[N]);
  difference = Stored(U[N - 1] - ENER);
  s.UE = ToSingle(difference);
  s.YNEW = ToSingle((1 - H2K12 * difference) * P[N - 1]);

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
  s.SCALE = Stored(1 / P[M]);
  s.YIN = ToSingle(Wide(s.YLAST) * s.SCALE);
  for (std::size_t I = M; I <= N; ++I)
    P[I] = Stored(P[I] * s.SCALE);

  // Outward branch, from the left end up to M.
  P[0] = Wide(kFirstStart);
  P[1] = Wide(kSecondStart);
  difference = Stored(U[0] - ENER);
  s.UE = ToSingle(difference);
  if (difference < 0)
    StopAtEnd("E>V AT LEFT END.DECREASE R1!", writer, run_end);
  s.YLAST = ToSingle((1 - H2K12 * Wide(s.UE)) * P[0]);
  difference = Stored(U[1] - ENER);
  s.UE = ToSingle(difference);
  s.YNEW = ToSingle((1 - H2K12 * difference) * P[1]);
  for (std::size_t I = 2; I <= M; ++I)
    Step(I, I - 1, ENER, derived, grid, s);
  s.SCALE = Stored(1 / P[M]);
  s.YLAST = ToSingle(Wide(s.YLAST) * s.SCALE);
  s.YNEW = ToSingle(Wide(s.YNEW) * s.SCALE);
  for (std::size_t I = 0; I <= M; ++I)
    P[I] = Stored(P[I] * s.SCALE);
}

} // namespace rovib::solver
