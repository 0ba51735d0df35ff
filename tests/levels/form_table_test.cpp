// Every potential form: its V(r) at a few radii against the closed form written here, through
// the library, the TOML reader and rovib-levels --curve; the levels of each analytic form against
// a sine-DVR calculation of the same closed form; and the MLR curve's own De, re and C_m tail.
#include "levels/form_definitions.h"
#include "levels/levels.h"
#include "levels/potential_forms.h"
#include "levels/reference_levels.h"
#include "levels/sine_dvr.h"
#include "levels_cli/input.h"
#include "support/test_support.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace rovib::levels::testing {
namespace {

// Pairs library potentials with closed forms written out by hand, and keeps the pairs in one list
// that several tests walk. Cases() builds the list afresh for each caller; a test takes a form's
// struct or its input text, gets a curve or levels from the library, the reader or the program,
// and measures them against the closed form. Empty text or a level count of 0 takes a case out of
// the tests that need them. The remaining tests cover what a list of values cannot: limits at long
// range, tails and walls beyond a table, and the exact wording and position of refusals.
constexpr double kLi2Mass = 3.5080017183;

// y_p(r; a) as the papers write it.
double YOf(double r, double a, int p) {
  // Runs from -1 as r goes to 0, through 0 at r = a, towards 1 at large r. The closed forms rely
  // on the zero at re and on the limit 1 far out.
  return (std::pow(r, p) - std::pow(a, p)) / (std::pow(r, p) + std::pow(a, p));
}

// The MLR curve of Li2 shipped in examples/levels/li2_mlr.toml, and its closed form.
Mlr Li2Mlr() {
  // These numbers are repeated as literals in MlrClosedForm, in the damped closed form and in the
  // input texts of Cases(), so a change here has to be made in all of them.
  Mlr mlr;
  mlr.De = 8516.78;
  mlr.re = 2.67299;
  mlr.p = 3;
  mlr.q = 3;
  mlr.beta = {-3.3872182862280455};
  mlr.m = {6, 8};
  mlr.C = {6.7190e6, 1.1263e8};
  return mlr;
}

double MlrClosedForm(double r) {
  const double De = 8516.78, re = 2.67299, b0 = -3.3872182862280455;
  auto u = [](double x) { return 6.7190e6 / std::pow(x, 6) + 1.1263e8 / std::pow(x, 8); };
  // This choice of binf fixes the long-range limit. Far out y tends to 1 and beta to binf, so
  // exp(-beta y) tends to u(re) / (2 De), e to 1 - u(r) / (2 De), and V to De - u(r) plus a term
  // in u(r)^2.
  const double binf = std::log(2 * De / u(re));
  const double y = YOf(r, re, 3);
  const double beta = binf * y + (1 - y) * b0;
  // At r = re the ratio is 1 and y is 0, so e vanishes and the minimum is exactly 0 whatever b0
  // is.
  const double e = 1 - u(r) / u(re) * std::exp(-beta * y);
  return De * e * e;
}

// One form: the struct, its input text, its closed form, the reduced mass and the radii.
struct FormCase {
  const char *name;
  PotentialForm form;
  // Empty for a table of points, whose data stand in a separate file; the tests that go through
  // text skip such a case.
  std::string toml; // the [potential] table
  std::function<double(double)> closed;
  double mass;
  // In ascending order: the program test takes the first and the last as the ends of its --curve
  // grid.
  std::vector<double> radii;
  int levels; // compared with the sine-DVR (0: none)
};

std::vector<FormCase> Cases() {
  const double we = 2169.81358, wexe = 13.28831, re_co = 1.128323;
  Morse constants;
  constants.re = re_co;
  // De and beta are left unset here, so the library has to derive them from we, wexe and the
  // reduced mass.
  constants.we = we;
  constants.wexe = wexe;
  Emo emo;
  emo.De = 8516.78;
  emo.re = 2.67299;
  emo.p = 3;
  emo.beta = {0.8684917486573343, 0.1};
  Mlr damped = Li2Mlr();
  damped.damping = Damping::TangToennies;
  damped.damping_b = 2.0;
  // One minus exp(-b r) times the sum of (b r)^k / k! for k = 0 to m, with b = 2.0 as in damping_b
  // above. Each pass turns the term for k into that for k + 1 by the factor b r / (k + 1), so no
  // factorial is formed.
  auto tang_toennies = [](double r, int m) {
    double sum = 0, term = 1;
    for (int k = 0; k <= m; ++k) {
      sum += term;
      term *= 2.0 * r / (k + 1);
    }
    return 1 - std::exp(-2.0 * r) * sum;
  };
  Points points;
  // 101 points from 0.8 to 2.8 angstrom, so the radii checked for this case, 0.8, 1.2 and 2.8, lie
  // within the table, both ends included.
  for (int i = 0; i <= 100; ++i) {
    points.r.push_back(0.8 + 0.02 * i);
    const double r = points.r.back();
    points.V.push_back(kCOMorseDe * std::pow(1 - std::exp(-kCOMorseBeta * (r - kCOMorseRe)), 2));
  }
  return {
      {"morse",
       Morse{kCOMorseDe, kCOMorseRe, kCOMorseBeta},
       "form = \"morse\"\nDe = 88575.80407050287\nre = 1.128323\nbeta = 2.324762756737991\n",
       [](double r) {
         return kCOMorseDe * std::pow(1 - std::exp(-kCOMorseBeta * (r - kCOMorseRe)), 2);
       },
       kCOMass,
       {0.9, 1.128323, 1.5, 3.0},
       8},
      {"morse of we and wexe",
       constants,
       "form = \"morse\"\nwe = 2169.81358\nwexe = 13.28831\nre = 1.128323\n",
       [=](double r) {
         // The inverse of we = 2 sqrt(De wexe): 2169.81358^2 / (4 * 13.28831) is about 88575.804
         // cm-1, the De that the plain Morse case gives directly.
         const double De = we * we / (4 * wexe);
         const double beta = std::sqrt(wexe * kCOMass / kRotational);
         return De * std::pow(1 - std::exp(-beta * (r - re_co)), 2);
       },
       kCOMass,
       {0.9, 1.2, 2.0},
       8},
      {"series",
       Series{2.1322, {0.0, 0.5, -0.3}},
       "form = \"series\"\nre_bohr = 2.1322\ncoefficients = [0.0, 0.5, -0.3]\n",
       [](double r) {
         // The expansion is in bohr and hartree while r comes in angstrom and V is wanted in cm-1,
         // hence both conversions. The coefficients begin with the linear term, so {0.0, 0.5,
         // -0.3} means 0 d + 0.5 d^2 - 0.3 d^3.
         const double d = r / kBohrInAngstrom - 2.1322;
         return (0.5 * d * d - 0.3 * d * d * d) * kHartreeInWavenumbers;
       },
       kCOMass,
       {0.9, 1.128, 1.3},
       0},
      {"points",
       points,
       "",
       [](double r) {
         return kCOMorseDe * std::pow(1 - std::exp(-kCOMorseBeta * (r - kCOMorseRe)), 2);
       },
       kCOMass,
       {0.8, 1.2, 2.8},
       0},
      {"mlr",
       Li2Mlr(),
       "form = \"mlr\"\nDe = 8516.78\nre = 2.67299\np = 3\nq = 3\nbeta = [-3.3872182862280455]\n"
       "m = [6, 8]\nC = [6.7190e6, 1.1263e8]\n",
       MlrClosedForm,
       kLi2Mass,
       {1.8, 2.67299, 3.5, 8.0, 30.0},
       8},
      {"mlr, damped",
       damped,
       "form = \"mlr\"\nDe = 8516.78\nre = 2.67299\np = 3\nbeta = [-3.3872182862280455]\n"
       "m = [6, 8]\nC = [6.7190e6, 1.1263e8]\ndamping = \"tang-toennies\"\ndamping_b = 2.0\n",
       [=](double r) {
         const double De = 8516.78, re = 2.67299, b0 = -3.3872182862280455;
         auto u = [&](double x) {
           return tang_toennies(x, 6) * 6.7190e6 / std::pow(x, 6) +
                  tang_toennies(x, 8) * 1.1263e8 / std::pow(x, 8);
         };
         // The damped u enters here too, not just in the ratio below; with the undamped one the
         // curve would no longer approach De as De - u(r).
         const double binf = std::log(2 * De / u(re));
         const double y = YOf(r, re, 3);
         const double e = 1 - u(r) / u(re) * std::exp(-(binf * y + (1 - y) * b0) * y);
         return De * e * e;
       },
       kLi2Mass,
       {2.0, 2.67299, 4.0, 12.0},
       0},
      {"emo",
       emo,
       "form = \"emo\"\nDe = 8516.78\nre = 2.67299\np = 3\nbeta = [0.8684917486573343, 0.1]\n",
       [](double r) {
         // The exponent coefficients are a polynomial in y_p about re: at r = re beta is the first
         // one alone, and far out it tends to the sum of both, about 0.9685.
         const double beta = 0.8684917486573343 + 0.1 * YOf(r, 2.67299, 3);
         return 8516.78 * std::pow(1 - std::exp(-beta * (r - 2.67299)), 2);
       },
       kLi2Mass,
       {2.0, 2.67299, 4.0, 9.0},
       8},
      {"lennard_jones",
       LennardJones{99.5, 3.757, 12, 6},
       "form = \"lennard_jones\"\nDe = 99.5\nre = 3.757\n",
       [](double r) {
         const double x = 3.757 / r;
         // The added 99.5 moves the zero of energy from the separated atoms to the minimum: at x =
         // 1 the bracket is 1 - 2 = -1, so V is 0 there and 99.5 far out.
         return 99.5 * (std::pow(x, 12) - 2 * std::pow(x, 6)) + 99.5;
       },
       19.981191562,
       {3.3, 3.757, 5.0, 10.0},
       4},
      {"lennard_jones (8, 4)",
       LennardJones{500, 2.5, 8, 4},
       "form = \"lennard_jones\"\nDe = 500\nre = 2.5\nn = 8\nm = 4\n",
       [](double r) {
         const double x = 2.5 / r;
         // The general form De (m x^n - n x^m) / (n - m) + De with n = 8 and m = 4. At x = 1 it is
         // 500 * (4 - 8) / 4 + 500 = 0, so the minimum stays at re for these powers as well.
         return 500 * (4 * std::pow(x, 8) - 8 * std::pow(x, 4)) / 4 + 500;
       },
       10.0,
       {2.2, 2.5, 4.0},
       6},
      {"dunham",
       Dunham{1.27455, 211115.98881125788, {-2.364519093869018, 3.664699016998417}},
       "form = \"dunham\"\nre = 1.27455\na0 = 211115.98881125788\n"
       "a = [-2.364519093869018, 3.664699016998417]\n",
       [](double r) {
         // The displacement relative to re has no unit, so a0 carries the energy and the
         // coefficients in a are pure numbers multiplying xi and xi^2 inside the bracket.
         const double xi = (r - 1.27455) / 1.27455;
         return 211115.98881125788 * xi * xi *
                (1 - 2.364519093869018 * xi + 3.664699016998417 * xi * xi);
       },
       0.979593,
       {1.0, 1.27455, 1.6},
       5},
      // A harmonic G = we (v + 1/2) with a constant B: f = r+ - r- over 2 is |r^2 - re^2|/(2r),
      // and G = we^2 mu f^2/(4 hbar^2/2) at both turning points.
      {"rkr",
       Rkr{{2169.81358}, {1.93128087}, 10, std::nullopt, 40},
       "form = \"rkr\"\nG = [2169.81358]\nB = [1.93128087]\nv_max = 10\npoints_per_level = 40\n",
       [](double r) {
         // The constant B fixes the equilibrium distance through B = kRotational / (mass * re^2).
         // Here that gives re near 1.128323 angstrom, which is why that radius is among those
         // checked.
         const double re2 = kRotational / (kCOMass * 1.93128087);
         const double f = std::fabs(r * r - re2) / (2 * r);
         return 2169.81358 * 2169.81358 * kCOMass * f * f / (4 * kRotational);
       },
       kCOMass,
       {1.0, 1.1, 1.128323, 1.2, 1.35},
       0},
  };
}

// A table is its spline between the points: 0.02 angstrom steps of a Morse curve hold it to about
// 1 cm-1 at most; the 440 turning points of the RKR case to 1e-6 cm-1 (measured: 1.2e-8 cm-1
// over the span of its points).
double ToleranceOf(const PotentialForm &form, double V) {
  // Asked of the variant rather than of a field in FormCase, so a new tabulated form needs its own
  // branch here or it is held to the tight analytic tolerance.
  if (std::holds_alternative<Points>(form))
    return 1.0;
  if (std::holds_alternative<Rkr>(form))
    return 1e-6;
  // Relative for large V, with an absolute floor for the minimum: 1e-9 cm-1 where V = 0, and about
  // 8.9e-5 cm-1 where V is near 88576. A purely relative bound would demand exact zeros at re.
  return 1e-9 * (1 + std::fabs(V));
}

TEST(LevelsFormTable, EachFormsValuesAreItsClosedForm) {
  for (const FormCase &c : Cases()) {
    // The mass goes to the constructor for every form, since the Morse curve of we and wexe and
    // the RKR curve depend on it.
    const Curve curve(c.form, c.mass);
    const std::vector<double> V = curve.Values(c.radii);
    for (std::size_t i = 0; i < c.radii.size(); ++i) {
      const double tolerance = ToleranceOf(c.form, V[i]);
      EXPECT_NEAR(c.closed(c.radii[i]), V[i], tolerance) << c.name << " at r = " << c.radii[i];
    }
  }
}

TEST(LevelsFormTable, EachFormIsReadFromItsInput) {
  for (const FormCase &c : Cases()) {
    if (c.toml.empty())
      continue; // a table's file is read in levels_cli/input_test.cpp
    std::ostringstream text;
    text.precision(17);
    text << "[molecule]\nreduced_mass = " << c.mass << "\n[potential]\n" << c.toml;
    const levels_cli::Input input = levels_cli::ParseInput(text.str(), "in.toml");
    EXPECT_EQ(c.form.index(), input.potential.index()) << c.name;
    EXPECT_EQ(FormName(c.form), FormName(input.potential)) << c.name;
    // Both curves are built with c.mass, not with the mass read from the text, so a difference in
    // the values can come from the potential alone.
    const std::vector<double> read = Curve(input.potential, c.mass).Values(c.radii);
    const std::vector<double> given = Curve(c.form, c.mass).Values(c.radii);
    // Compared without a tolerance, because the text and the struct spell the same decimal
    // numbers. Where the text leaves a key out, the reader's default must match the struct: n = 12
    // and m = 6 for the first Lennard-Jones case, and an outcome equal to q = 3 for the damped
    // MLR.
    EXPECT_EQ(given, read) << c.name;
  }
}

// rovib-levels --curve prints the closed form at the radii asked for.
TEST(LevelsFormTable, EachFormsCurveIsPrintedByTheProgram) {
  for (const FormCase &c : Cases()) {
    if (c.toml.empty())
      continue;
    const rovib::testing::TempDir dir;
    std::ostringstream text;
    // Seventeen significant digits carry a double through text unchanged. At the stream's default
    // of six, the Li2 mass would arrive as 3.508, about 5e-7 off in relative terms, and the
    // centrifugal column would miss its bound of 1e-12.
    text.precision(17);
    text << "[molecule]\nreduced_mass = " << c.mass << "\n[potential]\n" << c.toml;
    rovib::testing::WriteFile(dir / "in.toml", text.str());
    rovib::testing::RunOptions options;
    const double r_min = c.radii.front(), r_max = c.radii.back();
    std::ostringstream grid;
    grid.precision(17);
    // The third number counts intervals, so 4 gives the 5 rows expected below. For the first Morse
    // case they run from 0.9 to 3.0 angstrom in steps of 0.525.
    grid << r_min << "," << r_max << ",4";
    options.arguments = {"in.toml", "--curve", "--grid", grid.str(), "--J", "3"};
    const rovib::testing::ProcessResult run =
        rovib::testing::RunBinary(ROVIB_LEVELS_BINARY, dir.path(), "", options);
    // Fatal, so that a failed run reports the program's own error text instead of a string of
    // mismatches on missing output.
    ASSERT_EQ(0, run.status) << c.name << ": " << run.err;
    std::istringstream lines(run.out);
    std::string line;
    int rows = 0;
    bool header = false;
    while (std::getline(lines, line)) {
      if (line.empty() || line[0] == '#')
        continue;
      // The first line that is neither blank nor a comment has to be the column heading; the rows
      // after it are read as numbers.
      if (!header) {
        EXPECT_EQ("r\tV\tcentrifugal\tV_J", line) << c.name;
        header = true;
        continue;
      }
      std::istringstream cells(line);
      double r = 0, V = 0, centrifugal = 0, rotating_V = 0;
      cells >> r >> V >> centrifugal >> rotating_V;
      // The closed form is taken at the printed r, so this holds the two columns against each
      // other and does not depend on how the program spaces its grid.
      EXPECT_NEAR(c.closed(r), V, ToleranceOf(c.form, V)) << c.name << " at r = " << r;
      // The factor 12 is J(J + 1) for the J = 3 asked for above.
      EXPECT_NEAR(12 * kRotational / (c.mass * r * r), centrifugal, 1e-12 * centrifugal);
      // An exact comparison of numbers read back from text, so rounding the columns on output
      // would show up here.
      EXPECT_EQ(V + centrifugal, rotating_V);
      ++rows;
    }
    // Without this count, output that held no rows would pass, since the checks in the loop would
    // not run.
    EXPECT_EQ(5, rows) << c.name;
  }
}

// Each analytic form's levels against a sine-DVR calculation of its closed form, within what the
// Morse levels meet against their exact values (1e-6 cm-1 at the default tolerance).
TEST(LevelsFormTable, EachAnalyticFormsLevelsAreTheSineDvrs) {
  for (const FormCase &c : Cases()) {
    if (c.levels == 0)
      continue;
    LevelRequest request;
    // The member has to hold a vector before -> can append to it, hence the assignment of an empty
    // one.
    request.v = std::vector<int>();
    for (int v = 0; v < c.levels; ++v)
      request.v->push_back(v);
    const LevelTable table = ComputeLevels(c.form, c.mass, request);
    // Fatal because the loop below indexes table.levels by v, and a short table would be read past
    // its end.
    ASSERT_EQ(static_cast<std::size_t>(c.levels), table.levels.size()) << c.name;
    // The reference takes its box from the grid that ComputeLevels chose, so the wave functions
    // are confined to the same range in both calculations and a difference in box size cannot
    // enter the comparison.
    const std::vector<double> reference = SineDvrLevels(
        c.closed, kRotational / c.mass, table.grid.r_min, table.grid.r_max, 500, c.levels);
    for (std::size_t v = 0; v < reference.size(); ++v)
      EXPECT_NEAR(reference[v], table.levels[v].E, 1e-6) << c.name << ", v = " << v;
  }
}

// The sine-DVR itself against the exact Morse levels, so that the comparison above is sound.
TEST(LevelsFormTable, TheSineDvrGivesTheExactMorseLevels) {
  // The box is fixed here rather than taken from ComputeLevels, which keeps this check apart from
  // the level search. Ten levels cover the eight that the Morse cases compare, and the bound of
  // 1e-7 is ten times tighter than theirs.
  const std::vector<double> levels = SineDvrLevels(
      [](double r) {
        return kCOMorseDe * std::pow(1 - std::exp(-kCOMorseBeta * (r - kCOMorseRe)), 2);
      },
      kRotational / kCOMass, 0.75, 1.9, 500, 10);
  for (int v = 0; v < 10; ++v)
    EXPECT_NEAR(MorseLevel(kCOMorseDe, kCOMorseBeta, kCOMass, v),
                levels[static_cast<std::size_t>(v)], 1e-7)
        << "v = " << v;
}

// The MLR curve has its own minimum 0 at re, the asymptote De and the tail u_LR far out.
TEST(LevelsFormTable, AnMlrCurveReproducesItsDeReAndLongRangeTail) {
  const Curve curve(Li2Mlr(), kLi2Mass);
  const double re = 2.67299, De = 8516.78, h = 1e-5;
  EXPECT_NEAR(0, curve(re), 1e-9);
  // In a central difference the quadratic term of the well cancels, so the quotient is near 0 only
  // if the minimum lies at re; the two checks after it tell a minimum from a maximum.
  EXPECT_NEAR(0, (curve(re + h) - curve(re - h)) / (2 * h), 1e-5);
  EXPECT_GT(curve(re + 0.01), 0);
  EXPECT_GT(curve(re - 0.01), 0);
  // At 1e4 angstrom the C6 term is about 6.7e6 / 1e24, far below the tolerance, so the curve must
  // equal De there.
  EXPECT_NEAR(De, curve(1e4), 1e-9);
  // The allowed relative deviation shrinks with distance: 40 / 50^3 = 3.2e-4 at 50 angstrom and
  // 4e-5 at 100, so an error in the C6 coefficient cannot hide behind a loose bound.
  for (double r : {50.0, 100.0, 200.0}) {
    const double tail = 6.7190e6 / std::pow(r, 6) + 1.1263e8 / std::pow(r, 8);
    // De - V = u_LR (1 + O(1/r^p)): beta(r) reaches beta_inf as y_p(r; r_ref) reaches 1, and with
    // p = 3 > m_last - m_first the C6 and C8 terms are the curve's own to that order.
    EXPECT_LT(std::fabs((De - curve(r)) / tail - 1), 40 / std::pow(r, 3)) << "r = " << r;
  }
  // The tail power handed on with the model is the smallest of the powers m, the one that
  // dominates at long range.
  EXPECT_EQ(6, (MlrModel(Li2Mlr(), kLi2Mass).hints.tail_power));
}

// Morse curves of we and wexe have the levels we (v + 1/2) - wexe (v + 1/2)^2, and need the mass.
TEST(LevelsFormTable, AMorseCurveOfWeAndWexeHasTheirLevels) {
  Morse constants;
  constants.re = 1.128323;
  constants.we = 2169.81358;
  constants.wexe = 13.28831;
  LevelRequest request;
  // The gap up to v = 20 tests the anharmonic term: with n = 20.5 it takes about 5584 cm-1 off the
  // harmonic 44481, while at v = 0 it takes off 3.3.
  request.v = std::vector<int>{0, 1, 3, 20};
  const LevelTable table = ComputeLevels(constants, kCOMass, request);
  ASSERT_EQ(4u, table.levels.size());
  for (const Level &level : table.levels) {
    const double n = level.v + 0.5;
    EXPECT_NEAR(2169.81358 * n - 13.28831 * n * n, level.E, 1e-6) << "v = " << level.v;
  }
  // The derived De is reported in the table's first note, and its digits are those of we^2 / (4
  // wexe).
  EXPECT_NE(std::string::npos, table.notes.front().find("De = 88575.80407"));
  // With a mass of 0 no beta can be derived, so building the curve itself must throw, before any
  // value is asked for.
  EXPECT_THROW(Curve(constants, 0), LevelError);
}

TEST(LevelsFormTable, EachFormsBadParametersAreRefused) {
  Mlr unequal = Li2Mlr();
  unequal.C.pop_back();
  Mlr undamped = Li2Mlr();
  // Damping is switched on but damping_b stays unset, so the damping function has no range.
  undamped.damping = Damping::TangToennies;
  Mlr negative = Li2Mlr();
  // Negative coefficients make u_LR(re) negative, and the logarithm of 2 De / u_LR(re) would then
  // have no real value.
  negative.C = {-1e6, -1e7};
  Mlr unsorted = Li2Mlr();
  unsorted.m = {8, 6};
  // Swapped together with m, so each coefficient stays with its power and the order is the sole
  // ground for refusal.
  unsorted.C = {1.1263e8, 6.7190e6};
  Mlr repeated = Li2Mlr();
  repeated.m = {6, 6};
  Morse both{1000, 1, 1};
  both.we = 100;
  both.wexe = 1;
  Morse half;
  half.re = 1;
  // wexe stays unset: one constant of the pair does not determine the curve.
  half.we = 100;
  Emo empty;
  empty.De = 1000;
  empty.re = 1;
  empty.p = 3;
  // Each entry pairs a form with a fragment of its message, so the test also fails when a form is
  // refused for another reason than the one intended.
  const struct {
    PotentialForm form;
    const char *message;
  } cases[] = {
      {unequal, "2 powers m but 1 coefficients C"},
      {undamped, "needs damping_b"},
      {negative, "u_LR(re)"},
      {unsorted, "the powers m must increase: m = 6 follows m = 8"},
      {repeated, "the powers m must increase: m = 6 follows m = 6"},
      {both, "not both"},
      {half, "we, wexe and re must be positive"},
      {empty, "no beta coefficients"},
      {LennardJones{100, 3, 6, 6}, "need n > m >= 1"},
      {LennardJones{-1, 3, 12, 6}, "De and re must be positive"},
      {Dunham{1.2, 0, {}}, "re and a0 must be positive"},
      {Dunham{1.2, 1e5, {std::nan("")}}, "not a finite number"},
      {Rkr{{}, {1.9}, 10}, "needs G"},
      {Rkr{{2169.8, -13.3}, {-1.9}, 10}, "G1 (omega_e) and B0 (Be) must be positive"},
      {Rkr{{2169.8, NAN}, {1.9}, 10}, "a coefficient of G is not a finite number"},
      {Rkr{{2169.8}, {1.9}, 501}, "v_max must lie between 0 and 500"},
      {Rkr{{2169.8}, {1.9}, 10, std::nullopt, 1}, "points_per_level must lie between 2"},
      {Rkr{{2169.8}, {1.9}, 10, -5.0}, "the asymptote must be a positive"},
      {Rkr{{2169.8}, {1e30}, 10}, "B0 = 1e+30 cm-1 is beyond"},
  };
  for (const auto &c : cases) {
    try {
      CheckPotential(c.form);
      // Reached when CheckPotential returns normally. An exception of a type other than LevelError
      // passes the handler below and fails the test as well.
      ADD_FAILURE() << "not refused: " << c.message;
    } catch (const LevelError &error) {
      EXPECT_NE(std::string::npos, std::string(error.what()).find(c.message)) << error.what();
    }
  }
}

} // namespace
} // namespace rovib::levels::testing

