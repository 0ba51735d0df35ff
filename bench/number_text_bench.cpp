// Time per number text, single and double: over values spread widely (both signs, magnitudes
// from 1E-12 to 1E12, and some zeros), one value per iteration, and over the pairs of values of a
// run's potential and wave-function records, two per iteration. The items per second give the
// time per value.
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
    if (++at == values.size()) // no division on the loop's own chain
      at = 0;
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
    if (++at == values.size()) // no division on the loop's own chain
      at = 0;
  }
  state.SetItemsProcessed(state.iterations());
}

// The values of a run's two big files, in the order they are written: grid radii as singles (below
// 1 and above), and beside them a potential in cm-1 (fixed form) or a wave function (exponent
// form). Each value's text goes into a line of its own, as in the output block.
struct FileValues {
  std::vector<float> radii;
  std::vector<double> values;
};

FileValues GridValues(bool wavefunction) {
  FileValues grid;
  for (int i = 0; i <= 10000; ++i) {
    const float radius = 0.85f + static_cast<float>(i) * (0.65f / 10000);
    const double d = static_cast<double>(radius) - 1.128;
    const double morse = 1 - std::exp(-2.3 * d);
    grid.radii.push_back(radius);
    grid.values.push_back(wavefunction ? 0.37 * std::exp(-400 * d * d) : 90000 * morse * morse);
  }
  return grid;
}

void FileRecordTexts(benchmark::State &state, bool wavefunction) {
  const FileValues grid = GridValues(wavefunction);
  char lines[4][64];
  std::size_t at = 0;
  for (auto _ : state) {
    char *line = lines[at % 4];
    benchmark::DoNotOptimize(rovib::textio::FormatSingle(grid.radii[at], line));
    benchmark::DoNotOptimize(rovib::textio::FormatDouble(grid.values[at], line + 32));
    benchmark::ClobberMemory();
    if (++at == grid.radii.size())
      at = 0;
  }
  // Two values per iteration.
  state.SetItemsProcessed(2 * state.iterations());
}

void PotentialRecordTexts(benchmark::State &state) {
  FileRecordTexts(state, false);
}
void WavefunctionRecordTexts(benchmark::State &state) {
  FileRecordTexts(state, true);
}

BENCHMARK(SingleText)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(DoubleText)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(PotentialRecordTexts)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(WavefunctionRecordTexts)->Repetitions(9)->ReportAggregatesOnly(true);

} // namespace
