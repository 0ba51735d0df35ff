// One Numerov sweep over a harmonic well of 10000 intervals, with the working quantities in
// single and in double precision: the cost of --double where it is all arithmetic.
#include "potential/grid.h"
#include "potential/parameters.h"
#include "solver/sweep.h"
#include "support/test_support.h"
#include "textio/record_writer.h"

#include <benchmark/benchmark.h>

namespace {

template <typename Real> void Sweep(benchmark::State &state) {
  // U = 250000 FK d^2 about 2 Angstrom on [0.6, 3.4]: a quantum of 1000 cm-1, ENER near v = 0.
  const int N = 10000;
  rovib::potential::RunParameters params;
  params.R1 = 0.6;
  params.R2 = 3.4;
  params.SN = N;
  params.RM = 1.0;
  rovib::potential::DerivedConstants<Real> derived;
  rovib::potential::DeriveConstants(params, derived);
  rovib::potential::Grid grid;
  grid.N = N;
  grid.U.resize(N + 1);
  grid.P.resize(N + 1);
  for (int I = 0; I <= N; ++I) {
    const double d = params.R1 + I * (params.R2 - params.R1) / N - 2.0;
    grid.U[static_cast<std::size_t>(I)] = 250000.0 * derived.FK * d * d;
  }
  // A sweep of this well neither reports nor stops; if one did, the benchmark ends there.
  rovib::testing::RecordingRunEnd run_end;
  rovib::textio::RecordWriter writer(run_end);
  rovib::solver::SweepState<Real> sweep;
  for (auto _ : state) {
    rovib::solver::Sweep(510.0, derived, grid, sweep, writer, run_end);
    benchmark::DoNotOptimize(grid.P.data());
  }
}

BENCHMARK(Sweep<float>)->Unit(benchmark::kMicrosecond);
BENCHMARK(Sweep<double>)->Unit(benchmark::kMicrosecond);

} // namespace
