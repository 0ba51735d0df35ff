// Finding levels without an estimate: every bound level of CO's Morse curve at the default
// settings, close tunnelling doublets of a double well, levels that do not exist, the few sweeps
// a level asked for alone or in a sparse list costs, the one level of a shallow well, and curves
// no level can be found on, which end with a reason.
#include "levels/level_search.h"
#include "levels/levels.h"
#include "levels/numerov.h"
#include "levels/potential_forms.h"
#include "levels/reference_levels.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace rovib::levels::testing {
namespace {

const Morse kCO{kCOMorseDe, kCOMorseRe, kCOMorseBeta};

// The sign changes of a wave function.
int SignChanges(const std::vector<double> &psi) {
  int changes = 0;
  double previous = 0;
  for (double value : psi) {
    if (value == 0)
      continue;
    if (previous != 0 && (value < 0) != (previous < 0))
      ++changes;
    previous = value;
  }
  return changes;
}

TEST(LevelsSearch, EveryBoundMorseLevelOfCOAtTheDefaultSettings) {
  LevelRequest request;
  request.jobs = 4;
  const LevelTable table = ComputeLevels(kCO, kCOMass, request);
  // All 82 levels (v + 1/2 < omega_e / (2 omega_e x_e)) are found: the chosen grid holds even
  // v = 81, bound by 0.26 cm-1, although its tail is cut (it is the only one marked so).
  const int count = MorseLevelCount(kCO.De, kCO.beta, kCOMass);
  ASSERT_EQ(82, count);
  ASSERT_EQ(static_cast<std::size_t>(count), table.levels.size());
  EXPECT_TRUE(table.missing.empty());
  for (int v = 0; v < count; ++v) {
    const Level &level = table.levels[static_cast<std::size_t>(v)];
    EXPECT_EQ(v, level.v);
    const double exact = MorseLevel(kCO.De, kCO.beta, kCOMass, v);
    // The default accuracy: 1e-6 cm-1 for every level below 0.99 De (Numerov's h^4 error, the
    // step chosen for 2.5e-7); above, the tails of the last levels reach beyond the grid.
    if (exact < 0.99 * kCO.De) {
      EXPECT_NEAR(exact, level.E, 1e-6) << "v = " << v;
    } else {
      EXPECT_NEAR(exact, level.E, 1e-3) << "v = " << v;
    }
    EXPECT_LT(level.r_inner, level.r_outer);
  }
  EXPECT_DOUBLE_EQ(kCO.De, table.asymptote);
}

// The highest level alone, as the grid choice asks for it: on a grid that holds every level of a
// Morse curve of 11 levels, it is v = 10 at its exact energy, the others left unsought; a grid
// with no level below the asymptote has none.
TEST(LevelsSearch, TheHighestLevelAloneIsTheTopOfTheLadder) {
  const Morse well{5000, 1.5, 1.5};
  const double mass = 1.0;
  const int count = MorseLevelCount(well.De, well.beta, mass);
  ASSERT_EQ(11, count);
  const Curve curve(well, mass);
  const double r_min = 0.5, r_max = 25;
  const int intervals = 50000;
  const double h = (r_max - r_min) / intervals;
  const RadialProblem problem =
      MakeProblem(curve.Sample(r_min, h, intervals), r_min, h, kRotationalFactor / mass, 0.0);
  const Ladder top = FindHighestLevel(problem, curve.Asymptote(), SearchSettings{});
  EXPECT_EQ(count, top.bound);
  ASSERT_EQ(1u, top.levels.size());
  EXPECT_TRUE(top.missing.empty());
  EXPECT_EQ(count - 1, top.levels[0].v);
  EXPECT_NEAR(MorseLevel(well.De, well.beta, mass, count - 1), top.levels[0].E, 1e-4);
  EXPECT_TRUE(FindHighestLevel(problem, -well.De, SearchSettings{}).levels.empty());
}

// V = A (d^2 - c^2)^2 about 2 angstrom as a power series: two wells 0.5 angstrom either side of a
// 1000 cm-1 barrier, whose levels come in doublets split by tunnelling (the lowest by a few
// 1e-3 cm-1), below the barrier top that bounds the series' levels.
struct DoubleWell {
  static constexpr double kA = 16000; // cm-1 / angstrom^4
  static constexpr double kC = 0.5;   // angstrom
  static constexpr double kCentre = 2.0;
  static constexpr double kMass = 5.0;
  static double V(double r) {
    const double d = r - kCentre;
    return kA * (d * d - kC * kC) * (d * d - kC * kC) - kA * kC * kC * kC * kC;
  }
  static Series AsSeries() {
    Series series;
    series.re_bohr = kCentre / kBohrInAngstrom;
    const double b2 = kBohrInAngstrom * kBohrInAngstrom;
    series.coefficients = {0.0, -2 * kA * kC * kC * b2 / kHartreeInWavenumbers, 0.0,
                           kA * b2 * b2 / kHartreeInWavenumbers};
    return series;
  }
};

TEST(LevelsSearch, TunnellingDoubletsOfADoubleWellGetTheirOwnNodeCounts) {
  LevelRequest request;
  request.grid = GridSpec{1.0, 3.0, 8000};
  request.wavefunctions = true;
  const LevelTable table = ComputeLevels(DoubleWell::AsSeries(), DoubleWell::kMass, request);
  // Below the central barrier (the series' barrier within the grid, at V = 0).
  EXPECT_NEAR(0.0, table.asymptote, 1e-6);
  ASSERT_GE(table.levels.size(), 4u);
  const double Bc = kRotational / DoubleWell::kMass;
  for (std::size_t k = 0; k < table.levels.size(); ++k) {
    const Level &level = table.levels[k];
    EXPECT_EQ(static_cast<int>(k), level.v);
    EXPECT_EQ(level.v, SignChanges(level.psi)) << "v = " << level.v;
    if (k > 0) {
      EXPECT_GT(level.E, table.levels[k - 1].E);
    }
    // The finite-difference reference on the same box, extrapolated to O(h^6); 1e-6 cm-1 is the
    // default accuracy.
    const double reference = ExtrapolatedLevel(DoubleWell::V, Bc, 1.0, 3.0, 1500, level.v);
    EXPECT_NEAR(reference, level.E, 1e-6) << "v = " << level.v;
  }
  // The lowest doublet is split by tunnelling alone: a few 1e-3 cm-1.
  const double splitting = table.levels[1].E - table.levels[0].E;
  EXPECT_GT(splitting, 0);
  EXPECT_LT(splitting, 0.1);
}

// Asked for energies alone (as the grid choice's pilots ask), the search finds the same levels
// and keeps no wave function, on one well and on two.
TEST(LevelsSearch, EnergiesAloneAreTheSameLevelsWithoutWaveFunctions) {
  const double h = 2.0 / 8000;
  const Curve single(kCO, kCOMass), twin(DoubleWell::AsSeries(), DoubleWell::kMass);
  const RadialProblem problems[] = {
      MakeProblem(single.Sample(0.8, h, 8000), 0.8, h, kRotationalFactor / kCOMass, 0.0),
      MakeProblem(twin.Sample(1.0, h, 8000), 1.0, h, kRotationalFactor / DoubleWell::kMass, 0.0)};
  const double asymptotes[] = {kCO.De, 0.0};
  for (std::size_t k = 0; k < 2; ++k) {
    SCOPED_TRACE(k == 0 ? "CO" : "double well");
    SearchSettings settings;
    const std::vector<int> wanted{0, 1, 3};
    const Ladder kept = FindLevels(problems[k], asymptotes[k], wanted, settings);
    settings.wavefunctions = false;
    const Ladder alone = FindLevels(problems[k], asymptotes[k], wanted, settings);
    ASSERT_EQ(3u, kept.levels.size());
    ASSERT_EQ(kept.levels.size(), alone.levels.size());
    for (std::size_t n = 0; n < kept.levels.size(); ++n) {
      EXPECT_EQ(kept.levels[n].E, alone.levels[n].E);
      EXPECT_EQ(kept.levels[n].v, SignChanges(kept.levels[n].psi));
      EXPECT_TRUE(alone.levels[n].psi.empty());
    }
  }
}

TEST(LevelsSearch, LevelsThatDoNotExistAreMissingWithAReasonAndTheOthersComputed) {
  LevelRequest request;
  request.v = std::vector<int>{0, 82, 500};
  const LevelTable table = ComputeLevels(kCO, kCOMass, request);
  ASSERT_EQ(1u, table.levels.size());
  EXPECT_EQ(0, table.levels[0].v);
  ASSERT_EQ(2u, table.missing.size());
  EXPECT_EQ(82, table.missing[0].v);
  EXPECT_EQ(500, table.missing[1].v);
  // The reason gives the potential's own count (v = 0..81), not that of the grid chosen for v = 0.
  for (const auto &missing : table.missing)
    EXPECT_NE(std::string::npos,
              missing.reason.find("above the last bound level: the potential has 82 bound levels"))
        << missing.reason;
  // A level that exists but does not fit the grid given is told apart, with the way out.
  request.grid = GridSpec{0.9, 1.6, 2000};
  request.v = std::vector<int>{60};
  const LevelTable narrow = ComputeLevels(kCO, kCOMass, request);
  ASSERT_EQ(1u, narrow.missing.size());
  EXPECT_NE(std::string::npos, narrow.missing[0].reason.find("the potential 82: widen the grid"))
      << narrow.missing[0].reason;
  request.grid.reset();
  // One level alone: the same search, and the reason as an error.
  EXPECT_NEAR(MorseLevel(kCO.De, kCO.beta, kCOMass, 3), ComputeLevel(kCO, kCOMass, 3, 0).E, 1e-6);
  EXPECT_THROW(ComputeLevel(kCO, kCOMass, 82, 0), LevelError);
}

// A level asked for without the levels below it is bracketed by a node count or two aimed at its
// level index and converged from the index's estimate: a handful of sweeps, where estimates from
// the harmonic quantum alone took 29 for v = 10, 47 for v = 20, 42 for v = 40 and 87 for
// {5, 40, 70}, converging on neighbouring levels first. `sweeps` counts the node counts and the
// matched sweeps of the search on the final grid; the ladder v = 0..20 took 36 and must not get
// dearer. The levels found so cheaply are the right ones: the Morse levels at J = 0, and at J > 0
// the same levels as the full ladder's on the same grid.
TEST(LevelsSearch, ALevelAloneOrInASparseListCostsAHandfulOfSweeps) {
  struct Case {
    double J;
    std::vector<int> v;
    int most_sweeps; // for the whole search of this J
    int most_passes; // of any level: no more than a handful spent away from it
  };
  std::vector<int> ladder;
  for (int v = 0; v <= 20; ++v)
    ladder.push_back(v);
  // At J = 30 the centrifugal term bends the well away from the Morse shape the estimates
  // assume, so high levels take a few more passes (the harmonic estimates took 62 sweeps for
  // {3, 25, 50}).
  const Case cases[] = {
      {0, {10}, 8, 6},    {0, {20}, 8, 6},         {0, {40}, 8, 6},
      {0, {81}, 8, 6},    {0, {0, 40, 80}, 16, 6}, {0, {5, 40, 70}, 20, 6},
      {0, ladder, 36, 6}, {30, {10}, 8, 6},        {30, {3, 25, 50}, 24, 8},
  };

  for (const Case &c : cases) {
    SCOPED_TRACE("J = " + std::to_string(c.J) + ", first v = " + std::to_string(c.v.front()) +
                 ", " + std::to_string(c.v.size()) + " levels");
    LevelRequest request;
    request.J = {c.J};
    request.v = c.v;
    const LevelTable table = ComputeLevels(kCO, kCOMass, request);
    ASSERT_EQ(c.v.size(), table.levels.size());
    EXPECT_LE(table.sweeps, c.most_sweeps);
    for (const Level &level : table.levels)
      EXPECT_LE(level.passes, c.most_passes) << "v = " << level.v;
    if (c.J == 0) {
      for (std::size_t k = 0; k < c.v.size(); ++k) {
        EXPECT_EQ(c.v[k], table.levels[k].v);
        const double exact = MorseLevel(kCO.De, kCO.beta, kCOMass, c.v[k]);
        EXPECT_NEAR(exact, table.levels[k].E, exact < 0.99 * kCO.De ? 1e-6 : 1e-3)
            << "v = " << c.v[k];
      }
      continue;
    }
    // On the same grid, every level of the ladder up to the highest asked: the same energies to
    // well within the 1e-8 cm-1 tolerance (the searches differ only in their paths).
    LevelRequest full = request;
    full.grid = table.grid;
    full.v.reset();
    const LevelTable all = ComputeLevels(kCO, kCOMass, full);
    for (std::size_t k = 0; k < c.v.size(); ++k) {
      const auto index = static_cast<std::size_t>(c.v[k]);
      ASSERT_LT(index, all.levels.size());
      EXPECT_EQ(c.v[k], table.levels[k].v);
      EXPECT_NEAR(all.levels[index].E, table.levels[k].E, 1e-8) << "v = " << c.v[k];
    }
  }
}

// Morse De = 10 cm-1, beta = 7 / angstrom, mu = 1 u has no bound level (omega_e / (2 omega_e x_e)
// = 0.11): its coarse pilot grid once counted one, and the search for it narrowed its bracket
// onto the bottom of the grid's curve, where the matched sweep wrote before its buffer. Now a
// node count deep in the wall is right, an energy below the whole curve narrows the bracket, and
// the level is missing with the potential's own count.
TEST(LevelsSearch, AWellWithoutLevelsHasNoneWhateverTheTolerance) {
  const Morse narrow{10, 2.32, 7};
  ASSERT_EQ(0, MorseLevelCount(narrow.De, narrow.beta, 1.0));
  for (double tolerance : {1e-8, 1e-20}) {
    LevelRequest request;
    request.v = std::vector<int>{0};
    request.tolerance = tolerance;
    const LevelTable table = ComputeLevels(narrow, 1.0, request);
    EXPECT_TRUE(table.levels.empty());
    ASSERT_EQ(1u, table.missing.size());
    EXPECT_EQ("above the last bound level: the potential has no bound level at this J",
              table.missing[0].reason);
    request.v.reset();
    EXPECT_TRUE(ComputeLevels(narrow, 1.0, request).levels.empty());
  }
  // A depth of 5e-324 cm-1, whose wall overflows to infinity, on given grids.
  for (const GridSpec &grid :
       {GridSpec{1, 3, 1000}, GridSpec{1.9, 2.1, 8}, GridSpec{2, 2.0001, 100}}) {
    LevelRequest request;
    request.v = std::vector<int>{0, 1};
    request.grid = grid;
    const LevelTable table = ComputeLevels(Morse{5e-324, 2, 88575.8}, 1.0, request);
    EXPECT_TRUE(table.levels.empty());
    EXPECT_EQ(2u, table.missing.size());
  }
}

// CO's Morse curve as a table in bohr and hartree every 0.02 angstrom from 0.8 to 4 angstrom
// (161 points).
Points COTable() {
  Points points;
  points.r_unit = LengthUnit::Bohr;
  points.energy_unit = EnergyUnit::Hartree;
  for (int k = 0; k <= 160; ++k) {
    const double r = 0.8 + 0.02 * k;
    const double e = 1 - std::exp(-kCOMorseBeta * (r - kCOMorseRe));
    points.r.push_back(r / kBohrInAngstrom);
    points.V.push_back(kCOMorseDe * e * e / kHartreeInWavenumbers);
  }
  return points;
}

// Every level asked for is found, or missing with a reason; none is made up.
void ExpectFoundOrReasoned(const LevelTable &table, std::size_t asked) {
  EXPECT_EQ(asked, table.levels.size() + table.missing.size());
  for (const Level &level : table.levels)
    EXPECT_TRUE(std::isfinite(level.E)) << "v = " << level.v;
  for (const MissingLevel &missing : table.missing)
    EXPECT_FALSE(missing.reason.empty()) << "v = " << missing.v;
}

// Two slips a user makes with a table, on a given grid: one value that lost digits (the line
// "4.648726   3.678931098576E-01" read as "4.648726   1098576E-01", a spike of 1e5 hartree
// that the spline rings about), and a table in angstrom and cm-1 declared as bohr and hartree.
// Both searches once went round for ever narrowing a bracket a rounding wide; now each ends
// with "no convergence: node counts cannot narrow ...".
TEST(LevelsSearch, TablesWithASlipEndWithAReasonInsteadOfSearchingForEver) {
  Points mistyped = COTable();
  const auto spike = std::find_if(mistyped.r.begin(), mistyped.r.end(),
                                  [](double r) { return std::fabs(r - 4.648726) < 1e-6; });
  ASSERT_NE(spike, mistyped.r.end());
  const auto at = static_cast<std::size_t>(spike - mistyped.r.begin());
  ASSERT_NEAR(3.678931098576E-01, mistyped.V[at], 1e-12);
  mistyped.V[at] = 1098576E-01;
  Points mislabelled = COTable();
  for (std::size_t i = 0; i < mislabelled.r.size(); ++i) {
    mislabelled.r[i] *= kBohrInAngstrom;
    mislabelled.V[i] *= kHartreeInWavenumbers;
  }
  for (const Points *points : {&mistyped, &mislabelled}) {
    SCOPED_TRACE(points == &mistyped ? "one value mistyped"
                                     : "angstrom and cm-1 as bohr and hartree");
    LevelRequest request;
    request.v = std::vector<int>{0};
    request.grid = GridSpec{0.7, 3.9, 3000};
    const LevelTable table = ComputeLevels(*points, kCOMass, request);
    EXPECT_TRUE(table.levels.empty());
    ASSERT_EQ(1u, table.missing.size());
    EXPECT_EQ(0u, table.missing[0].reason.find("no convergence: node counts cannot narrow"))
        << table.missing[0].reason;
  }
}

// Curves at the edges of what the search takes (the scale limits, a reach grown for a shallow
// well, a wall that overflows, extreme masses): each ends with its level or a reason.
TEST(LevelsSearch, ExtremeButAcceptedCurvesEndWithLevelsOrReasons) {
  struct Case {
    const char *what;
    PotentialForm potential;
    double mass;
  };
  const Case cases[] = {
      {"De at the largest energy", Morse{1e20, kCOMorseRe, kCOMorseBeta}, kCOMass},
      {"a well 1e10 angstrom wide", Morse{kCOMorseDe, kCOMorseRe, 1e-10}, kCOMass},
      {"a well 1e-6 cm-1 deep", Morse{1e-6, kCOMorseRe, kCOMorseBeta}, kCOMass},
      {"a wall overflowing near re", Morse{kCOMorseDe, kCOMorseRe, 1e3}, kCOMass},
      {"re at the largest length", Morse{kCOMorseDe, 1e6, kCOMorseBeta}, kCOMass},
      {"a mass of 1e300 u", Morse{kCOMorseDe, kCOMorseRe, kCOMorseBeta}, 1e300},
      {"a mass of 1e-300 u", Morse{kCOMorseDe, kCOMorseRe, kCOMorseBeta}, 1e-300},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    LevelRequest request;
    request.v = std::vector<int>{0};
    ExpectFoundOrReasoned(ComputeLevels(c.potential, c.mass, request), 1);
  }
}

// A shallow narrow well with a single level (Morse De = 7.6 cm-1, re = 2.97 angstrom,
// beta = 1.5 / angstrom, mu = 2.0013 u: E0 = 7.2635008 cm-1) once got a grid of 770 intervals of
// 0.26 angstrom, too coarse to draw the 1.2 angstrom wide well, and its level was not found.
// Wells of the same width with their one level bound ever more weakly, down to 1e-3 of De, are
// held by the chosen grid and agree with the exact Morse level to the default accuracy.
TEST(LevelsSearch, TheOneLevelOfAShallowWellIsFoundDownToABindingOfOneThousandthOfDe) {
  constexpr double kMass = 2.0013, kBeta = 1.5, kRe = 2.97;
  const double Bc = kRotational / kMass;
  // The binding of v = 0 is (1 - 1 / (2 a))^2 De with a = omega_e / (2 omega_e x_e), and
  // De = a^2 beta^2 Bc: a = 1 / (2 (1 - sqrt(binding))).
  std::vector<double> depths{7.6};
  for (double binding : {0.3, 0.1, 0.01, 1e-3}) {
    const double a = 0.5 / (1 - std::sqrt(binding));
    depths.push_back(a * a * kBeta * kBeta * Bc);
  }
  for (double De : depths) {
    SCOPED_TRACE("De = " + std::to_string(De));
    ASSERT_EQ(1, MorseLevelCount(De, kBeta, kMass));
    const double exact = MorseLevel(De, kBeta, kMass, 0);
    for (bool all : {true, false}) {
      LevelRequest request;
      if (!all)
        request.v = std::vector<int>{0};
      const LevelTable table = ComputeLevels(Morse{De, kRe, kBeta}, kMass, request);
      ASSERT_EQ(1u, table.levels.size()) << (all ? "all" : "v = 0");
      EXPECT_TRUE(table.missing.empty());
      EXPECT_NEAR(exact, table.levels[0].E, 1e-6);
    }
  }
}

// A given grid finer than rounding allows makes the levels worse, but never loses one: on 10^7
// intervals Cooley's corrections stall at the grid's rounding noise (about 1e-7 cm-1 here),
// above the tolerance's rounding floor, and v = 0 was lost at J = 0, 3, 4 and 6.
TEST(LevelsSearch, AFineGivenGridNeverLosesALevel) {
  LevelRequest request;
  request.J = {0, 3, 4, 6};
  request.v = std::vector<int>{0};
  request.grid = GridSpec{0.7, 3.0, kMostGridIntervals};
  request.jobs = 4;
  const LevelTable table = ComputeLevels(kCO, kCOMass, request);
  EXPECT_TRUE(table.missing.empty());
  ASSERT_EQ(4u, table.levels.size());
  // Within the accuracy the notes promise for this step (9e-4 cm-1 at J = 0, from Numerov's
  // rounding), of the exact level at J = 0 and of the chosen grid's levels at the others.
  request.grid.reset();
  const LevelTable chosen = ComputeLevels(kCO, kCOMass, request);
  ASSERT_EQ(4u, chosen.levels.size());
  EXPECT_NEAR(MorseLevel(kCO.De, kCO.beta, kCOMass, 0), table.levels[0].E, 2e-3);
  for (std::size_t k = 0; k < 4; ++k) {
    EXPECT_EQ(request.J[k], table.levels[k].J);
    EXPECT_NEAR(chosen.levels[k].E, table.levels[k].E, 2e-3) << "J = " << request.J[k];
  }
}

} // namespace
} // namespace rovib::levels::testing
