// Whole runs of `rovib --double` on the Morse curve of CO as its power series to d^14, at J = 0
// on grids of 4000 intervals and more. The double mode must give the exact Morse energy within
// 1e-6 cm-1 with the right node count and no warnings, a Bv within 1e-10 of a converged value
// that this file computes on its own (a finite-difference solve of the same series, extrapolated
// over the step and checked against the exact energy first), and must reach a threshold of
// 1e-8 cm-1 in a few passes. On the same grid the default mode misses the energy by 0.2 cm-1.
#include "potential/parameters.h"
#include "support/test_support.h"

#include <array>
#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace rovib::testing {
namespace {

// The units the double mode converts with, at their double values.
constexpr double kHartree = potential::kHartree.In<double>();
constexpr double kBohr = potential::kBohr.In<double>();
constexpr double kFactor = potential::kFKPerMass.In<double>(); // FK per atomic mass unit

// 12C16O: omega_e, omega_e x_e (cm-1), reduced mass (u) and re (Angstrom).
constexpr double kWe = 2169.81358;
constexpr double kWexe = 13.28831;
const double kMass = 12.0 * 15.9949146 / (12.0 + 15.9949146);
constexpr double kRe = 1.128323;
const double kFK = kMass * kFactor;

double MorseEnergy(int v) {
  const double n = v + 0.5;
  return kWe * n - kWexe * n * n;
}

// The curve De (1 - exp(-a d))^2 as its Taylor series to d^14, with the coefficients in the
// atomic units of the input: C[k] in hartree/bohr^(k-1) for k = 2..15.
std::array<double, 16> MorseSeriesInAtomicUnits() {
  const double a = std::sqrt(kWexe * kFK), De = kWe * kWe / (4 * kWexe);
  std::array<double, 16> C = MorseSeries(De, a);
  for (int n = 1; n <= 14; ++n) {
    double &Ck = C[static_cast<std::size_t>(n + 1)];
    Ck = Ck * std::pow(kBohr, n) / kHartree;
  }
  return C;
}

// The potential the program builds from that input, in cm-1 at r in Angstrom: the
// coefficients and Re converted back with the same constants, summed by Horner's rule.
class Series {
public:
  explicit Series(const std::array<double, 16> &C) : re_(kRe / kBohr * kBohr) {
    for (int k = 2; k <= 15; ++k) {
      const auto i = static_cast<std::size_t>(k);
      c_[i] = C[i] * kHartree / std::pow(kBohr, k - 1);
    }
  }
  double operator()(double r) const {
    const double d = r - re_;
    double sum = 0;
    for (std::size_t k = 15; k >= 2; --k)
      sum = sum * d + c_[k];
    return sum * d;
  }

private:
  double re_;
  std::array<double, 16> c_{};
};

struct Moments {
  double E = 0;
  double inverse_square = 0; // <1/r^2>, Angstrom^-2
};

// The level with v nodes of -(1/FK) psi'' + U psi = E psi on n intervals of [r1, r2], psi = 0 at
// both ends, with the three-point second difference: the eigenvalue by bisection on the Sturm
// count of the tridiagonal matrix, the eigenvector by inverse iteration, <1/r^2> by the
// trapezoid rule (the end points are zero).
Moments FiniteDifferenceLevel(const Series &U, double r1, double r2, std::size_t n, int v) {
  const double h = (r2 - r1) / static_cast<double>(n);
  const double off = -1 / (kFK * h * h);
  const std::size_t m = n - 1; // interior points
  std::vector<double> r(m), diagonal(m);
  double lowest = 0, highest = 0;
  for (std::size_t i = 0; i < m; ++i) {
    r[i] = r1 + static_cast<double>(i + 1) * h;
    diagonal[i] = -2 * off + U(r[i]);
    lowest = i == 0 ? diagonal[i] : std::fmin(lowest, diagonal[i]);
    highest = i == 0 ? diagonal[i] : std::fmax(highest, diagonal[i]);
  }
  // A pivot of exactly zero is moved off zero by a tiny amount, as in LAPACK's bisection.
  const double tiny = std::fabs(off) * 1e-16;
  const auto count_below = [&](double x) {
    int count = 0;
    double pivot = 1;
    for (std::size_t i = 0; i < m; ++i) {
      pivot = diagonal[i] - x - (i == 0 ? 0 : off * off / pivot);
      if (pivot == 0)
        pivot = -tiny;
      if (pivot < 0)
        ++count;
    }
    return count;
  };
  // Gershgorin's bounds hold every eigenvalue; halve until the bracket is one rounding wide.
  double lo = lowest + 2 * off, hi = highest - 2 * off;
  for (;;) {
    const double mid = 0.5 * (lo + hi);
    if (!(mid > lo && mid < hi))
      break;
    if (count_below(mid) > v)
      hi = mid;
    else
      lo = mid;
  }
  Moments level;
  level.E = 0.5 * (lo + hi);

  // Three steps of inverse iteration, each a solve of (T - E) y = x by Gaussian elimination
  // with partial pivoting (the matrix is indefinite above the ground level).
  std::vector<double> x(m, 1.0);
  for (int pass = 0; pass < 3; ++pass) {
    std::vector<double> d(m), upper(m, off), upper2(m, 0.0), y = x;
    for (std::size_t i = 0; i < m; ++i)
      d[i] = diagonal[i] - level.E;
    for (std::size_t i = 0; i + 1 < m; ++i) {
      if (std::fabs(d[i]) >= std::fabs(off)) {
        const double factor = off / d[i];
        d[i + 1] -= factor * upper[i];
        y[i + 1] -= factor * y[i];
      } else { // row i + 1 becomes the pivot row
        const double factor = d[i] / off;
        const double below = d[i + 1];
        d[i] = off;
        d[i + 1] = upper[i] - factor * below;
        upper[i] = below;
        if (i + 2 < m) {
          upper2[i] = upper[i + 1];
          upper[i + 1] = -factor * upper2[i];
        }
        std::swap(y[i], y[i + 1]);
        y[i + 1] -= factor * y[i];
      }
    }
    double largest = 0;
    for (std::size_t i = m; i-- > 0;) {
      double sum = y[i];
      if (i + 1 < m)
        sum -= upper[i] * y[i + 1];
      if (i + 2 < m)
        sum -= upper2[i] * y[i + 2];
      y[i] = sum / (d[i] == 0 ? tiny : d[i]);
      largest = std::fmax(largest, std::fabs(y[i]));
    }
    for (std::size_t i = 0; i < m; ++i)
      x[i] = y[i] / largest;
  }
  double weight = 0, moment = 0;
  for (std::size_t i = 0; i < m; ++i) {
    weight += x[i] * x[i];
    moment += x[i] * x[i] / (r[i] * r[i]);
  }
  level.inverse_square = moment / weight;
  return level;
}

// The reference level: the finite-difference level on steps h, h/2 and h/4, whose error is a
// series in h^2, extrapolated twice by Richardson's rule. `change` is how much the second
// extrapolation moved <1/r^2>, relative: a measure of what is left.
struct Reference {
  Moments level;
  double change = 0;
};

Reference ReferenceLevel(const Series &U, double r1, double r2, std::size_t n, int v) {
  const Moments f[3] = {FiniteDifferenceLevel(U, r1, r2, n, v),
                        FiniteDifferenceLevel(U, r1, r2, 2 * n, v),
                        FiniteDifferenceLevel(U, r1, r2, 4 * n, v)};
  const auto once = [](double coarse, double fine) { return (4 * fine - coarse) / 3; };
  const auto twice = [&](double a, double b, double c) {
    return (16 * once(b, c) - once(a, b)) / 15;
  };
  Reference reference;
  reference.level.E = twice(f[0].E, f[1].E, f[2].E);
  reference.level.inverse_square =
      twice(f[0].inverse_square, f[1].inverse_square, f[2].inverse_square);
  reference.change = std::fabs(
      once(f[1].inverse_square, f[2].inverse_square) / reference.level.inverse_square - 1);
  return reference;
}

std::string Input(double r1, double r2, int sn, double guess, double tre,
                  const std::array<double, 16> &C) {
  return LevelInput(r1, r2, sn, guess, tre, kMass, kRe / kBohr, C);
}

// What a run left: its status, the summary's values, and two of its files.
struct Outcome {
  int status = -1;
  std::string summary;
  Summary values;
  std::string steps;
  std::string wavefunction;
};

Outcome RunLevel(const std::string &input, const std::vector<std::string> &arguments) {
  TempDir dir;
  RunOptions options;
  options.arguments = arguments;
  const ProcessResult result = RunBinary(RovibBinary(), dir.path(), input, options);
  Outcome run;
  run.status = result.status;
  run.summary = result.out + result.err;
  run.values = ReadSummary(result.out);
  if (Exists(dir / "STEPS.OUT"))
    run.steps = ReadFile(dir / "STEPS.OUT");
  if (Exists(dir / "Wavefunction.OUT"))
    run.wavefunction = ReadFile(dir / "Wavefunction.OUT");
  return run;
}

// The records of STEPS.OUT, each " dE=" and a value, ended by CR LF; -1 when a line is not one.
int StepRecords(const std::string &steps) {
  int records = 0;
  std::size_t start = 0;
  while (start < steps.size()) {
    const std::size_t end = steps.find("\r\n", start);
    if (end == std::string::npos || steps.compare(start, 4, " dE=") != 0)
      return -1;
    ++records;
    start = end + 2;
  }
  return records;
}

// Per level, grid ends where the WKB integral from the turning points reaches about 20: the
// tails end near 1e-10, far below the warning's 1e-5, the series is above 28000 cm-1 at both
// ends, and it is never used where its truncation shows (within these ranges the exact Morse
// curve gives levels within 1e-8 cm-1 and Bv within 3e-12 of the series').
struct LevelCase {
  int v;
  double r1, r2;
  int sn;
  double guess_offset; // cm-1 from the exact level
};
const LevelCase kLevels[] = {
    {0, 0.85, 1.49, 4000, +40},
    {3, 0.82, 1.56, 6000, -40},
    {6, 0.80, 1.62, 8000, +30},
};

// Reference steps of (r2 - r1)/2000, /4000 and /8000. After two extrapolations the energy is
// within 5e-8 cm-1 of the Morse level (the rounding of a matrix whose diagonal reaches
// 2/(FK h^2) ~ 1e9 cm-1), and the second extrapolation moves <1/r^2> by at most 3e-12.
constexpr std::size_t kReferenceIntervals = 2000;

TEST(DoubleMode, MorseLevelsOfCarbonMonoxide) {
  const std::array<double, 16> C = MorseSeriesInAtomicUnits();
  const Series U(C);
  for (const LevelCase &level_case : kLevels) {
    SCOPED_TRACE("v=" + std::to_string(level_case.v));
    const double exact = MorseEnergy(level_case.v);
    const double guess = exact + level_case.guess_offset;
    ASSERT_GT(U(level_case.r1), guess);
    ASSERT_GT(U(level_case.r2), guess);

    // The reference must itself be converged well inside the tolerances below.
    const Reference reference =
        ReferenceLevel(U, level_case.r1, level_case.r2, kReferenceIntervals, level_case.v);
    ASSERT_NEAR(exact, reference.level.E, 5e-7);
    ASSERT_LT(reference.change, 1e-10);
    const double reference_Bv = reference.level.inverse_square / kFK;

    const Outcome run =
        RunLevel(Input(level_case.r1, level_case.r2, level_case.sn, guess, 1e-8, C), {"--double"});
    ASSERT_EQ(0, run.status) << run.summary;
    EXPECT_EQ(level_case.v, run.values.v);
    // Measured within 5e-8 cm-1 (Numerov's h^4 error) and 1e-12 of Bv. The bounds are tighter
    // than the 1e-4 cm-1 the mode is for, because a unit constant left at its widened single
    // value (HARTREE moves E by 2e-6 to 2e-5 cm-1, FK by 5e-6 to 6e-5, and BOHR Bv by 1e-7, FK
    // by 9e-9) or a radius stored in single precision (E up to 4e-5, Bv 2e-9) passes 1e-4.
    EXPECT_NEAR(exact, run.values.E, 1e-6);
    EXPECT_NEAR(reference_Bv, run.values.Bv, 1e-10 * reference_Bv);
    EXPECT_FALSE(run.wavefunction.empty());
    EXPECT_EQ(std::string::npos, run.wavefunction.find("WARNING"));
    // Cooley's correction converges quadratically: 4 passes from 30 to 40 cm-1 off.
    const int passes = StepRecords(run.steps);
    EXPECT_GE(passes, 1);
    EXPECT_LE(passes, 8);
  }
}

TEST(DoubleMode, DefaultModeMissesTheLevelOnTheSameGrid) {
  // The ground level on its 4000-interval grid, with the threshold that the single-precision
  // default mode reaches there (0.1 cm-1; 1e-8 ends in F6804). Its rounding leaves an error of
  // 0.2 cm-1 on this input, while the double mode on the same input stays within 1e-4.
  const std::array<double, 16> C = MorseSeriesInAtomicUnits();
  const LevelCase &ground = kLevels[0];
  const double exact = MorseEnergy(0);
  const std::string input =
      Input(ground.r1, ground.r2, ground.sn, exact + ground.guess_offset, 0.1, C);
  const Outcome single = RunLevel(input, {});
  const Outcome wide = RunLevel(input, {"--double"});
  ASSERT_EQ(0, single.status) << single.summary;
  ASSERT_EQ(0, wide.status) << wide.summary;
  EXPECT_GT(std::fabs(single.values.E - exact), 1e-4);
  EXPECT_NEAR(exact, wide.values.E, 1e-4);
}

} // namespace
} // namespace rovib::testing
