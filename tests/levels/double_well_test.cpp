// Double wells, symmetric and not, given point by point: every level under its true node count,
// against finite-difference references computed here (the symmetric one by parity on half the
// well, so that even its tunnelling splittings are resolved; the asymmetric one on the whole).
#include "levels/levels.h"
#include "levels/reference_levels.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <unordered_map>
#include <vector>

namespace rovib::levels::testing {
namespace {

constexpr double kMass = 6.856208638; // u
constexpr double kCentre = 1.5;       // angstrom

double Bc() {
  return kRotationalFactor / kMass;
}

// 2e6 x^4 - 5e5 x^2 + 31250 + tilt x, x = r - 1.5 angstrom: two wells 0.354 angstrom either side
// of a barrier of 31250 cm-1, on 141 points 0.01 angstrom apart.
Points DoubleWell(double tilt) {
  Points points;
  for (int i = 0; i <= 140; ++i) {
    const double r = 0.8 + 0.01 * i, x = r - kCentre;
    points.r.push_back(r);
    points.V.push_back(2e6 * std::pow(x, 4) - 5e5 * x * x + 31250 + tilt * x);
  }
  return points;
}

// The level v of the finite-difference reference on [a, b] (the curve as the level search sees
// it), on n, 2n and 4n intervals extrapolated twice in h^2; the curve is evaluated once on all
// three grids' points, as ExtrapolatedLevel places them.
double Reference(const Points &points, double a, double b, int n, int v) {
  std::vector<double> r;
  for (int intervals : {n, 2 * n, 4 * n}) {
    const double h = (b - a) / intervals;
    for (int i = 1; i < intervals; ++i)
      r.push_back(a + i * h);
  }
  const std::vector<double> V = EvaluatePotential(points, r);
  std::unordered_map<double, double> at;
  for (std::size_t i = 0; i < r.size(); ++i)
    at.emplace(r[i], V[i]);
  return ExtrapolatedLevel([&](double x) { return at.at(x); }, Bc(), a, b, n, v);
}

// The level of parity `even` nearest E0 (within 1000 cm-1) of the symmetric well: Numerov from
// psi = 0 at 2.2 angstrom inward to the centre, where an even level has psi(c - h) = psi(c + h)
// and an odd one psi(c) = 0, by bisection on that condition's sign; on n and 2n intervals,
// extrapolated in h^4. Inward, every step into the barrier grows the solution, so nothing of
// the condition is lost to rounding, however small the pair's splitting.
double ParityLevel(const Points &points, double E0, bool even, int n) {
  double e[2];
  for (int m = 0; m < 2; ++m) {
    const int intervals = n << m;
    const double h = (2.2 - kCentre) / intervals;
    std::vector<double> r(static_cast<std::size_t>(intervals + 1));
    for (int i = 0; i <= intervals; ++i)
      r[static_cast<std::size_t>(i)] = kCentre + i * h;
    const std::vector<double> V = EvaluatePotential(points, r);
    auto condition = [&](double E) {
      auto g = [&](int i) {
        return h * h * (V[static_cast<std::size_t>(std::abs(i))] - E) / (12 * Bc());
      };
      double next = 0, here = 1e-30; // psi at i + 1 and i
      for (int i = intervals - 1; i > 0; --i) {
        const double previous =
            (2 * (1 + 5 * g(i)) * here - (1 - g(i + 1)) * next) / (1 - g(i - 1));
        next = here;
        here = previous;
      }
      // here = psi(0), next = psi(h): psi(-h) from the equation at 0 with V(-h) = V(h).
      if (!even)
        return here;
      const double before = (2 * (1 + 5 * g(0)) * here - (1 - g(1)) * next) / (1 - g(1));
      return before - next;
    };
    double low = E0 - 1000, high = E0 + 1000;
    const bool rising = condition(high) > 0;
    for (int step = 0; step < 200; ++step) {
      const double middle = 0.5 * (low + high);
      if (!(middle > low && middle < high))
        break;
      ((condition(middle) > 0) == rising ? high : low) = middle;
    }
    e[m] = 0.5 * (low + high);
  }
  return e[1] + (e[1] - e[0]) / 15;
}

bool Degenerate(const Level &level) {
  return std::find(level.warnings.begin(), level.warnings.end(), "degenerate") !=
         level.warnings.end();
}

LevelTable Levels(const Points &points, std::vector<int> v) {
  LevelRequest request;
  request.v = std::move(v);
  return ComputeLevels(points, kMass, request);
}

TEST(DoubleWell, SymmetricPairsAreBothFoundUnderTheirTrueNodeCounts) {
  const Points points = DoubleWell(0);
  std::vector<int> wanted;
  for (int v = 0; v <= 13; ++v)
    wanted.push_back(v);
  const LevelTable table = Levels(points, wanted);
  ASSERT_EQ(wanted.size(), table.levels.size());
  ASSERT_TRUE(table.missing.empty());
  // Level 2n is the n-th even level of the half well, 2n + 1 the n-th odd one.
  std::vector<double> reference;
  for (int v = 0; v <= 13; ++v)
    reference.push_back(
        ParityLevel(points, table.levels[static_cast<std::size_t>(v)].E, v % 2 == 0, 20000));
  for (int v = 0; v <= 13; ++v) {
    const Level &level = table.levels[static_cast<std::size_t>(v)];
    SCOPED_TRACE("v = " + std::to_string(v));
    EXPECT_EQ(v, level.v);
    EXPECT_NEAR(reference[static_cast<std::size_t>(v)], level.E, 1e-6);
  }
  for (int v = 0; v <= 12; v += 2) {
    const Level &even = table.levels[static_cast<std::size_t>(v)];
    const Level &odd = table.levels[static_cast<std::size_t>(v + 1)];
    const double split =
        reference[static_cast<std::size_t>(v + 1)] - reference[static_cast<std::size_t>(v)];
    SCOPED_TRACE("pair " + std::to_string(v) + ", split " + std::to_string(split));
    EXPECT_EQ(Degenerate(even), Degenerate(odd));
    if (Degenerate(even)) {
      // Closer than the node count resolves on this grid (about 2e-8 cm-1): one energy for both.
      EXPECT_LT(split, 1e-7);
      EXPECT_EQ(even.E, odd.E);
    } else {
      EXPECT_NEAR(split, odd.E - even.E, 0.05 * split + 3e-8);
    }
  }
  // The pairs 10/11 (split 1.4e-7 cm-1) and 12/13 (1.1e-5) are told apart; 0/1 cannot be.
  EXPECT_FALSE(Degenerate(table.levels[10]));
  EXPECT_FALSE(Degenerate(table.levels[12]));
  EXPECT_TRUE(Degenerate(table.levels[0]));
}

TEST(DoubleWell, ALevelOfAPairAskedForAloneKeepsItsV) {
  const Points points = DoubleWell(0);
  for (const std::vector<int> &wanted : std::vector<std::vector<int>>{{0, 1}, {1}, {9}, {12}}) {
    const LevelTable table = Levels(points, wanted);
    ASSERT_EQ(wanted.size(), table.levels.size());
    for (std::size_t k = 0; k < wanted.size(); ++k)
      EXPECT_EQ(wanted[k], table.levels[k].v);
  }
  EXPECT_NEAR(1558.0578, Levels(points, {1}).levels[0].E, 1e-3);
  EXPECT_NEAR(Levels(points, {9}).levels[0].E, Levels(points, {8, 9}).levels[1].E, 1e-6);
}

// On given grids of 1.4 angstrom in 100 to 300 intervals the pairs are one energy on the grid,
// but below 300 intervals too few points span the wells (22 at v = 0 on 200) to call them a
// degenerate pair: each level of a pair is given with its partner, or both are refused.
TEST(DoubleWell, ACoarseGridGivesBothLevelsOfAPairOrNeither) {
  for (int intervals : {100, 150, 200, 300}) {
    SCOPED_TRACE(std::to_string(intervals) + " intervals");
    LevelRequest request;
    request.v = std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7};
    request.grid = GridSpec{0.8, 2.2, intervals};
    const LevelTable table = ComputeLevels(DoubleWell(0), kMass, request);
    EXPECT_EQ(8u, table.levels.size() + table.missing.size());
    std::vector<int> found;
    for (const Level &level : table.levels)
      found.push_back(level.v);
    for (const Level &level : table.levels) {
      if (Degenerate(level)) {
        EXPECT_NE(found.end(), std::find(found.begin(), found.end(), level.v ^ 1)) << level.v;
      }
    }
    for (const MissingLevel &missing : table.missing)
      EXPECT_NE(std::string::npos, missing.reason.find("grid")) << missing.reason;
  }
  // 300 intervals are enough: every pair, degenerate, within 0.2 cm-1 of the fine grid's.
  LevelRequest request;
  request.v = std::vector<int>{0, 1};
  request.grid = GridSpec{0.8, 2.2, 300};
  const LevelTable coarse = ComputeLevels(DoubleWell(0), kMass, request);
  ASSERT_EQ(2u, coarse.levels.size());
  EXPECT_NEAR(1558.0578, coarse.levels[0].E, 0.2);
  EXPECT_EQ(coarse.levels[0].E, coarse.levels[1].E);
}

TEST(DoubleWell, AnAsymmetricWellsLevelsInterleaveUnderTheirNodeCounts) {
  // Tilted by 4000 cm-1/angstrom: the left well lies about 2800 cm-1 below the right one.
  const Points points = DoubleWell(4000);
  std::vector<int> wanted;
  for (int v = 0; v <= 15; ++v)
    wanted.push_back(v);
  const LevelTable table = Levels(points, wanted);
  ASSERT_EQ(wanted.size(), table.levels.size());
  for (int v = 0; v <= 15; ++v) {
    const Level &level = table.levels[static_cast<std::size_t>(v)];
    SCOPED_TRACE("v = " + std::to_string(v));
    EXPECT_EQ(v, level.v);
    EXPECT_NEAR(Reference(points, 0.9, 2.1, 6000, v), level.E, 1e-6);
    EXPECT_FALSE(Degenerate(level));
  }
}

// Each level's wave function lies in the well of its energy: the step to J = 1 of a level is
// 2 Bv - 4 Dv (Hellmann-Feynman, Dv ~ 1e-5 cm-1 here) with its own Bv, 1.87 cm-1 in the inner
// well and 0.72 cm-1 in the outer one, so a level given the other well's wave function is off by
// 2.3 cm-1. The symmetric well's pairs no count resolves (v = 0..5) are one level in each well:
// their J = 1 levels are the pair's two steps.
TEST(DoubleWell, EachLevelsWaveFunctionLiesInItsOwnWell) {
  struct Case {
    double tilt;
    int levels;
    bool pairs;
  };
  for (const Case &c : {Case{4000, 16, false}, Case{0, 6, true}}) {
    SCOPED_TRACE("tilt " + std::to_string(c.tilt));
    const Points points = DoubleWell(c.tilt);
    LevelRequest request;
    request.J = {0.0, 1.0};
    request.v = std::vector<int>();
    for (int v = 0; v < c.levels; ++v)
      request.v->push_back(v);
    const LevelTable table = ComputeLevels(points, kMass, request);
    ASSERT_EQ(2 * static_cast<std::size_t>(c.levels), table.levels.size());
    const auto n = static_cast<std::size_t>(c.levels);
    for (std::size_t v = 0; v < n; v += c.pairs ? 2 : 1) {
      SCOPED_TRACE("v = " + std::to_string(v));
      std::vector<double> steps, twice_B;
      for (std::size_t k = v; k < v + (c.pairs ? 2 : 1); ++k) {
        steps.push_back(table.levels[n + k].E - table.levels[k].E);
        twice_B.push_back(2 * table.levels[k].Bv);
      }
      std::sort(steps.begin(), steps.end());
      std::sort(twice_B.begin(), twice_B.end());
      for (std::size_t k = 0; k < steps.size(); ++k)
        EXPECT_NEAR(twice_B[k], steps[k], 1e-3);
      if (c.pairs) {
        EXPECT_LT((table.levels[v].r_mean - kCentre) * (table.levels[v + 1].r_mean - kCentre), 0);
      }
    }
  }
}

bool Warned(const Level &level, const std::string &word) {
  return std::find(level.warnings.begin(), level.warnings.end(), word) != level.warnings.end();
}

// Dv and Hv of a tunnelling pair are quotients by the pair's splitting (1e-5 cm-1 and less
// here): the series in J(J+1) diverges long before J = 1, so they are NaN with a warning, and
// Bv, an expectation value, stays. The tilted well's levels have no near partner: their Dv is
// the curvature of the energies of J = 0..3.
TEST(DoubleWell, NearPartnersGiveNoDvOrHv) {
  LevelRequest request;
  request.v = std::vector<int>();
  for (int v = 0; v <= 13; ++v)
    request.v->push_back(v);
  const LevelTable pairs = ComputeLevels(DoubleWell(0), kMass, request);
  ASSERT_EQ(14u, pairs.levels.size());
  for (const Level &level : pairs.levels) {
    SCOPED_TRACE("v = " + std::to_string(level.v));
    EXPECT_TRUE(Warned(level, "degenerate") != Warned(level, "near-partner"));
    EXPECT_TRUE(std::isnan(level.Dv));
    EXPECT_TRUE(std::isnan(level.Hv));
    EXPECT_GT(level.Bv, 0.7);
    EXPECT_LT(level.Bv, 1.9);
  }
  request.J = {0.0, 1.0, 2.0, 3.0};
  const LevelTable tilted = ComputeLevels(DoubleWell(4000), kMass, request);
  ASSERT_EQ(56u, tilted.levels.size());
  for (std::size_t v = 0; v < 14; ++v) {
    SCOPED_TRACE("v = " + std::to_string(v));
    const Level &level = tilted.levels[v];
    EXPECT_FALSE(Warned(level, "near-partner"));
    double E[4];
    for (std::size_t j = 0; j < 4; ++j)
      E[j] = tilted.levels[14 * j + v].E;
    // The cubic through E at x = 0, 2, 6, 12: its x^2 coefficient is -Dv.
    const double d1 = (E[1] - E[0]) / 2, d2 = (E[2] - E[1]) / 4, d3 = (E[3] - E[2]) / 6;
    const double c2 = (d2 - d1) / 6, c3 = ((d3 - d2) / 10 - c2) / 12;
    EXPECT_NEAR(-(c2 - 8 * c3), level.Dv, 1e-3 * std::fabs(level.Dv) + 1e-9);
  }
}

} // namespace
} // namespace rovib::levels::testing