namespace rovib::levels::testing {
namespace {

// The Lennard-Jones (12, 6) curve of Ar2 every 0.01 angstrom from 3.2 to 8 angstrom.
Points LennardJonesTable() {
  Points points;
  // 481 points; the last falls at 3.2 + 4.8 = 8 angstrom, so the tail test's radii from 8.5 up lie
  // beyond the table.
  for (int i = 0; i <= 480; ++i) {
    const double r = 3.2 + 0.01 * i, x = 3.757 / r;
    points.r.push_back(r);
    points.V.push_back(99.5 * (std::pow(x, 12) - 2 * std::pow(x, 6)) + 99.5);
  }
  return points;
}

double LennardJonesAt(double r) {
  const double x = 3.757 / r;
  return 99.5 * (std::pow(x, 12) - 2 * std::pow(x, 6)) + 99.5;
}

// A table's inverse-power tail, given or fitted to its last points, is the curve's own tail where
// the exponential approach is not; so is an inverse-power wall, nearly.
TEST(LevelsFormTable, ATablesInversePowerTailAndWallFollowTheCurve) {
  Points fitted = LennardJonesTable();
  fitted.tail = TableTail::InversePower;
  // Powers without coefficients: tail_C and the asymptote stay unset, so both have to come from
  // the table's last points.
  fitted.tail_m = {6, 12};
  Points given = fitted;
  // The tail is written as asymptote - sum of C_m / r^m. Expanding the Lennard-Jones curve gives
  // C6 = 2 De re^6 and C12 = -De re^12; the second is negative because the r^-12 term raises the
  // potential.
  given.tail_C = {2 * 99.5 * std::pow(3.757, 6), -99.5 * std::pow(3.757, 12)};
  given.asymptote = 99.5;
  Points exponential = LennardJonesTable();
  exponential.asymptote = 99.5;
  for (const Points *points : {&fitted, &given}) {
    const Curve curve(*points);
    // For the fitted table this is a result, not an echo: 99.5 was never given to it.
    EXPECT_NEAR(99.5, curve.Asymptote(), 1e-9);
    for (double r : {8.5, 12.0, 30.0})
      EXPECT_NEAR(LennardJonesAt(r), curve(r), 1e-9 * 99.5) << "r = " << r;
  }
  // The exponential approach is 0.08 cm-1 off at 12 angstrom.
  EXPECT_GT(std::fabs(LennardJonesAt(12.0) - Curve(exponential)(12.0)), 0.05);

  // A wall that is an inverse power, A + B (2/r)^9, tabulated from 2 angstrom: the inverse-power
  // wall below the table is that power, the exponential one is not.
  Points power;
  // 401 points from 2 to 6 angstrom. The radii tested below, 1.9 to 1.5, all lie inside the first
  // point, where the wall continuation alone decides the value.
  for (int i = 0; i <= 400; ++i) {
    power.r.push_back(2.0 + 0.01 * i);
    power.V.push_back(100 + 5000 * std::pow(2.0 / power.r.back(), 9));
  }
  power.asymptote = 100;
  Points walled = power;
  walled.inner_wall = InnerWall::InversePower;
  for (double r : {1.9, 1.7, 1.5}) {
    const double exact = 100 + 5000 * std::pow(2.0 / r, 9);
    EXPECT_NEAR(1, Curve(walled)(r) / exact, 1e-4) << "r = " << r;
    EXPECT_GT(std::fabs(1 - Curve(power)(r) / exact), 1e-2) << "r = " << r;
  }

  LevelRequest request;
  // A level above the four (v = 0 to 3) that the sine-DVR test compares for this curve, computed
  // once from the analytic form and once from the table with its fitted tail.
  request.v = std::vector<int>{5};
  const double E =
      ComputeLevels(LennardJones{99.5, 3.757, 12, 6}, 19.981191562, request).levels[0].E;
  EXPECT_NEAR(E, ComputeLevels(fitted, 19.981191562, request).levels[0].E, 1e-3);
}

TEST(LevelsFormTable, ATablesTailIsReadFromItsOwnTable) {
  const rovib::testing::TempDir dir;
  std::string file;
  const Points points = LennardJonesTable();
  // std::to_string keeps six decimals. That suffices for radii 0.01 apart, and the checks below
  // look at the tail and wall settings, not at the potential values.
  for (std::size_t i = 0; i < points.r.size(); ++i)
    file += std::to_string(points.r[i]) + " " + std::to_string(points.V[i]) + "\n";
  rovib::testing::WriteFile(dir / "lj.txt", file);
  const std::string head = "[molecule]\nreduced_mass = 20\n[potential]\nform = \"points\"\n"
                           "file = \"lj.txt\"\nr_unit = \"angstrom\"\nenergy_unit = \"cm-1\"\n"
                           "inner_wall = \"inverse-power\"\n";
  // The text is passed in directly and in.toml is never written; its path points to the directory
  // that holds lj.txt and opens the error messages.
  const levels_cli::Input input = levels_cli::ParseInput(
      head + "[potential.tail]\nform = \"inverse-power\"\nm = [6, 12]\nC = [1e6, -1e8]\n",
      dir / "in.toml");
  const auto &read = std::get<Points>(input.potential);
  EXPECT_EQ(TableTail::InversePower, read.tail);
  EXPECT_EQ((std::vector<int>{6, 12}), read.tail_m);
  EXPECT_EQ((std::vector<double>{1e6, -1e8}), read.tail_C);
  EXPECT_EQ(InnerWall::InversePower, read.inner_wall);
  const struct {
    std::string tail;
    std::string message;
  } refused[] = {
      {"[potential.tail]\nform = \"inverse-power\"\nn = [6]\n",
       "in.toml:11:1: potential.tail.n: unknown key (known: form, m, C)"},
      {"[potential.tail]\nform = \"power\"\n",
       "in.toml:10:8: potential.tail.form: must be \"exponential\" or \"inverse-power\""},
      {"tail = 3\n", "in.toml:9:8: potential.tail: must be a table, not an integer"},
  };
  for (const auto &c : refused) {
    try {
      levels_cli::ParseInput(head + c.tail, dir / "in.toml");
      ADD_FAILURE() << "not refused: " << c.tail;
    } catch (const std::exception &error) {
      // Position 0 requires the message to begin with the path, line and column, so the place of
      // the fault is tested along with its wording.
      EXPECT_EQ(0u, std::string(error.what()).find(dir / c.message)) << error.what();
    }
  }
  Points exponential_with_C = LennardJonesTable();
  // Powers belong to an inverse-power tail; giving them while the tail keeps its default form is a
  // contradiction that is refused rather than ignored.
  exponential_with_C.tail_m = {6};
  EXPECT_THROW(CheckPotential(exponential_with_C), LevelError);
  Points no_powers = LennardJonesTable();
  no_powers.tail = TableTail::InversePower;
  EXPECT_THROW(CheckPotential(no_powers), LevelError);
}

} // namespace
} // namespace rovib::levels::testing

