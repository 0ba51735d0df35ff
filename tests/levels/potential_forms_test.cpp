// The potential forms beyond Morse: a Morse curve given point by point, the shipped examples'
// power series, and the data each form refuses.
#include "levels/levels.h"
#include "levels/reference_levels.h"
#include "levels/refusal.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <gtest/gtest.h>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace rovib::levels::testing {
namespace {

const Morse kCO{kCOMorseDe, kCOMorseRe, kCOMorseBeta};

double MorseValue(const Morse &morse, double r) {
  const double e = 1 - std::exp(-morse.beta * (r - morse.re));
  return morse.De * e * e;
}

// A small table with a well at its second point.
Points FourPoints() {
  Points points;
  points.r = {1.0, 1.1, 1.2, 1.3};
  points.V = {5.0, 0.0, 3.0, 6.0};
  return points;
}

// CO's Morse curve every 0.005 angstrom from `first` to 8 angstrom.
Points COMorseTable(double first) {
  Points points;
  for (int i = 0; first + 0.005 * i < 8.0 + 1e-9; ++i) {
    const double r = first + 0.005 * i;
    points.r.push_back(r);
    points.V.push_back(MorseValue(kCO, r));
  }
  return points;
}

TEST(LevelsPotentialForms, PointsOfTheCOMorseCurveEvery5MilliangstromGiveItsLevels) {
  const Points points = COMorseTable(0.75);
  LevelRequest request;
  std::vector<int> v(41);
  for (int k = 0; k <= 40; ++k)
    v[static_cast<std::size_t>(k)] = k;
  request.v = v;
  request.jobs = 4;
  const LevelTable table = ComputeLevels(points, kCOMass, request);
  ASSERT_EQ(41u, table.levels.size());
  // The spline's own error on 0.005 angstrom steps (fourth order in the step) moves these levels
  // by 1.6e-5 to 3.1e-5 cm-1; 1e-4 cm-1 is the accuracy asked of such a table.
  for (const Level &level : table.levels) {
    EXPECT_NEAR(MorseLevel(kCO.De, kCO.beta, kCOMass, level.v), level.E, 1e-4) << "v = " << level.v;
    // That error is above the tolerance, and said: no other warning.
    EXPECT_EQ(std::vector<std::string>{"interpolation"}, level.warnings) << "v = " << level.v;
  }
  EXPECT_DOUBLE_EQ(points.V.back(), table.asymptote);
}

// A table that starts inside the well leaves the levels to the curve's extension below it, off
// by cm-1 to thousands of cm-1: every level reaching there is warned of.
TEST(LevelsPotentialForms, LevelsReachingBeyondATablesPointsAreWarnedOf) {
  Points points = COMorseTable(1.05);
  points.asymptote = kCO.De;
  LevelRequest request;
  request.v = std::vector<int>{0, 1, 10};
  const LevelTable table = ComputeLevels(points, kCOMass, request);
  ASSERT_EQ(3u, table.levels.size());
  for (const Level &level : table.levels)
    EXPECT_NE(std::find(level.warnings.begin(), level.warnings.end(), "extrapolated"),
              level.warnings.end())
        << "v = " << level.v;
}

TEST(LevelsPotentialForms, ATableIsExtendedByAnExponentialWallAndTowardsItsAsymptote) {
  Points points = FourPoints();
  points.asymptote = 10.0;
  const std::vector<double> r = {0.8, 0.9, 0.99, 1.0, 1.1, 1.2, 1.3, 1.31, 1.5, 3.0, 30.0};
  const std::vector<double> V = EvaluatePotential(points, r);
  // Through the points themselves.
  EXPECT_NEAR(5.0, V[3], 1e-12);
  EXPECT_NEAR(0.0, V[4], 1e-12);
  EXPECT_NEAR(6.0, V[6], 1e-12);
  // Inside: rising from the first point, steeper and steeper.
  EXPECT_GT(V[2], V[3]);
  EXPECT_GT(V[0] - V[1], V[1] - V[2]);
  // Outside: rising from the last point towards the asymptote, never beyond it.
  EXPECT_GT(V[7], V[6]);
  EXPECT_GT(V[8], V[7]);
  EXPECT_LT(V[9], 10.0);
  EXPECT_NEAR(10.0, V[10], 1e-9);
}

// The potential of a shipped example: its 14 coefficients C2..C15 (hartree, bohr), Re (bohr) and
// reduced mass, read from the input's fixed lines.
struct ExampleSeries {
  Series series;
  double mass = 0;
};

ExampleSeries ReadExample(const std::string &name) {
  std::ifstream in(std::string(ROVIB_SOURCE_DIR) + "/examples/" + name + ".in");
  std::vector<double> first_numbers;
  std::string line;
  while (std::getline(in, line) && first_numbers.size() < 20) {
    std::istringstream words(line);
    double value = 0;
    if (words >> value)
      first_numbers.push_back(value);
  }
  ExampleSeries example;
  if (first_numbers.size() < 20)
    return example;
  example.mass = first_numbers[3];
  example.series.re_bohr = first_numbers[4];
  example.series.coefficients.assign(first_numbers.begin() + 6, first_numbers.begin() + 20);
  return example;
}

class LevelsExampleSeries : public ::testing::TestWithParam<const char *> {};

TEST_P(LevelsExampleSeries, GiveTheLevelsOfTheSeries) {
  const ExampleSeries example = ReadExample(GetParam());
  ASSERT_EQ(14u, example.series.coefficients.size());
  LevelRequest request;
  request.v = std::vector<int>{0, 1, 2, 3};
  const LevelTable table = ComputeLevels(example.series, example.mass, request);
  ASSERT_EQ(4u, table.levels.size());
  const Series &series = example.series;
  auto V = [&](double r) {
    const double d = r / kBohrInAngstrom - series.re_bohr;
    double sum = 0, power = d;
    for (double c : series.coefficients) {
      sum += c * power;
      power *= d;
    }
    return sum * kHartreeInWavenumbers;
  };
  const double Bc = kRotational / example.mass;
  const double width = table.grid.r_max - table.grid.r_min;
  for (const Level &level : table.levels) {
    // Finite differences on the same box with k h = 0.02 at the bottom of the well, extrapolated
    // to O(h^6): good to about 3e-7 cm-1 (rounding in the large diagonal limits it); the levels
    // must match within the default 1e-6 cm-1.
    const double k = std::sqrt((level.E - V(series.re_bohr * kBohrInAngstrom)) / Bc);
    const int n = static_cast<int>(std::ceil(width * k / 0.02));
    const double reference =
        ExtrapolatedLevel(V, Bc, table.grid.r_min, table.grid.r_max, n, level.v);
    EXPECT_NEAR(reference, level.E, 1e-6) << GetParam() << " v = " << level.v;
  }
}

INSTANTIATE_TEST_SUITE_P(Levels, LevelsExampleSeries,
                         ::testing::Values("co_v0_j0", "h2_v0_j0", "h35cl_v0_j0", "hcl_v0_j0",
                                           "i2_v0_j0", "n2_v0_j0"),
                         [](const ::testing::TestParamInfo<const char *> &example) {
                           return std::string(example.param);
                         });

TEST(LevelsPotentialForms, AllLevelsOfASeriesLieBelowWhereItTurnsAwayFromItsCurve) {
  // CO's series is the Morse curve's Taylor expansion to (r - Re)^14: past the inflection it
  // bends over like the curve, then rises without bound. "All" stops at that turn, about 0.81 De
  // of the Morse curve, not at an arbitrary grid end.
  const ExampleSeries example = ReadExample("co_v0_j0");
  LevelRequest request;
  request.jobs = 4;
  const LevelTable table = ComputeLevels(example.series, example.mass, request);
  EXPECT_GT(table.asymptote, 0.75 * kCOMorseDe);
  EXPECT_LT(table.asymptote, 0.85 * kCOMorseDe);
  ASSERT_FALSE(table.levels.empty());
  for (std::size_t k = 0; k < table.levels.size(); ++k) {
    EXPECT_EQ(static_cast<int>(k), table.levels[k].v);
    EXPECT_LT(table.levels[k].E, table.asymptote);
  }
  // The low levels are those of the Morse curve it came from, to the series' own error.
  EXPECT_NEAR(MorseLevel(kCOMorseDe, kCOMorseBeta, kCOMass, 0), table.levels[0].E, 1e-3);
}

struct BadPotential {
  const char *what;
  PotentialForm potential;
  const char *message;         // a part of the one-line message
  bool caught_by_check = true; // by CheckPotential, before any level is sought
};

std::vector<BadPotential> BadPotentials() {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  Points unsorted = FourPoints();
  unsorted.r[2] = 1.05;
  Points repeated = FourPoints();
  repeated.r[2] = 1.1;
  Points with_nan = FourPoints();
  with_nan.V[1] = nan;
  Points three = FourPoints();
  three.r.pop_back();
  three.V.pop_back();
  Points uneven = FourPoints();
  uneven.V.pop_back();
  Points negative = FourPoints();
  negative.r[0] = -1;
  Points repulsive = FourPoints();
  repulsive.V = {9.0, 4.0, 2.0, 1.0};
  return {
      {"Morse De = 0", Morse{0, 1.1, 2}, "De, re and beta must be positive"},
      {"Morse beta NaN", Morse{1000, 1.1, nan}, "De, re and beta must be positive"},
      {"series Re < 0", Series{-1, {0, 0.5}}, "re_bohr must be positive"},
      {"series without terms", Series{2, {}}, "no coefficients"},
      {"series with a NaN", Series{2, {0, nan}}, "not a finite number"},
      {"points unsorted", unsorted, "r must increase strictly (point 3)"},
      {"points repeated", repeated, "r must increase strictly (point 3)"},
      {"points with a NaN", with_nan, "point 2 is not a pair of finite numbers"},
      {"three points", three, "at least 4 points"},
      {"points uneven", uneven, "4 r values but 3 energies"},
      {"points at r < 0", negative, "r must be positive (point 1)"},
      {"points without a well", repulsive, "no well below its asymptote", false},
  };
}

TEST(LevelsPotentialForms, BadDataIsRefusedWithAOneLineMessage) {
  for (const BadPotential &bad : BadPotentials()) {
    ExpectRefusal(bad.what, bad.potential, 1.0, LevelRequest{}, bad.message);
    // The check the Python module makes when a potential is built: the same message.
    try {
      CheckPotential(bad.potential);
      EXPECT_FALSE(bad.caught_by_check) << bad.what << ": passed the check";
    } catch (const LevelError &error) {
      EXPECT_TRUE(bad.caught_by_check) << bad.what;
      EXPECT_NE(std::string::npos, std::string(error.what()).find(bad.message)) << bad.what;
    }
  }
}

} // namespace
} // namespace rovib::levels::testing
