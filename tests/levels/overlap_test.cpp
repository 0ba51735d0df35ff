// Overlaps and Franck-Condon factors against the closed-form Morse wave functions: on grids that
// differ (the interpolation alone), and for the levels the library computes of two Morse curves
// of CO (its X and A states), with the sum rule over the other state's bound levels.
#include "levels/overlap.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace rovib::levels {
namespace {

// A Morse curve from its spectroscopic constants (cm-1, angstrom, u).
struct MorseState {
  double we, wexe, re, mu;

  double Bc() const { return kRotationalFactor / mu; }
  Morse Curve() const { return {we * we / (4 * wexe), re, std::sqrt(wexe / Bc())}; }
  int LastBound() const { return static_cast<int>(std::ceil(we / (2 * wexe) - 0.5)) - 1; }
};

// CO X 1Sigma+ and A 1Pi (Huber and Herzberg).
const MorseState kX{2169.81358, 13.28831, 1.128323, 6.856208638};
const MorseState kA{1518.24, 19.40, 1.2353, 6.856208638};

// The closed-form J = 0 wave function of level v, psi ~ z^s exp(-z/2) L_v^(2s)(z) with
// z = 2 lambda exp(-beta (r - re)), s = lambda - v - 1/2, lambda = sqrt(De / Bc) / beta; not
// normalised.
double MorseWave(const MorseState &state, int v, double r) {
  const Morse m = state.Curve();
  const double lambda = std::sqrt(m.De / state.Bc()) / m.beta;
  const double z = 2 * lambda * std::exp(-m.beta * (r - m.re));
  const double s = lambda - v - 0.5, alpha = 2 * s;
  double previous = 1, laguerre = 1; // L_0, then L_k
  if (v > 0)
    laguerre = 1 + alpha - z;
  for (int k = 1; k < v; ++k) {
    const double next = ((2 * k + 1 + alpha - z) * laguerre - (k + alpha) * previous) / (k + 1);
    previous = laguerre;
    laguerre = next;
  }
  return std::exp(s * std::log(z) - z / 2) * laguerre;
}

// A level of `state` on a uniform grid, its wave function taken from the closed form and
// normalised by the grid's own sum.
Level ClosedFormLevel(const MorseState &state, int v, double r_min, double r_max, int intervals) {
  Level level;
  level.v = v;
  const double h = (r_max - r_min) / intervals;
  double norm = 0;
  for (int i = 0; i <= intervals; ++i) {
    level.r.push_back(r_min + h * i);
    level.psi.push_back(MorseWave(state, v, level.r.back()));
    norm += level.psi.back() * level.psi.back() * h;
  }
  for (double &value : level.psi)
    value /= std::sqrt(norm);
  return level;
}

// <X v''|f|A v'> of the closed forms by the sum over a fine common grid, on which both decay to
// far below 1e-12 at the ends.
double ReferenceOverlap(int v_lower, int v_upper, double (*f)(double) = nullptr) {
  const Level a = ClosedFormLevel(kX, v_lower, 0.7, 3.5, 200000);
  const Level b = ClosedFormLevel(kA, v_upper, 0.7, 3.5, 200000);
  double sum = 0;
  for (std::size_t i = 0; i < a.r.size(); ++i)
    sum += a.psi[i] * b.psi[i] * (f ? f(a.r[i]) : 1.0);
  return sum * (a.r[1] - a.r[0]);
}

double Dipole(double r) {
  return 0.1 + 0.5 * (r - 1.13) - 0.2 * (r - 1.13) * (r - 1.13);
}

TEST(Overlap, InterpolatesBetweenGridsOfOtherStepsAndRanges) {
  // Steps of 3.1e-3 and 3.7e-3 angstrom, about 20 points per local wavelength of v = 10, over
  // ranges that start and end apart: the ten-point interpolation is within a few 1e-11 there
  // (six points would leave 2e-8).
  struct Case {
    int v_lower, v_upper;
  };
  for (const Case c : {Case{0, 0}, Case{0, 3}, Case{2, 5}, Case{6, 10}}) {
    const Level a = ClosedFormLevel(kX, c.v_lower, 0.8, 2.2, 450);
    const Level b = ClosedFormLevel(kA, c.v_upper, 0.83, 2.6, 480);
    EXPECT_NEAR(ReferenceOverlap(c.v_lower, c.v_upper), Overlap(a, b), 1e-10)
        << c.v_lower << " " << c.v_upper;
    EXPECT_NEAR(Overlap(a, b), Overlap(b, a), 1e-15);
    EXPECT_NEAR(ReferenceOverlap(c.v_lower, c.v_upper, Dipole),
                Overlap(a, b, [](double r) { return Dipole(r); }), 1e-10);
  }
}

TEST(Overlap, LevelsWithoutWaveFunctionsOrWithTooFewPointsAreRefused) {
  const Level a = ClosedFormLevel(kX, 0, 0.8, 2.2, 1000);
  Level empty;
  EXPECT_THROW(Overlap(a, empty), LevelError);
  Level mismatched = a;
  mismatched.psi.pop_back();
  EXPECT_THROW(Overlap(mismatched, a), LevelError);
  EXPECT_THROW(Overlap(a, a, std::vector<double>(3, 1.0)), LevelError);
  // Grids that do not meet overlap nowhere.
  EXPECT_EQ(0.0, Overlap(a, ClosedFormLevel(kX, 0, 2.5, 3.0, 100)));
}

LevelTable Ladder(const MorseState &state, std::vector<int> v) {
  LevelRequest request;
  if (!v.empty())
    request.v = v;
  request.wavefunctions = true;
  return ComputeLevels(state.Curve(), state.mu, request);
}

TEST(FranckCondon, MorseCurvesOfCoAgainstTheClosedForms) {
  // The library's levels on their own grids: FCFs within 1e-8 of the closed forms' (the grids
  // meet the 1e-6 cm-1 energy tolerance, which leaves the wave functions about 1e-9 off).
  const LevelTable lower = Ladder(kX, {0, 1, 2, 3});
  const LevelTable upper = Ladder(kA, {0, 1, 2, 4, 8, 12});
  const FranckCondonTable table = FranckCondon(lower.levels, upper.levels);
  ASSERT_EQ(4u, table.rows);
  ASSERT_EQ(6u, table.columns);
  for (std::size_t i = 0; i < table.rows; ++i)
    for (std::size_t j = 0; j < table.columns; ++j) {
      const double reference = std::pow(ReferenceOverlap(lower.levels[i].v, upper.levels[j].v), 2);
      EXPECT_NEAR(reference, table.Factor(i, j), 1e-8)
          << "v''=" << lower.levels[i].v << " v'=" << upper.levels[j].v;
      // The table shares its interpolation between the levels of a grid: each entry is still
      // the pair's own overlap, to rounding.
      EXPECT_NEAR(Overlap(lower.levels[i], upper.levels[j]), table.overlap[i * table.columns + j],
                  1e-14)
          << "v''=" << lower.levels[i].v << " v'=" << upper.levels[j].v;
    }
}

TEST(FranckCondon, SumOverTheOtherStatesBoundLevelsApproachesOne) {
  // A's low levels lie where X's bound levels are complete (far below X's asymptote), so their
  // factors over X's bound levels sum to 1. X's low levels reach up A's inner wall to near A's
  // asymptote, and the continuum above takes a part that grows with v'' (1.1e-7, 3.6e-6 and
  // 5.4e-5 in a sine-basis calculation of A in a wide box): the sums fall short by that much.
  const LevelTable x = Ladder(kX, {});
  const LevelTable a = Ladder(kA, {});
  ASSERT_EQ(static_cast<std::size_t>(kX.LastBound() + 1), x.levels.size());
  ASSERT_EQ(static_cast<std::size_t>(kA.LastBound() + 1), a.levels.size());
  const auto sum_over = [](const std::vector<Level> &lower, const std::vector<Level> &upper) {
    const FranckCondonTable table = FranckCondon(lower, upper);
    std::vector<double> sums(table.rows, 0.0);
    for (std::size_t i = 0; i < table.rows; ++i)
      for (std::size_t j = 0; j < table.columns; ++j)
        sums[i] += table.Factor(i, j);
    return sums;
  };
  const std::vector<Level> a_low(a.levels.begin(), a.levels.begin() + 3);
  for (const double sum : sum_over(a_low, x.levels))
    EXPECT_NEAR(1.0, sum, 1e-9);
  const std::vector<Level> x_low(x.levels.begin(), x.levels.begin() + 3);
  const std::vector<double> short_of_one = {1.1e-7, 3.6e-6, 5.4e-5};
  const std::vector<double> sums = sum_over(x_low, a.levels);
  for (std::size_t i = 0; i < 3; ++i)
    EXPECT_NEAR(1 - short_of_one[i], sums[i], 0.05 * short_of_one[i]) << "v''=" << i;
  // A state's levels with themselves are orthonormal.
  const FranckCondonTable same = FranckCondon(a.levels, a.levels);
  for (std::size_t i = 0; i < same.rows; ++i)
    for (std::size_t j = 0; j < same.columns; ++j)
      EXPECT_NEAR(i == j ? 1.0 : 0.0, same.Factor(i, j), 1e-9) << i << " " << j;
}

} // namespace
} // namespace rovib::levels