namespace rovib::levels::testing {
namespace {

// What a form's keys cannot say alone is refused by the reader too, naming the [potential] table.
TEST(LevelsFormTable, TheReaderRefusesWhatTheFormsCheckRefuses) {
  const std::string molecule = "[molecule]\nreduced_mass = 7\n[potential]\n";
  // In the last case G(v) = 2169.8 (v + 1/2) - 13.3 (v + 1/2)^2 has its maximum at v + 1/2 =
  // 2169.8 / 26.6 = 81.57, that is v = 81.07, so turning points up to v_max = 90 cannot exist.
  const struct {
    std::string potential;
    std::string message;
  } cases[] = {
      {"form = \"morse\"\nDe = 1000\nre = 1\nbeta = 2\nwe = 100\nwexe = 1\n",
       "in.toml:3:1: potential: morse potential: give De and beta, or we and wexe, not both"},
      {"form = \"morse\"\nre = 1\nwe = 100\n",
       "in.toml:3:1: potential.beta: missing key: give the range parameter (1/angstrom)"},
      {"form = \"mlr\"\nDe = 1000\nre = 3\np = 3\nbeta = [0.1]\nm = [6, 8]\nC = [1e6]\n",
       "in.toml:3:1: potential: mlr potential: 2 powers m but 1 coefficients C"},
      {"form = \"mlr\"\nDe = 1000\nre = 3\np = 0\nbeta = [0.1]\nm = [6]\nC = [1e6]\n",
       "in.toml:7:5: potential.p: must be an integer from 1 to"},
      {"form = \"mlr\"\nDe = 1000\nre = 3\np = 3\nbeta = [0.1]\nm = [6.5]\nC = [1e6]\n",
       "in.toml:9:6: potential.m[0]: must be an integer, not a floating-point number"},
      {"form = \"lennard_jones\"\nDe = 100\nre = 3\nn = 6\n",
       "in.toml:3:1: potential: lennard_jones potential: need n > m >= 1, got n = 6 and m = 6"},
      {"form = \"emo\"\nDe = 100\nre = 3\np = 3\n",
       "in.toml:3:1: potential.beta: missing key: give the exponent coefficients"},
      {"form = \"dunham\"\nre = 1.2\na0 = 1e5\nb = [1]\n",
       "in.toml:7:1: potential.b: unknown key of form \"dunham\" (known: form, re, a0, a)"},
      {"form = \"rkr\"\nG = [2169.8]\nB = [1.9]\n",
       "in.toml:3:1: potential.v_max: missing key: give the highest v of the turning points"},
      {"form = \"rkr\"\nG = [2169.8]\nB = [1.9]\nv_max = 2.5\n",
       "in.toml:7:9: potential.v_max: must be an integer, not a floating-point number"},
      // What needs the reduced mass too is refused on reading, at the [potential] table.
      {"form = \"rkr\"\nG = [2169.8, -13.3]\nB = [1.9]\nv_max = 90\n",
       "in.toml:3:1: potential: rkr potential: G(v) stops rising at v = 81"},
  };
  for (const auto &c : cases) {
    try {
      levels_cli::ParseInput(molecule + c.potential, "in.toml");
      ADD_FAILURE() << "not refused: " << c.potential;
    } catch (const std::exception &error) {
      // The expected text must open the message, but it may stop short of its end, as the limit
      // after "an integer from 1 to" does.
      EXPECT_EQ(0u, std::string(error.what()).find(c.message)) << error.what();
    }
  }
}

} // namespace
} // namespace rovib::levels::testing
