// ComputeLevels as a whole: results that do not depend on the number of threads, the order of
// the table, normalised wave functions, and the requests it refuses.
#include "levels/levels.h"
#include "levels/reference_levels.h"
#include "levels/refusal.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace rovib::levels::testing {
namespace {

const Morse kCO{kCOMorseDe, kCOMorseRe, kCOMorseBeta};

bool SameBits(double a, double b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

void ExpectSameTables(const LevelTable &one, const LevelTable &four) {
  ASSERT_EQ(one.levels.size(), four.levels.size());
  EXPECT_EQ(one.notes, four.notes);
  for (std::size_t k = 0; k < one.levels.size(); ++k) {
    const Level &a = one.levels[k], &b = four.levels[k];
    EXPECT_EQ(a.v, b.v);
    EXPECT_EQ(a.J, b.J);
    for (auto field : {&Level::E, &Level::Bv, &Level::Dv, &Level::Hv, &Level::r_mean,
                       &Level::r_inner, &Level::r_outer})
      EXPECT_TRUE(SameBits(a.*field, b.*field)) << "level " << k;
    EXPECT_EQ(a.passes, b.passes);
    EXPECT_EQ(a.warnings, b.warnings);
    EXPECT_EQ(a.psi, b.psi);
    EXPECT_EQ(a.r, b.r);
  }
}

TEST(LevelsCompute, ResultsAreBitIdenticalForEveryThreadCountInTheOrderOfJThenV) {
  // (One thread writes each row as its level is found; more write them once a J's levels are.)
  LevelRequest request;
  request.J = {30, 0, 7.5, 60};
  request.v = std::vector<int>{4, 0, 2};
  request.wavefunctions = true;
  request.jobs = 1;
  const LevelTable one = ComputeLevels(kCO, kCOMass, request);
  request.jobs = 4;
  const LevelTable four = ComputeLevels(kCO, kCOMass, request);
  ASSERT_EQ(12u, one.levels.size());
  ExpectSameTables(one, four);
  for (std::size_t k = 0; k < one.levels.size(); ++k) {
    const Level &a = one.levels[k];
    // J as asked, then v rising.
    EXPECT_EQ(request.J[k / 3], a.J);
    EXPECT_EQ(std::vector<int>({0, 2, 4})[k % 3], a.v);
    // Normalised: sum psi^2 h = 1.
    double sum = 0;
    for (double value : a.psi)
      sum += value * value;
    EXPECT_NEAR(1.0, sum * (a.r[1] - a.r[0]), 1e-12);
  }
  // Every level of one J of a coarse table, whose spline's error each level's row estimates,
  // without the wave functions.
  Points points;
  for (double r = 0.8; r < 3.0; r += 0.05) {
    const double fall = 1 - std::exp(-kCO.beta * (r - kCO.re));
    points.r.push_back(r);
    points.V.push_back(kCO.De * fall * fall);
  }
  LevelRequest all;
  all.v = std::nullopt;
  all.jobs = 1;
  const LevelTable table_one = ComputeLevels(points, kCOMass, all);
  all.jobs = 4;
  const LevelTable table_four = ComputeLevels(points, kCOMass, all);
  EXPECT_GT(table_one.levels.size(), 50u);
  EXPECT_TRUE(std::any_of(table_one.levels.begin(), table_one.levels.end(), [](const Level &l) {
    return std::find(l.warnings.begin(), l.warnings.end(), "interpolation") != l.warnings.end();
  }));
  ExpectSameTables(table_one, table_four);
}

TEST(LevelsCompute, ATolerancePastDoublePrecisionConvergesAtTheRoundingFloorAndSaysSo) {
  LevelRequest request;
  request.v = std::vector<int>{0, 40};
  request.tolerance = 1e-30;
  const LevelTable table = ComputeLevels(kCO, kCOMass, request);
  // The step is held where rounding overtakes Numerov's h^4 error, not driven finer (which made
  // the levels worse, or overflowed the count of intervals): the levels stay within 1e-7 cm-1.
  EXPECT_LT(table.grid.intervals, 200000);
  ASSERT_EQ(2u, table.levels.size());
  for (const Level &level : table.levels)
    EXPECT_NEAR(MorseLevel(kCO.De, kCO.beta, kCOMass, level.v), level.E, 1e-7) << level.v;
  auto has_note = [&table](const std::string &start) {
    return std::any_of(table.notes.begin(), table.notes.end(),
                       [&start](const auto &note) { return note.find(start) == 0; });
  };
  EXPECT_TRUE(has_note("grid: the step is held at "));
  EXPECT_TRUE(has_note("tolerance: 1e-30 cm-1 is tighter than double precision resolves for 2 "
                       "levels: converged at the rounding floor"));
  // At the default tolerance neither the step nor a level is at the floor, and no note says so.
  request.tolerance = 1e-8;
  for (const auto &note : ComputeLevels(kCO, kCOMass, request).notes)
    EXPECT_EQ(std::string::npos, note.find("rounding")) << note;
}

// Levels high in the well asked for alone, or beside a low one, take a step fine enough for
// themselves: the step once came from the lower levels only, or from no level at all, and left
// them up to 0.05 cm-1 off while the notes promised 2.5e-7.
TEST(LevelsCompute, HighLevelsAskedForAloneAreAsAccurateAsInALadder) {
  const std::vector<std::vector<int>> requests = {{75}, {78}, {80}, {0, 75}, {73, 74, 75, 76}};
  for (const auto &wanted : requests) {
    LevelRequest request;
    request.v = wanted;
    const LevelTable table = ComputeLevels(kCO, kCOMass, request);
    ASSERT_EQ(wanted.size(), table.levels.size()) << wanted.back();
    for (const Level &level : table.levels)
      EXPECT_NEAR(MorseLevel(kCO.De, kCO.beta, kCOMass, level.v), level.E, 1e-6)
          << "v = " << level.v << " of " << wanted.size();
  }
}

// "all" on a given grid too narrow for the potential's highest levels names each of them as
// missing, where it once returned the rest as if they were all.
TEST(LevelsCompute, AllOnAGridTooNarrowNamesTheLevelsItCannotHold) {
  LevelRequest request;
  request.grid = GridSpec{0.7, 3.0, 20000};
  const LevelTable table = ComputeLevels(kCO, kCOMass, request);
  ASSERT_EQ(73u, table.levels.size());
  ASSERT_EQ(9u, table.missing.size());
  for (std::size_t k = 0; k < table.missing.size(); ++k) {
    EXPECT_EQ(static_cast<int>(73 + k), table.missing[k].v);
    EXPECT_EQ("the grid holds 73 levels below the asymptote, the potential 82: widen the grid "
              "(r_min, r_max) or leave it out to have it chosen",
              table.missing[k].reason);
  }
}

// The number after `before` in `text` (0 when absent).
double NumberAfter(const std::string &text, const std::string &before) {
  const std::size_t at = text.find(before);
  return at == std::string::npos ? 0 : std::stod(text.substr(at + before.size()));
}

bool Warns(const Level &level, const std::string &word) {
  return std::find(level.warnings.begin(), level.warnings.end(), word) != level.warnings.end();
}

TEST(LevelsCompute, WarnsOfCutTailsCoarseStepsAndTheAsymptote) {
  struct Case {
    const char *what;
    GridSpec grid;
    int v;
    const char *warning; // nullptr: none
  };
  const Case cases[] = {
      {"a fine grid about v = 0", {0.9, 1.5, 3000}, 0, nullptr},
      {"the grid ends inside v = 3's outer tail", {0.9, 1.3, 3000}, 3, "tail-right"},
      {"the grid starts inside v = 3's inner tail", {1.0, 1.5, 3000}, 3, "tail-left"},
      {"3 points between nodes of v = 5", {0.8, 1.6, 60}, 5, "coarse"},
      {"v = 80, 17 cm-1 below De", {0.8, 12.0, 400000}, 80, "near-asymptote"},
  };
  for (const Case &c : cases) {
    LevelRequest request;
    request.grid = c.grid;
    request.v = std::vector<int>{c.v};
    const LevelTable table = ComputeLevels(kCO, kCOMass, request);
    ASSERT_EQ(1u, table.levels.size()) << c.what;
    const Level &level = table.levels[0];
    if (c.warning)
      EXPECT_TRUE(Warns(level, c.warning)) << c.what;
    else
      EXPECT_TRUE(level.warnings.empty()) << c.what << ": " << level.warnings.front();
  }
}

// A given grid too coarse for a steep wall: where 1 + T < 0 there, Numerov's equations have
// solutions of their own, and once took a level the curve has not as v = 0 (and every level one
// v too high). A Lennard-Jones well of 2000 cm-1 for mass 1 u on 0.7..4.0 angstrom in 60 or 100
// intervals holds three levels, each within 0.2 cm-1 of a finite-difference reference; the
// tails cut short of the wall say so.
TEST(LevelsCompute, AGridTooCoarseForAWallCutsTheTailsAndInventsNoLevel) {
  const LennardJones lj{2000, 1.2, 12, 6};
  const auto V = [&lj](double r) {
    const double x = lj.re / r;
    return lj.De * (std::pow(x, 12) - 2 * std::pow(x, 6)) + lj.De;
  };
  for (int intervals : {60, 100}) {
    LevelRequest request;
    request.grid = GridSpec{0.7, 4.0, intervals};
    request.v = std::vector<int>{0, 1, 2, 3};
    const LevelTable table = ComputeLevels(lj, 1.0, request);
    ASSERT_EQ(3u, table.levels.size()) << intervals;
    ASSERT_EQ(1u, table.missing.size()) << intervals;
    EXPECT_EQ(3, table.missing[0].v);
    for (const Level &level : table.levels) {
      const double reference = ExtrapolatedLevel(V, kRotational, 0.7, 4.0, 2000, level.v);
      EXPECT_NEAR(reference, level.E, 0.2) << intervals << " intervals, v = " << level.v;
      EXPECT_TRUE(Warns(level, "tail-left")) << intervals << " intervals, v = " << level.v;
    }
  }
}

// A given grid finer than where Numerov's rounding overtakes its h^4 error gives worse levels:
// each then warns "rounding", and a note gives the accuracy to expect, within a factor of 3 of
// the errors found (CO v = 0..3 on 0.7..3.0 angstrom; the least-error step is 8.1e-5 angstrom).
TEST(LevelsCompute, AGivenGridFinerThanRoundingAllowsWarnsAndGivesTheAccuracyToExpect) {
  const std::string start = "grid: the step ";
  for (int intervals : {20000, 100000, 300000}) {
    LevelRequest request;
    request.v = std::vector<int>{0, 1, 2, 3};
    request.grid = GridSpec{0.7, 3.0, intervals};
    const LevelTable table = ComputeLevels(kCO, kCOMass, request);
    ASSERT_EQ(4u, table.levels.size()) << intervals;
    const bool too_fine = intervals > 28300;
    double largest_error = 0;
    for (const Level &level : table.levels) {
      EXPECT_EQ(too_fine, Warns(level, "rounding")) << intervals << " v = " << level.v;
      largest_error = std::max(largest_error,
                               std::fabs(level.E - MorseLevel(kCO.De, kCO.beta, kCOMass, level.v)));
    }
    const auto note = std::find_if(table.notes.begin(), table.notes.end(),
                                   [&start](const auto &text) { return text.find(start) == 0; });
    ASSERT_EQ(too_fine, note != table.notes.end()) << intervals;
    if (!too_fine)
      continue;
    const double expected = NumberAfter(*note, "good to about ");
    EXPECT_GT(3 * largest_error, expected) << *note;
    EXPECT_LT(largest_error, 3 * expected) << *note;
  }
}

// Tolerances far below what double precision resolves, on a chosen and on a given grid: the
// levels are reported as converged only to the rounding floor, and the notes say so.
TEST(LevelsCompute, TolerancesFarBelowDoublePrecisionAreNotedAsTheRoundingFloor) {
  for (double tolerance : {1e-16, 1e-18, 1e-20})
    for (bool given : {false, true}) {
      LevelRequest request;
      request.v = std::vector<int>{0, 1, 2, 3};
      request.tolerance = tolerance;
      if (given)
        request.grid = GridSpec{0.7, 3.0, 20000};
      const LevelTable table = ComputeLevels(kCO, kCOMass, request);
      ASSERT_EQ(4u, table.levels.size());
      const std::string floor = "is tighter than double precision resolves for 4 levels: "
                                "converged at the rounding floor";
      EXPECT_TRUE(std::any_of(table.notes.begin(), table.notes.end(),
                              [&](const auto &note) {
                                return note.find("tolerance: ") == 0 &&
                                       note.find(floor) != std::string::npos;
                              }))
          << tolerance << (given ? " given" : " chosen");
    }
}

struct BadRequest {
  const char *what;
  double mass;
  std::function<void(LevelRequest &)> change;
  const char *message;
};

TEST(LevelsCompute, BadRequestsAreRefusedWithAOneLineMessage) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const BadRequest cases[] = {
      {"mass 0", 0, [](LevelRequest &) {}, "reduced mass must be a positive finite"},
      {"mass < 0", -6.8, [](LevelRequest &) {}, "reduced mass must be a positive finite"},
      {"mass NaN", nan, [](LevelRequest &) {}, "reduced mass must be a positive finite"},
      {"mass infinite", inf, [](LevelRequest &) {}, "reduced mass must be a positive finite"},
      {"J < 0", 6.8,
       [](LevelRequest &r) {
         r.J = {0, -1};
       },
       "J must be a finite number >= 0"},
      {"J NaN", 6.8, [nan](LevelRequest &r) { r.J = {nan}; }, "J must be a finite number >= 0"},
      {"no J", 6.8, [](LevelRequest &r) { r.J.clear(); }, "no J asked for"},
      {"v < 0", 6.8, [](LevelRequest &r) { r.v = std::vector<int>{-1}; }, "v must be >= 0"},
      {"tolerance 0", 6.8, [](LevelRequest &r) { r.tolerance = 0; }, "tolerance must be"},
      {"jobs 0", 6.8, [](LevelRequest &r) { r.jobs = 0; }, "jobs must be at least 1"},
      {"grid from 0", 6.8,
       [](LevelRequest &r) {
         r.grid = GridSpec{0, 2, 100};
       },
       "grid: need 0 < r_min < r_max"},
      {"grid reversed", 6.8,
       [](LevelRequest &r) {
         r.grid = GridSpec{2, 1, 100};
       },
       "grid: need 0 < r_min < r_max"},
      {"grid of 2 intervals", 6.8,
       [](LevelRequest &r) {
         r.grid = GridSpec{1, 2, 2};
       },
       "grid: need at least 8 intervals"},
  };
  for (const BadRequest &bad : cases) {
    LevelRequest request;
    bad.change(request);
    ExpectRefusal(bad.what, kCO, bad.mass, request, bad.message);
  }
}

// Requests that would hold gigabytes (the grid's arrays, or the wave function of every level of
// a J) are refused up front, before any grid is sampled: each of these completes at once.
TEST(LevelsCompute, GridsAndLevelCountsBeyondTheLimitsAreRefusedBeforeAnyGridIsSampled) {
  struct Case {
    const char *what;
    Morse potential;
    double mass;
    std::function<void(LevelRequest &)> change;
    const char *message;
    int count; // the Morse curve's bound levels, which the message names (0: none named)
  };
  const Morse deep{1e12, kCO.re, kCO.beta};
  const auto given = [](int intervals) {
    return [intervals](LevelRequest &r) {
      r.v = std::vector<int>{0, 1};
      r.grid = GridSpec{0.7, 3.0, intervals};
    };
  };
  std::vector<int> first_501(501);
  for (int v = 0; v < 501; ++v)
    first_501[static_cast<std::size_t>(v)] = v;
  const Case cases[] = {
      {"a grid of 1e9 intervals", kCO, kCOMass, given(1000000000),
       "grid: 1000000000 intervals are more than the 10000000 a grid may have", 0},
      {"one interval over the most", kCO, kCOMass, given(kMostGridIntervals + 1),
       "grid: 10000001 intervals are more than the 10000000", 0},
      {"all of a mass of 1e9 u", kCO, 1e9, [](LevelRequest &) {},
       "v = \"all\": the potential has about ", MorseLevelCount(kCO.De, kCO.beta, 1e9)},
      {"all of a well 1e12 cm-1 deep", deep, kCOMass, [](LevelRequest &) {},
       "v = \"all\": the potential has about ", MorseLevelCount(deep.De, deep.beta, kCOMass)},
      {"all of a well just over the most", kCO, 260, [](LevelRequest &) {},
       "bound levels at J = 0, more than the 500 one J may have: ask for a list or a range",
       MorseLevelCount(kCO.De, kCO.beta, 260)},
      {"501 levels listed, the smallest J 2", kCO, 1e9,
       [&first_501](LevelRequest &r) {
         r.J = {3, 2};
         r.v = first_501;
       },
       "v: 501 of the levels asked for lie below the asymptote at J = 2", 0},
  };
  for (const Case &c : cases) {
    LevelRequest request;
    c.change(request);
    ExpectRefusal(c.what, c.potential, c.mass, request, c.message);
    if (c.count == 0)
      continue;
    // The count named is the curve's own (WKB is exact for a Morse well), to its sampling.
    try {
      ComputeLevels(c.potential, c.mass, request);
    } catch (const LevelError &error) {
      const double count = c.count;
      EXPECT_NEAR(count, NumberAfter(error.what(), "has about "), 1e-5 * count) << c.what;
    }
  }
  // Only the listed levels below the asymptote count: CO's v = 0 with 600 above its last.
  LevelRequest request;
  std::vector<int> wanted{0};
  for (int v = 600; v < 1200; ++v)
    wanted.push_back(v);
  request.v = wanted;
  const LevelTable table = ComputeLevels(kCO, kCOMass, request);
  EXPECT_EQ(1u, table.levels.size());
  EXPECT_EQ(600u, table.missing.size());
}

} // namespace
} // namespace rovib::levels::testing
