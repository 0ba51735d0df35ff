// The line lists of the level library against references computed here: matrix elements of a
// Morse curve against a sine DVR, Einstein A against its formula, lifetimes against the sums of
// A, Q(T) against closed forms and a direct sum, and the Honl-London sum rules.
#include "levels/dvr_reference.h"
#include "levels/transitions.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <numeric>
#include <thread>
#include <utility>
#include <vector>

namespace rovib::levels {
namespace {

constexpr double kRotational = 16.857629206; // hbar^2/(2 u angstrom^2), cm-1

// A Morse curve with v <= 10 bound at J = 30 by a wide margin.
constexpr double kDe = 40000, kRe = 1.2, kBeta = 2.0, kMass = 5.0;
constexpr double kBoxStart = 0.6, kBoxEnd = 3.0;

double MorseV(double r) {
  const double e = 1 - std::exp(-kBeta * (r - kRe));
  return kDe * e * e;
}

// The levels v = 0..10 of J = 0..30 on one fine grid, with their wave functions.
const LevelTable &MorseTable() {
  static const LevelTable table = [] {
    LevelRequest request;
    request.J.clear();
    for (int J = 0; J <= 30; ++J)
      request.J.push_back(J);
    request.v = std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    request.grid = GridSpec{kBoxStart, kBoxEnd, 16000};
    request.tolerance = 1e-9;
    request.jobs = 4;
    request.wavefunctions = true;
    return ComputeLevels(Morse{kDe, kRe, kBeta}, kMass, request);
  }();
  return table;
}

// The DVR states v = 0..10 of each J = 0..30 on one grid of 0.012 angstrom.
const std::vector<testing::DvrStates> &DvrByJ() {
  static const std::vector<testing::DvrStates> states = [] {
    std::vector<testing::DvrStates> all(31);
    const double Bc = kRotational / kMass;
    std::vector<std::thread> threads;
    for (int first = 0; first < 4; ++first)
      threads.emplace_back([&all, Bc, first] {
        for (int J = first; J <= 30; J += 4) {
          const double x = J * (J + 1.0);
          all[static_cast<std::size_t>(J)] =
              testing::SineDvr([&](double r) { return MorseV(r) + x * Bc / (r * r); }, Bc,
                               kBoxStart, kBoxEnd, 200, 11);
        }
      });
    for (std::thread &thread : threads)
      thread.join();
    return all;
  }();
  return states;
}

const Level &Find(const LevelTable &table, int v, double J) {
  for (const Level &level : table.levels)
    if (level.v == v && level.J == J)
      return level;
  throw LevelError("no level");
}

TEST(TransitionsTest, TheDvrReferenceHasTheMorseLevels) {
  // The reference itself: its J = 0 energies are Morse's closed form, to 1e-7 cm-1.
  const double Bc = kRotational / kMass;
  const double we = 2 * kBeta * std::sqrt(kDe * Bc), wexe = kBeta * kBeta * Bc;
  for (int v = 0; v <= 10; ++v)
    EXPECT_NEAR(we * (v + 0.5) - wexe * (v + 0.5) * (v + 0.5),
                DvrByJ()[0].E[static_cast<std::size_t>(v)], 1e-7)
        << v;
}

// <v J|M|w J +- 1> by the DVR's quadrature on its one grid.
double DvrMoment(int v, int v_J, int w, int w_J, const DipoleFunction &dipole) {
  const testing::DvrStates &a = DvrByJ()[static_cast<std::size_t>(v_J)];
  const testing::DvrStates &b = DvrByJ()[static_cast<std::size_t>(w_J)];
  double sum = 0;
  for (std::size_t i = 0; i < a.r.size(); ++i)
    sum +=
        a.c[static_cast<std::size_t>(v)][i] * b.c[static_cast<std::size_t>(w)][i] * dipole(a.r[i]);
  return std::fabs(sum);
}

// |<v' J'|M|v'' J''>| of every pair v', v'' <= 10, J'' = J' + 1 <= 30 against the DVR's, for
// every element above 1e-6 D: within 1e-8 relative plus 1e-13 D. The absolute part is the floor
// of Numerov's wave functions: their rounding (a random walk over the grid's 16000 steps, about
// 1e-14 of psi) enters an element as 1e-14 of the largest |M| of the pair, and moves the smallest
// elements (1e-6 D, the overtones of dv = 10) by up to 8e-14 D; on 8000 and 32000 intervals it is
// larger, as h^4 and the rounding take over. The DVR is converged to 2e-15 D (200 against 400
// points).
TEST(TransitionsTest, MatrixElementsAgreeWithASineDvr) {
  const LevelTable &table = MorseTable();
  ASSERT_EQ(31u * 11u, table.levels.size());
  const std::vector<std::pair<const char *, DipolePolynomial>> dipoles = {
      {"linear", {kRe, {0.1, 2.0}}}, {"quadratic", {kRe, {0.1, 2.0, -1.5}}}};
  for (const auto &[name, polynomial] : dipoles) {
    const DipoleFunction dipole(polynomial);
    int compared = 0;
    for (int J = 0; J < 30; ++J)
      for (int va = 0; va <= 10; ++va)
        for (int vb = 0; vb <= 10; ++vb) {
          const double dvr = DvrMoment(va, J, vb, J + 1, dipole);
          if (!(dvr > 1e-6))
            continue;
          ++compared;
          const double ours = TransitionMoment(Find(table, va, J), table.grid,
                                               Find(table, vb, J + 1), table.grid, dipole);
          EXPECT_NEAR(dvr, ours, 1e-8 * dvr + 1e-13)
              << name << ": v = " << va << ", J = " << J << " with v = " << vb << ", J = " << J + 1;
        }
    EXPECT_GT(compared, 3000) << name;
  }
}

// A = (64 pi^4 / 3h) nu^3 |M|^2 S / (2J' + 1) from the DVR's elements. By hand: 64 pi^4 =
// 6234.1818; 3h = 1.98782105e-26 erg s (h = 6.62607015e-27); their ratio 3.1361887e29 per erg s;
// |M|^2 in debye^2 is 1e-36 esu^2 cm^2 = 1e-36 erg cm^3, nu^3 in cm^-3: A = 3.1361887e-7 nu^3
// |M|^2 S / (2J' + 1) s^-1 (the notes' 3.1361891e-7 to their 8 digits). Each A is within 1e-7 of
// it where the element is above 1e-4 D (whose own error is below 2e-9).
TEST(TransitionsTest, EinsteinAFollowsTheFormulaAndLifetimesSumIt) {
  const LevelTable &table = MorseTable();
  const DipoleFunction dipole(DipolePolynomial{kRe, {0.1, 2.0, -1.5}});
  TransitionRequest request;
  request.jobs = 3;
  const LineList list = ComputeLineList(table, StateInfo{}, dipole, request);
  ASSERT_EQ(list.computed, list.lines.size());
  const double by_hand = 3.1361887e-7;
  int checked = 0;
  std::vector<double> total(table.levels.size(), 0.0);
  for (const Line &line : list.lines) {
    const Level &a = table.levels[line.upper], &b = table.levels[line.lower];
    ASSERT_GT(a.E, b.E);
    ASSERT_EQ(1, std::fabs(a.J - b.J));
    const double S = a.J > b.J ? b.J + 1 : b.J; // R: J'' + 1, P: J''
    EXPECT_EQ(S, line.honl_london);
    EXPECT_EQ(a.E - b.E, line.wavenumber);
    // The element of one pair, as TransitionMoment gives it, is the list's to the bit.
    EXPECT_EQ(TransitionMoment(a, table.grid, b, table.grid, dipole), line.moment);
    total[line.upper] += line.A;
    const double M = DvrMoment(a.v, static_cast<int>(a.J), b.v, static_cast<int>(b.J), dipole);
    if (M > 1e-4) {
      const double nu = line.wavenumber;
      EXPECT_NEAR(by_hand * nu * nu * nu * M * M * S / (2 * a.J + 1), line.A, 1e-7 * line.A)
          << a.v << " " << a.J << " -> " << b.v << " " << b.J;
      ++checked;
    }
  }
  EXPECT_GT(checked, 2500);
  for (std::size_t i = 0; i < table.levels.size(); ++i) {
    if (total[i] == 0) {
      EXPECT_TRUE(std::isinf(list.lifetime[i])) << i; // v = 0, J = 0 has no lower level
      continue;
    }
    EXPECT_NEAR(1 / total[i], list.lifetime[i], 1e-12 * list.lifetime[i]) << i;
  }
  EXPECT_TRUE(std::isinf(list.lifetime[0]));

  // Cut-offs choose the lines kept, not the lifetimes; the threads change nothing.
  TransitionRequest cut = request;
  cut.min_A = 1;
  cut.dv_max = 2;
  cut.R = false;
  cut.jobs = 1;
  const LineList kept = ComputeLineList(table, StateInfo{}, dipole, cut);
  EXPECT_EQ(list.lifetime, kept.lifetime);
  EXPECT_LT(kept.lines.size(), list.lines.size());
  std::size_t expected = 0;
  for (const Line &line : list.lines) {
    const Level &a = table.levels[line.upper], &b = table.levels[line.lower];
    if (line.A >= 1 && std::abs(a.v - b.v) <= 2 && line.branch != Branch::R)
      ++expected;
  }
  EXPECT_EQ(expected, kept.lines.size());
  TransitionRequest one = request;
  one.jobs = 1;
  const LineList single = ComputeLineList(table, StateInfo{}, dipole, one);
  ASSERT_EQ(list.lines.size(), single.lines.size());
  for (std::size_t k = 0; k < list.lines.size(); ++k) {
    EXPECT_EQ(list.lines[k].moment, single.lines[k].moment);
    EXPECT_EQ(list.lines[k].intensity, single.lines[k].intensity);
  }
}

// Levels of a rigid rotor and a harmonic oscillator: E = we (v + 1/2) + B J (J + 1).
std::vector<Level> RotorOscillator(double we, double B, int v_max, int max_J) {
  std::vector<Level> levels;
  for (int J = 0; J <= max_J; ++J)
    for (int v = 0; v <= v_max; ++v) {
      Level level;
      level.v = v;
      level.J = J;
      level.E = we * (v + 0.5) + B * J * (J + 1.0);
      levels.push_back(level);
    }
  return levels;
}

// Q = Q_vib Q_rot with Q_vib = 1 / (1 - exp(-c2 we / T)) and, for s = c2 B / T, Mulholland's
// Q_rot = 1/s + 1/3 + s/15 + 4 s^2/315 + s^3/315 + O(s^4): at s = 0.01 the neglected terms are
// below 1e-10 of Q.
// A quasibound level decays by tunnelling as well as by emission: its lifetime is
// 1/(sum A + 2 pi c width), for a width of 5.4e-4 cm-1 (Ar2's (12, 6) curve, v = 3, J = 30)
// about 1e-8 s, against 5e5 s from the emission alone.
TEST(TransitionsTest, AQuasiboundLevelsLifetimeHoldsItsTunnelling) {
  LevelRequest request;
  request.J = {29, 30, 31};
  request.quasibound = true;
  request.wavefunctions = true;
  const LevelTable table = ComputeLevels(LennardJones{99.5, 3.757, 12, 6}, 19.981191562, request);
  const DipoleFunction dipole(DipoleConstant{1.0});
  const LineList list = ComputeLineList(table, StateInfo{}, dipole, TransitionRequest{});
  std::vector<double> total(table.levels.size(), 0.0);
  for (const Line &line : list.lines)
    total[line.upper] += line.A;
  int quasibound = 0;
  for (std::size_t i = 0; i < table.levels.size(); ++i) {
    const Level &level = table.levels[i];
    const double tunnelling = 2 * 3.14159265358979323846 * 2.99792458e10 * level.width;
    if (total[i] + tunnelling == 0)
      continue;
    EXPECT_NEAR(1 / (total[i] + tunnelling), list.lifetime[i], 1e-12 * list.lifetime[i]) << i;
    quasibound += level.quasibound;
  }
  EXPECT_GE(quasibound, 4);
  const Level &wide = Find(table, 3, 30);
  ASSERT_GT(wide.width, 5e-4);
  EXPECT_LT(list.lifetime[static_cast<std::size_t>(&wide - table.levels.data())], 2e-8);
}

TEST(TransitionsTest, PartitionFunctionOfARotorAndOscillatorHasItsClosedForm) {
  const double c2 = 1.438776877;
  const double B = 2.0, we = 1000;
  for (double s : {0.01, 0.02}) {
    const double T = c2 * B / s;
    const PartitionSum sum =
        PartitionFunction(RotorOscillator(we, B, 60, 400), T, 0, NuclearSpinWeights{});
    const double rotor = 1 / s + 1.0 / 3 + s / 15 + 4 * s * s / 315 + s * s * s / 315;
    const double oscillator = 1 / (1 - std::exp(-c2 * we / T));
    EXPECT_NEAR(rotor * oscillator, sum.Q, 2e-10 * sum.Q) << T;
    EXPECT_EQ(61u * 401u, sum.levels);
    EXPECT_TRUE(sum.converged);
  }
  // At low T only the lowest J of v = 0 count: Q = 1 + 3 exp(-2 c2 B / T) + 5 exp(-6 c2 B/T) +
  // 7 exp(-12 c2 B / T) to 1e-28.
  const double T = 1.0;
  const PartitionSum cold =
      PartitionFunction(RotorOscillator(we, B, 3, 30), T, 0, NuclearSpinWeights{});
  EXPECT_NEAR(1 + 3 * std::exp(-2 * c2 * B / T) + 5 * std::exp(-6 * c2 * B / T) +
                  7 * std::exp(-12 * c2 * B / T),
              cold.Q, 1e-15);
  // A sum cut at J = 20 at a T where J = 20 still counts is not converged.
  const PartitionSum cut =
      PartitionFunction(RotorOscillator(we, B, 3, 20), 2000, 0, NuclearSpinWeights{});
  EXPECT_FALSE(cut.converged);
  EXPECT_GT(cut.share_of_last_J, 1e-6);
}

// H2 (Morse) with the nuclear-spin weights [1, 3]: the direct sum over its levels, and the ratio
// of ortho to para going to 3 at high T.
TEST(TransitionsTest, PartitionFunctionOfH2WeighsOddJThreeTimes) {
  LevelRequest request;
  request.J.clear();
  for (int J = 0; J <= 31; ++J)
    request.J.push_back(J);
  request.jobs = 4;
  const LevelTable table = ComputeLevels(Morse{38297.0, 0.7414, 1.9426}, 0.50391261, request);
  const double c2 = 1.438776877;
  double lowest = table.levels.front().E;
  for (const Level &level : table.levels)
    lowest = std::min(lowest, level.E);
  for (double T : {50.0, 296.0, 1000.0, 3000.0}) {
    double para = 0, ortho = 0;
    for (const Level &level : table.levels) {
      const double term = (2 * level.J + 1) * std::exp(-c2 * (level.E - lowest) / T);
      (static_cast<int>(level.J) % 2 == 0 ? para : ortho) += term;
    }
    const PartitionSum sum = PartitionFunction(table.levels, T, 0, NuclearSpinWeights{1, 3});
    EXPECT_NEAR(para + 3 * ortho, sum.Q, 1e-13 * sum.Q) << T;
    EXPECT_EQ(table.levels.size(), sum.levels);
    if (T == 3000.0) {
      EXPECT_NEAR(3.0, 3 * ortho / para, 0.05);
    }
  }
}

// The sum rules of the Honl-London factors, over the branches of a lower J'' (absorption) and
// of an upper J' (emission): (2 - delta(0, Lambda' + Lambda'')) (2J + 1).
TEST(TransitionsTest, HonlLondonFactorsKeepTheirSumRules) {
  struct Band {
    int upper, lower;
    double degeneracy;
  };
  const Band bands[] = {{0, 0, 1}, {1, 0, 2}, {0, 1, 2}, {1, 1, 2}, {2, 1, 2}, {1, 2, 2}};
  for (const Band &band : bands)
    for (int J = 0; J <= 40; ++J) {
      double from_lower = 0, from_upper = 0;
      for (int dJ = -2; dJ <= 2; ++dJ) {
        from_lower += HonlLondon(band.upper, band.lower, J + dJ, J);
        from_upper += HonlLondon(band.upper, band.lower, J, J + dJ);
      }
      if (J >= band.lower) {
        EXPECT_NEAR(band.degeneracy * (2 * J + 1), from_lower, 1e-12 * J + 1e-12)
            << band.upper << "-" << band.lower << " J'' = " << J;
      }
      if (J >= band.upper) {
        EXPECT_NEAR(band.degeneracy * (2 * J + 1), from_upper, 1e-12 * J + 1e-12)
            << band.upper << "-" << band.lower << " J' = " << J;
      }
    }
  // Sigma-Sigma: R J'' + 1, P J'', no Q; Pi-Sigma: R J'' + 2, Q 2J'' + 1, P J'' - 1;
  // Sigma-Pi: R J'', Q 2J'' + 1, P J'' + 1; forbidden lines 0.
  struct Factor {
    int upper, lower;
    double upper_J, lower_J, S;
  };
  const Factor factors[] = {{0, 0, 6, 5, 6},  {0, 0, 4, 5, 5}, {0, 0, 5, 5, 0}, {1, 0, 6, 5, 7},
                            {1, 0, 5, 5, 11}, {1, 0, 4, 5, 4}, {0, 1, 6, 5, 5}, {0, 1, 5, 5, 11},
                            {0, 1, 4, 5, 6},  {1, 0, 0, 1, 0}, {1, 0, 0, 0, 0}, {0, 0, 7, 5, 0},
                            {0, 2, 3, 2, 0},  {1, 1, 1, 0, 0}};
  for (const Factor &f : factors)
    EXPECT_DOUBLE_EQ(f.S, HonlLondon(f.upper, f.lower, f.upper_J, f.lower_J))
        << f.upper << "-" << f.lower << " " << f.upper_J << " <- " << f.lower_J;
}

// The three forms of M(r): a cubic given by points in bohr and au comes back at every r in
// angstrom and debye (the spline's end slopes make it exact for cubics), and the ends hold.
TEST(TransitionsTest, DipoleFormsGiveMInDebyeAtRInAngstrom) {
  const double bohr = 0.529177210903, au = 2.5417464731818566;
  auto cubic = [](double x) {
    return 0.3 - 0.2 * x + 0.05 * x * x - 0.004 * x * x * x;
  }; // au, bohr
  DipolePoints points;
  for (int k = 0; k <= 20; ++k) {
    points.r.push_back(1.0 + 0.25 * k);
    points.M.push_back(cubic(points.r.back()));
  }
  points.r_unit = LengthUnit::Bohr;
  points.moment_unit = MomentUnit::AtomicUnit;
  const DipoleFunction from_points(points);
  for (double r = 0.6; r < 3.1; r += 0.01) // angstrom, within 1..6 bohr
    EXPECT_NEAR(au * cubic(r / bohr), from_points(r), 1e-12) << r;
  EXPECT_EQ(au * cubic(1.0), from_points(0.1));
  EXPECT_EQ(au * cubic(6.0), from_points(10.0));
  EXPECT_EQ(-1.5, DipoleFunction(DipoleConstant{-1.5})(2.0));
  EXPECT_DOUBLE_EQ(1 + 2 * 0.5 + 3 * 0.25, DipoleFunction(DipolePolynomial{1.0, {1, 2, 3}})(1.5));

  DipolePoints bad = points;
  bad.M[3] = std::nan("");
  EXPECT_THROW(DipoleFunction{bad}, LevelError);
  bad = points;
  std::swap(bad.r[4], bad.r[5]);
  EXPECT_THROW(DipoleFunction{bad}, LevelError);
  EXPECT_THROW(DipoleFunction(DipolePolynomial{1.0, {}}), LevelError);
}

// A Pi-Sigma band: every line has its Honl-London factor and the Te of the upper state, the
// Q branch is there, J' starts at Lambda' = 1, and the lifetimes sum the A of each upper level.
TEST(TransitionsTest, APiSigmaBandHasItsThreeBranches) {
  LevelRequest lower_request;
  lower_request.J = {0, 1, 2, 3, 4, 5};
  lower_request.v = std::vector<int>{0, 1, 2};
  lower_request.wavefunctions = true;
  LevelRequest upper_request = lower_request;
  upper_request.J = {1, 2, 3, 4};
  upper_request.Omega = 1;
  const LevelTable lower = ComputeLevels(Morse{40000, 1.2, 2.0}, kMass, lower_request);
  const LevelTable upper = ComputeLevels(Morse{30000, 1.3, 1.9}, kMass, upper_request);
  StateInfo X, A;
  A.Lambda = 1;
  A.Te = 20000;
  const DipoleFunction moment(DipoleConstant{1.0});
  const LineList band = ComputeBand(lower, X, upper, A, moment, TransitionRequest{});
  int branches[3] = {0, 0, 0};
  std::vector<double> total(upper.levels.size(), 0.0);
  for (const Line &line : band.lines) {
    const Level &a = upper.levels[line.upper], &b = lower.levels[line.lower];
    ++branches[static_cast<int>(line.branch)];
    EXPECT_EQ(HonlLondon(1, 0, a.J, b.J), line.honl_london);
    EXPECT_EQ((a.E + 20000) - b.E, line.wavenumber);
    const double nu = line.wavenumber;
    EXPECT_NEAR(kEinsteinFactor * nu * nu * nu * line.moment * line.moment * line.honl_london /
                    (2 * (2 * a.J + 1)),
                line.A, 1e-14 * line.A);
    total[line.upper] += line.A;
  }
  EXPECT_EQ(3 * 3 * 4, branches[static_cast<int>(Branch::Q)]); // J'' = 1..4 for each v', v''
  EXPECT_GT(branches[static_cast<int>(Branch::P)], 0);
  EXPECT_GT(branches[static_cast<int>(Branch::R)], 0);
  for (std::size_t i = 0; i < total.size(); ++i)
    EXPECT_NEAR(1 / total[i], band.lifetime[i], 1e-12 * band.lifetime[i]);
  // A level below Omega does not exist.
  upper_request.J = {0, 1};
  EXPECT_THROW(ComputeLevels(Morse{30000, 1.3, 1.9}, kMass, upper_request), LevelError);
  // |dLambda| = 2 has no lines.
  StateInfo D = A;
  D.Lambda = 2;
  EXPECT_THROW(ComputeBand(lower, X, upper, D, moment, TransitionRequest{}), LevelError);
}

} // namespace
} // namespace rovib::levels
