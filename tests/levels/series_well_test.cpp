// The well of every power series: the local minimum nearest its centre, bounded by the nearest
// barrier beyond it, with the levels against a sine-DVR calculation of the same series. A cubic
// series was once refused for a well found on its falling side.
#include "levels/levels.h"
#include "levels/potential_forms.h"
#include "levels/reference_levels.h"
#include "levels/sine_dvr.h"
#include "levels_cli/input.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace rovib::levels::testing {
namespace {

constexpr double kHartree = 219474.6313632; // cm-1
constexpr double kBohr = 0.529177210903;    // angstrom
constexpr double kMass = 6.856208638;       // u
constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

// The series as the test writes it: sum_k c[k] d^(k+1), d = r/bohr - re_bohr, in cm-1.
double SeriesAt(const Series &series, double r) {
  const double d = r / kBohr - series.re_bohr;
  double sum = 0, power = d;
  for (double c : series.coefficients) {
    sum += c * power;
    power *= d;
  }
  return sum * kHartree;
}

// The zeros of the series' slope within (from, to) angstrom, by a fine walk and bisection.
std::vector<double> Stationary(const Series &series, double from, double to) {
  auto slope = [&](double r) {
    const double d = r / kBohr - series.re_bohr;
    double sum = 0, power = 1;
    for (std::size_t k = 0; k < series.coefficients.size(); ++k) {
      sum += static_cast<double>(k + 1) * series.coefficients[k] * power;
      power *= d;
    }
    return sum;
  };
  std::vector<double> zeros;
  const double step = 1e-4;
  for (double r = from; r + step < to; r += step) {
    double a = r, b = r + step;
    if ((slope(a) < 0) == (slope(b) < 0))
      continue;
    for (int k = 0; k < 100; ++k) {
      const double middle = 0.5 * (a + b);
      ((slope(middle) < 0) == (slope(a) < 0) ? a : b) = middle;
    }
    zeros.push_back(0.5 * (a + b));
  }
  return zeros;
}

struct SeriesCase {
  const char *name;
  Series series;
  double mass;
  double well;     // the expected bottom of the well, angstrom
  double barrier;  // the expected outer barrier's top, angstrom, or kNone
  int levels;      // how many levels to compare with the sine-DVR
  double harmonic; // omega (cm-1) when the series is a pure quadratic, else 0
};

std::vector<SeriesCase> Cases() {
  const Series cubic{2.1322217790466653, {0.0, 0.6107875076548129, -0.7513976637772464}};
  const double re_cubic = cubic.re_bohr * kBohr;
  const Series quadratic{2.1322, {0.0, 0.3}};
  const double k = 0.3 * kHartree / (kBohr * kBohr); // cm-1/angstrom^2
  const Series linear{2.1322, {0.02, 0.5, -0.3}};
  const Series quartic_barriers{2.1322, {0.0, 0.5, 0.0, -0.3}};
  const double quartic_top = 2.1322 * kBohr + std::sqrt(0.5 / 0.6) * kBohr;
  const std::vector<double> linear_points = Stationary(linear, 0.6, 2.5);
  return {
      {"quadratic", quadratic, kMass, 2.1322 * kBohr, kNone, 6,
       2 * std::sqrt(k * kRotational / kMass)},
      {"cubic", cubic, kMass, re_cubic, 1.4150908385864427, 4, 0},
      {"quartic without a barrier", Series{2.1322, {0.0, 0.5, -0.8, 0.7}}, kMass, 2.1322 * kBohr,
       kNone, 6, 0},
      {"quartic with barriers", quartic_barriers, kMass, 2.1322 * kBohr, quartic_top, 5, 0},
      // A linear term moves the well off the centre, towards the smaller r.
      {"cubic with a linear term", linear, kMass, linear_points.at(0), linear_points.at(1), 4, 0},
  };
}

void ExpectLevelsOf(const SeriesCase &c) {
  SCOPED_TRACE(c.name);
  const Curve curve(c.series);
  EXPECT_NEAR(c.well, curve.RWell(), 2e-5);
  if (std::isnan(c.barrier)) {
    EXPECT_GT(curve.ROuterLimit(), c.well + 10);
  } else {
    EXPECT_NEAR(c.barrier, curve.ROuterLimit(), 2e-7);
    EXPECT_NEAR(SeriesAt(c.series, c.barrier), curve.Asymptote(), 1e-6);
  }
  LevelRequest request;
  request.v = std::vector<int>();
  for (int v = 0; v < c.levels; ++v)
    request.v->push_back(v);
  const LevelTable table = ComputeLevels(c.series, c.mass, request);
  ASSERT_EQ(static_cast<std::size_t>(c.levels), table.levels.size());
  const double Bc = kRotational / c.mass;
  const std::vector<double> reference =
      SineDvrLevels([&](double r) { return SeriesAt(c.series, r); }, Bc, table.grid.r_min,
                    table.grid.r_max, 400, c.levels);
  for (int v = 0; v < c.levels; ++v) {
    const double E = table.levels[static_cast<std::size_t>(v)].E;
    // 1e-6 cm-1: what the Morse levels meet at the default tolerance.
    EXPECT_NEAR(reference[static_cast<std::size_t>(v)], E, 1e-6) << "v = " << v;
    if (c.harmonic > 0) {
      EXPECT_NEAR(c.harmonic * (v + 0.5), E, 1e-6) << "v = " << v;
    }
  }
}

TEST(LevelsSeriesWell, EachSeriesWellIsTheMinimumNearestItsCentreAndItsLevelsAreTheDvrs) {
  for (const SeriesCase &c : Cases())
    ExpectLevelsOf(c);
}

TEST(LevelsSeriesWell, TheShippedSeriesLevelsAreTheDvrs) {
  const levels_cli::Input input =
      levels_cli::ReadInput(std::string(ROVIB_SOURCE_DIR) + "/examples/levels/hcl_series.toml");
  const Series &series = std::get<Series>(input.potential);
  const Curve curve(series);
  const std::vector<double> stationary = Stationary(series, 0.9, 1.6);
  ASSERT_FALSE(stationary.empty());
  EXPECT_NEAR(stationary.front(), curve.RWell(), 2e-5);
  LevelRequest request;
  request.v = std::vector<int>{0, 1, 2, 3, 4, 5};
  const LevelTable table = ComputeLevels(series, input.reduced_mass, request);
  ASSERT_EQ(6u, table.levels.size());
  const std::vector<double> reference =
      SineDvrLevels([&](double r) { return SeriesAt(series, r); }, kRotational / input.reduced_mass,
                    table.grid.r_min, table.grid.r_max, 400, 6);
  for (std::size_t v = 0; v < 6; ++v)
    EXPECT_NEAR(reference[v], table.levels[v].E, 1e-6) << "v = " << v;
}

// The reproducer: a grid that ends before the falling side no longer finds a barrier beyond it,
// and every level below the barrier is there.
TEST(LevelsSeriesWell, TheCubicOnAGivenGridNamesItsOwnBarrier) {
  const Series cubic{2.1322217790466653, {0.0, 0.6107875076548129, -0.7513976637772464}};
  LevelRequest request;
  request.grid = GridSpec{0.8, 1.5, 7000};
  request.v = std::vector<int>{0, 1, 2};
  const LevelTable table = ComputeLevels(cubic, kMass, request);
  ASSERT_EQ(3u, table.levels.size());
  const double expected[] = {1075.454, 3191.700, 5247.704};
  for (std::size_t v = 0; v < 3; ++v)
    EXPECT_NEAR(expected[v], table.levels[v].E, 1e-3);
  EXPECT_NEAR(13122.3408, table.asymptote, 1e-3);
  bool named = false;
  for (const std::string &note : table.notes)
    named = named || note.find("its barrier at 1.41509") != std::string::npos;
  EXPECT_TRUE(named);
}

} // namespace
} // namespace rovib::levels::testing
