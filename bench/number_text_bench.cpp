// Time per number text, single and double, over values spread as the program's files spread
// them: both signs, magnitudes from 1E-12 to 1E12, and some zeros. One value per iteration, so
// the reported time is the time per value; run with --benchmark_repetitions for the median.
#include "textio/number_text.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <random>
#include <vector>

namespace {

std::vector<double> SpreadValues() {
  std::mt19937_64 random(12345);
  std::uniform_real_distribution<double> decades(-12.0, 12.0);
  std::vector<double> values(4096);
  for (std::size_t i = 0; i < values.size(); ++i) {
    const double magnitude = i % 64 == 0 ? 0.0 : std::pow(10.0, decades(random));
    values[i] = i % 2 == 0 ? magnitude : -magnitude;
  }
  return values;
}

void SingleText(benchmark::State &state) {
  std::vector<float> values;
  for (double value : SpreadValues())
    values.push_back(static_cast<float>(value));
  char text[rovib::textio::kNumberTextCapacity];
  std::size_t at = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(rovib::textio::FormatSingle(values[at], text));
    benchmark::ClobberMemory();
    at = (at + 1) % values.size();
  }
  state.SetItemsProcessed(state.iterations());
}

void DoubleText(benchmark::State &state) {
  const std::vector<double> values = SpreadValues();
  char text[rovib::textio::kNumberTextCapacity];
  std::size_t at = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(rovib::textio::FormatDouble(values[at], text));
    benchmark::ClobberMemory();
    at = (at + 1) % values.size();
  }
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(SingleText)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(DoubleText)->Repetitions(9)->ReportAggregatesOnly(true);

} // namespace
