// Bv, Dv and Hv by perturbation theory against the derivatives of E(x), x = J(J+1), taken from
// levels at seven x values on one grid: a polynomial through them gives E's Taylor coefficients
// about any of the seven.
#include "levels/levels.h"
#include "levels/reference_levels.h"

#include <array>
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace rovib::levels::testing {
namespace {

constexpr int kPoints = 7;
constexpr double kStep = 400; // in x; J up to 49

// The coefficients c of sum_k c_k t^k through (t_i, y_i), by Gaussian elimination.
std::array<double, kPoints> Interpolate(const std::array<double, kPoints> &t,
                                        const std::array<double, kPoints> &y) {
  std::array<std::array<double, kPoints + 1>, kPoints> rows{};
  for (std::size_t i = 0; i < kPoints; ++i) {
    double power = 1;
    for (std::size_t k = 0; k < kPoints; ++k, power *= t[i])
      rows[i][k] = power;
    rows[i][kPoints] = y[i];
  }
  for (std::size_t column = 0; column < kPoints; ++column) {
    std::size_t pivot = column;
    for (std::size_t i = column + 1; i < kPoints; ++i)
      if (std::fabs(rows[i][column]) > std::fabs(rows[pivot][column]))
        pivot = i;
    std::swap(rows[column], rows[pivot]);
    for (std::size_t i = 0; i < kPoints; ++i) {
      if (i == column)
        continue;
      const double factor = rows[i][column] / rows[column][column];
      for (std::size_t k = column; k <= kPoints; ++k)
        rows[i][k] -= factor * rows[column][k];
    }
  }
  std::array<double, kPoints> c{};
  for (std::size_t i = 0; i < kPoints; ++i)
    c[i] = rows[i][kPoints] / rows[i][i];
  return c;
}

TEST(LevelsRotationalConstants, AgreeWithTheDerivativesOfEInJTimesJPlusOneForCO) {
  LevelRequest request;
  std::array<double, kPoints> x{};
  request.J.clear();
  for (int k = 0; k < kPoints; ++k) {
    x[static_cast<std::size_t>(k)] = k * kStep;
    request.J.push_back((std::sqrt(1 + 4 * k * kStep) - 1) / 2);
  }
  std::vector<int> v(21);
  for (int k = 0; k <= 20; ++k)
    v[static_cast<std::size_t>(k)] = k;
  request.v = v;
  // One grid for every J (wide enough for v = 20 at J = 49), and a tolerance tight enough that
  // E's rounding noise (about 1e-9 cm-1) stays far below what the differences resolve.
  request.grid = GridSpec{0.7, 2.1, 20000};
  request.tolerance = 1e-10;
  request.jobs = 4;
  const LevelTable table =
      ComputeLevels(Morse{kCOMorseDe, kCOMorseRe, kCOMorseBeta}, kCOMass, request);
  ASSERT_EQ(21u * kPoints, table.levels.size());
  for (std::size_t level = 0; level <= 20; ++level) {
    std::array<double, kPoints> E{};
    for (std::size_t k = 0; k < kPoints; ++k)
      E[k] = table.levels[k * 21 + level].E;
    // About x = 0 (J = 0) and about x = 3 kStep (J = 34.2: Bv there is that J's own).
    for (std::size_t centre : {0u, 3u}) {
      std::array<double, kPoints> t{};
      for (std::size_t k = 0; k < kPoints; ++k)
        t[k] = (x[k] - x[centre]) / kStep;
      const auto c = Interpolate(t, E);
      const Level &computed = table.levels[centre * 21 + level];
      // The degree-6 fit leaves a truncation error of the x^7 term (~1e-30 cm-1 here) and
      // amplifies E's noise by at most ~1e2 / kStep^k for the x^k coefficient: far inside the
      // tolerances asked of the constants (Bv 1e-9, Dv 1e-6, Hv 1e-3 relative).
      const double Bv = c[1] / kStep;
      const double Dv = -c[2] / (kStep * kStep);
      const double Hv = c[3] / (kStep * kStep * kStep);
      EXPECT_NEAR(Bv, computed.Bv, 1e-9 * Bv) << "v = " << level << ", J = " << computed.J;
      EXPECT_NEAR(Dv, computed.Dv, 1e-6 * Dv) << "v = " << level << ", J = " << computed.J;
      EXPECT_NEAR(Hv, computed.Hv, 1e-3 * std::fabs(Hv))
          << "v = " << level << ", J = " << computed.J;
    }
  }
  // The signs and sizes of CO's v = 0 constants.
  const Level &ground = table.levels[0];
  EXPECT_NEAR(1.92290467, ground.Bv, 1e-8);
  EXPECT_NEAR(6.1266e-6, ground.Dv, 1e-10);
  EXPECT_NEAR(7.24e-12, ground.Hv, 1e-14);
}

} // namespace
} // namespace rovib::levels::testing
