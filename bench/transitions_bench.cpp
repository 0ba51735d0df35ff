// CO's line list of v <= 20, J <= 100 (2121 levels; every allowed line with its A, intensity and
// the lifetimes): the levels with their wave functions and the lines, on 1, 2 and 4 threads, and
// the lines alone on levels computed once. Counters: lines, and seconds per line.
#include "levels/levels.h"
#include "levels/transitions.h"

#include <benchmark/benchmark.h>
#include <vector>

namespace {

using namespace rovib::levels;

const Morse kCO{88575.80407050287, 1.128323, 2.324762756737991};
constexpr double kCOMass = 6.856208638;

LevelRequest COLevels(int jobs) {
  LevelRequest request;
  request.J.clear();
  for (int J = 0; J <= 100; ++J)
    request.J.push_back(J);
  request.v = std::vector<int>(21);
  for (int v = 0; v <= 20; ++v)
    request.v->at(static_cast<std::size_t>(v)) = v;
  request.jobs = jobs;
  request.wavefunctions = true;
  return request;
}

TransitionRequest COLines(int jobs) {
  TransitionRequest request;
  request.dv_max = 10;
  request.jobs = jobs;
  return request;
}

const DipoleFunction &CODipole() {
  static const DipoleFunction dipole(DipolePolynomial{1.128323, {0.1098, 3.2, -0.5}});
  return dipole;
}

void Report(benchmark::State &state, const LineList &list) {
  using benchmark::Counter;
  state.counters["lines"] = static_cast<double>(list.lines.size());
  state.counters["per_line"] = Counter(static_cast<double>(list.computed),
                                       Counter::kIsIterationInvariantRate | Counter::kInvert);
}

// The whole task: levels with wave functions, then the lines. Argument: threads.
void COLineList(benchmark::State &state) {
  const int jobs = static_cast<int>(state.range(0));
  LineList list;
  for (auto _ : state) {
    const LevelTable table = ComputeLevels(kCO, kCOMass, COLevels(jobs));
    list = ComputeLineList(table, StateInfo{}, CODipole(), COLines(jobs));
    benchmark::DoNotOptimize(list.lines.data());
  }
  Report(state, list);
}
BENCHMARK(COLineList)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

// The lines alone, on levels computed once. Argument: threads.
void COLinesOnly(benchmark::State &state) {
  const int jobs = static_cast<int>(state.range(0));
  static const LevelTable table = ComputeLevels(kCO, kCOMass, COLevels(4));
  LineList list;
  for (auto _ : state) {
    list = ComputeLineList(table, StateInfo{}, CODipole(), COLines(jobs));
    benchmark::DoNotOptimize(list.lines.data());
  }
  Report(state, list);
}
BENCHMARK(COLinesOnly)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
