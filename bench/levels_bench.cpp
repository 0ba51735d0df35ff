// The level library: CO's Morse levels v = 0..n-1 at J = 0 and the default accuracy (grid chosen,
// 1e-8 cm-1 tolerance) on one or more threads, the same on a given grid (no grid choice), and a
// J ladder that spreads over threads. Counters: seconds per level and per search sweep.
#include "levels/levels.h"

#include <benchmark/benchmark.h>
#include <vector>

namespace {

using rovib::levels::ComputeLevels;
using rovib::levels::GridSpec;
using rovib::levels::LevelRequest;
using rovib::levels::LevelTable;
using rovib::levels::Morse;

const Morse kCO{88575.80407050287, 1.128323, 2.324762756737991};
constexpr double kCOMass = 6.856208638;

std::vector<int> FirstLevels(int count) {
  std::vector<int> v(static_cast<std::size_t>(count));
  for (int k = 0; k < count; ++k)
    v[static_cast<std::size_t>(k)] = k;
  return v;
}

void Report(benchmark::State &state, const LevelTable &table) {
  using benchmark::Counter;
  state.counters["per_level"] = Counter(static_cast<double>(table.levels.size()),
                                        Counter::kIsIterationInvariantRate | Counter::kInvert);
  state.counters["per_sweep"] = Counter(static_cast<double>(table.sweeps),
                                        Counter::kIsIterationInvariantRate | Counter::kInvert);
  state.counters["sweeps"] = table.sweeps;
  state.counters["intervals"] = table.grid.intervals;
}

// Times ComputeLevels on `request` and reports the last table.
void Measure(benchmark::State &state, const LevelRequest &request) {
  LevelTable table;
  for (auto _ : state) {
    table = ComputeLevels(kCO, kCOMass, request);
    benchmark::DoNotOptimize(table.levels.data());
  }
  Report(state, table);
}

// Arguments: the number of levels (0: all bound levels) and the threads.
void COLevels(benchmark::State &state) {
  LevelRequest request;
  if (state.range(0) > 0)
    request.v = FirstLevels(static_cast<int>(state.range(0)));
  request.jobs = static_cast<int>(state.range(1));
  Measure(state, request);
}
BENCHMARK(COLevels)
    ->ArgsProduct({{1, 5, 10, 21, 41}, {1}})
    ->ArgsProduct({{21}, {2, 4, 8}})
    ->ArgsProduct({{0}, {1, 4}})
    ->Unit(benchmark::kMillisecond);

// v = 0..20 on the grid the default settings choose for them: the search alone.
void COLevelsOnGivenGrid(benchmark::State &state) {
  LevelRequest request;
  request.v = FirstLevels(21);
  request.jobs = static_cast<int>(state.range(0));
  request.grid = ComputeLevels(kCO, kCOMass, request).grid;
  Measure(state, request);
}
BENCHMARK(COLevelsOnGivenGrid)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

// v = 0..5 of J = 0..40: one search per J, so threads share the work.
void COLadderOfJ(benchmark::State &state) {
  LevelRequest request;
  request.v = FirstLevels(6);
  request.J.clear();
  for (int J = 0; J <= 40; ++J)
    request.J.push_back(J);
  request.jobs = static_cast<int>(state.range(0));
  Measure(state, request);
}
BENCHMARK(COLadderOfJ)->Arg(1)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
