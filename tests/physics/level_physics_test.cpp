// Whole runs on potentials with closed-form levels: a harmonic oscillator and the Morse curve of
// CO as a power series. E, the node count and Bv must agree with the analytic values within
// what the grid and the single-precision working quantities allow.
#include "potential/parameters.h"
#include "support/test_support.h"

#include <array>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace rovib::testing {
namespace {

// The units the program converts with, at their single-precision values.
constexpr double kHartree = textio::Wide(potential::kHartree.In<float>());
constexpr double kBohr = textio::Wide(potential::kBohr.In<float>());
constexpr double kFactor = textio::Wide(potential::kFKPerMass.In<float>()); // FK per mass unit

// An input for a potential whose coefficients `c[k]` (k = 2..15) are in cm-1 per Angstrom^(k-1)
// about `re` (Angstrom); they are converted back to the atomic units the program reads.
std::string Input(double r1, double r2, int sn, double guess, double tre, double mass, double re,
                  const std::array<double, 16> &c) {
  std::array<double, 16> C{};
  for (int k = 2; k <= 15; ++k)
    C[static_cast<std::size_t>(k)] =
        c[static_cast<std::size_t>(k)] * std::pow(kBohr, k - 1) / kHartree;
  return LevelInput(r1, r2, sn, guess, tre, mass, re / kBohr, C);
}

Summary RunLevel(const std::string &input) {
  TempDir dir;
  const ProcessResult result = RunBinary(RovibBinary(), dir.path(), input);
  EXPECT_EQ(0, result.status) << result.out << result.err;
  return ReadSummary(result.out);
}

// <1/r^2> over a density given on r, by Simpson's rule on a fine grid in double.
double InverseSquareMean(double from, double to, const std::function<double(double)> &density) {
  const int n = 200000;
  const double h = (to - from) / n;
  double weight_sum = 0, value_sum = 0;
  for (int i = 0; i <= n; ++i) {
    const double r = from + i * h;
    const double w = (i == 0 || i == n) ? 1 : (i % 2 ? 4 : 2);
    weight_sum += w * density(r);
    value_sum += w * density(r) / (r * r);
  }
  return value_sum / weight_sum;
}

TEST(LevelPhysics, HarmonicOscillator) {
  // U = a d^2 has E_v = (2v + 1) sqrt(a / FK) and the ground state exp(-beta d^2 / 2),
  // beta = sqrt(a FK).
  const double mass = 1.0, re = 2.0;
  const double FK = mass * kFactor;
  const double a = 250000.0 * FK; // quantum of 1000 cm-1
  std::array<double, 16> c{};
  c[3] = a;
  const double quantum = 2 * std::sqrt(a / FK);
  const double beta = std::sqrt(a * FK);
  const double expected_B0 =
      InverseSquareMean(0.6, 3.4, [&](double r) { return std::exp(-beta * (r - re) * (r - re)); }) /
      FK;
  for (int v : {0, 3}) {
    const double exact = quantum * (v + 0.5);
    const Summary level = RunLevel(Input(0.6, 3.4, 800, exact + 40, 0.01, mass, re, c));
    EXPECT_EQ(v, level.v);
    // Numerov's error (h^4, h = 3.5e-3 Angstrom) is far below the floor that the
    // single-precision Y and UE set: a few 1e-3 cm-1 here, wandering with the grid.
    EXPECT_NEAR(exact, level.E, 0.02) << "v=" << v;
    if (v == 0) {
      EXPECT_NEAR(expected_B0, level.Bv, 1e-5 * expected_B0);
    }
  }
}

TEST(LevelPhysics, MorseSeriesOfCarbonMonoxide) {
  // For CO, omega_e = 2169.81358 and omega_e x_e = 13.28831 cm-1: E_0 = 1081.5847125 and
  // E_3 = 7431.5657325 cm-1 on the pure Morse curve, whose ground state is
  // z^(lambda - 1/2) exp(-z / 2) with z = 2 lambda exp(-a d), lambda = omega_e / (2 omega_e x_e).
  const double we = 2169.81358, wexe = 13.28831;
  const double mass = 12.0 * 15.9949146 / (12.0 + 15.9949146), re = 1.128323;
  const double FK = mass * kFactor;
  const double a = std::sqrt(wexe * FK), De = we * we / (4 * wexe);
  const double lambda = we / (2 * wexe);
  const auto density = [&](double r) {
    const double z = 2 * lambda * std::exp(-a * (r - re));
    return std::exp((2 * lambda - 1) * std::log(z) - z);
  };
  const double expected_B0 = InverseSquareMean(0.8, 1.6, density) / FK;

  const struct {
    int v;
    double exact;
  } levels[] = {{0, 1081.5847125}, {3, 7431.5657325}};
  for (const auto &level_case : levels) {
    const Summary level =
        RunLevel(Input(0.8, 1.6, 400, level_case.exact + 30, 0.05, mass, re, MorseSeries(De, a)));
    EXPECT_EQ(level_case.v, level.v);
    // At h = 2e-3 Angstrom Numerov's h^4 error and the single-precision floor are both near
    // 1e-3 cm-1; the series' truncation error is far smaller.
    EXPECT_NEAR(level_case.exact, level.E, 0.02) << "v=" << level_case.v;
    if (level_case.v == 0) {
      EXPECT_NEAR(expected_B0, level.Bv, 1e-5 * expected_B0);
    }
  }
}

} // namespace
} // namespace rovib::testing
