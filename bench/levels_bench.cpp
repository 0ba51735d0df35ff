// The level library: CO's Morse levels v = 0..n-1 at J = 0 and the default accuracy (grid chosen,
// 1e-8 cm-1 tolerance) on one or more threads, the same on a given grid (no grid choice), and a
// J ladder that spreads over threads (counters: seconds per level and per search sweep); and one
// level's inner loops, in seconds per grid point.
#include "levels/level_search.h"
#include "levels/levels.h"
#include "levels/potential_forms.h"
#include "levels/rotational_constants.h"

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

// The inner loops of one level, v = 20 of CO on 200,000 intervals from 0.7 to 2.2 angstrom: the
// matched sweep at the level's energy and its Bv, Dv and Hv. Counter: seconds per point of the
// level's region.
struct InnerLoops {
  rovib::levels::RadialProblem problem;
  rovib::levels::FoundLevel level;
};

const InnerLoops &COLevelTwenty() {
  static const InnerLoops loops = [] {
    using namespace rovib::levels;
    constexpr double kRMin = 0.7, kRMax = 2.2;
    constexpr int kIntervals = 200000;
    const double h = (kRMax - kRMin) / kIntervals;
    const Curve curve(PotentialForm(kCO), kCOMass);
    InnerLoops made;
    made.problem =
        MakeProblem(curve.Sample(kRMin, h, kIntervals), kRMin, h, kRotationalFactor / kCOMass, 0.0);
    made.level =
        FindLevels(made.problem, kCO.De, std::vector<int>{20}, SearchSettings{}).levels.front();
    return made;
  }();
  return loops;
}

void PerPoint(benchmark::State &state, const rovib::levels::Region &region) {
  state.counters["per_point"] = benchmark::Counter(static_cast<double>(region.hi - region.lo + 1),
                                                   benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
}

void MatchedSweepOfALevel(benchmark::State &state) {
  const InnerLoops &loops = COLevelTwenty();
  std::vector<double> psi;
  for (auto _ : state) {
    const auto result =
        rovib::levels::MatchedSweep(loops.problem, loops.level.Esweep, loops.level.region, psi);
    benchmark::DoNotOptimize(result);
  }
  PerPoint(state, loops.level.region);
}
BENCHMARK(MatchedSweepOfALevel)->Unit(benchmark::kMicrosecond);

void RotationalConstantsOfALevel(benchmark::State &state) {
  const InnerLoops &loops = COLevelTwenty();
  std::vector<double> psi1;
  for (auto _ : state) {
    const auto constants =
        rovib::levels::ComputeRotationalConstants(loops.problem, loops.level, psi1);
    benchmark::DoNotOptimize(constants);
  }
  PerPoint(state, loops.level.region);
}
BENCHMARK(RotationalConstantsOfALevel)->Unit(benchmark::kMicrosecond);

} // namespace
