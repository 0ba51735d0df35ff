// RKR curves: the widths of the Klein integral against the closed form of a Morse curve, and the
// curve's own levels and rotational constants against the G(v) and B(v) it was built from.
#include "levels/levels.h"
#include "levels/rkr.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <string>

namespace rovib::levels::testing {
namespace {

// CO's spectroscopic constants (cm-1) and reduced mass (u).
constexpr double kWe = 2169.81358, kWexe = 13.28831, kBe = 1.93128087, kAlphae = 0.01750441;
constexpr double kMu = 6.856208638;

// For a Morse curve, whose levels first-order WKB gives exactly, f(v) from its G(v) is half the
// well's width at G(v): r+ - r- = ln((1 + s)/(1 - s))/beta, s = sqrt(G/De), beta^2 = mu wexe/Bu.
// That holds whatever B(v) is, since the width does not depend on it.
TEST(Rkr, KleinWidthsOfAMorseCurveAreItsOwn) {
  const double De = kWe * kWe / (4 * kWexe);
  const double beta = std::sqrt(kMu * kWexe / kRotationalFactor);
  const std::vector<RkrPoint> points = RkrTurningPoints({{kWe, -kWexe}, {kBe, -kAlphae}}, kMu, 60);
  EXPECT_EQ(20 * 61, static_cast<int>(points.size()));
  for (const RkrPoint &point : points) {
    const double s = std::sqrt(point.E / De);
    const double width = std::log((1 + s) / (1 - s)) / beta;
    // 2f comes back as the difference of r+ and r-, which holds it to 1e-16 of r.
    EXPECT_NEAR(width, point.r_outer - point.r_inner, 1e-12 * std::max(width, 0.01))
        << "v = " << point.v;
  }
}

// A harmonic G(v) = we (v + 1/2) with a constant B: f = 2 sqrt(Bu/mu) sqrt((v + 1/2)/we) and
// g = B f mu/Bu, so f/g = re^2 = Bu/(mu B) and r = sqrt(re^2 + f^2) -+ f.
TEST(Rkr, TurningPointsOfAHarmonicGWithAConstantB) {
  const std::vector<RkrPoint> points = RkrTurningPoints({{kWe}, {kBe}}, kMu, 30);
  const double re2 = kRotationalFactor / (kMu * kBe);
  for (const RkrPoint &point : points) {
    const double f = 2 * std::sqrt(kRotationalFactor / kMu * (point.v + 0.5) / kWe);
    EXPECT_NEAR(std::sqrt(re2 + f * f) - f, point.r_inner, 1e-13) << "v = " << point.v;
    EXPECT_NEAR(std::sqrt(re2 + f * f) + f, point.r_outer, 1e-13) << "v = " << point.v;
  }
}

// The curve's own levels give back G(v) and its Bv column B(v) within what the first-order
// semiclassical inversion allows. Its levels lie above G(v) by Dunham's Y00 (0.1903 cm-1 for CO:
// Y00 = (Be/8)(3 a2 - 7 a1^2/4), a1 = -1 - alphae we/(6 Be^2), a2 = 5 a1^2/4 - 2 wexe/(3 Be)),
// less corrections of order Be^2/we a quantum: measured, E0 - G(0) = 0.1828 cm-1, the spacings
// E(v) - E(0) agree with G(v) - G(0) to 0.28 cm-1 up to v = 10, and Bv with B(v) to 1.5e-5 of it.
TEST(Rkr, TheCurvesLevelsGiveBackItsConstants) {
  const RkrConstants constants{{kWe, -kWexe}, {kBe, -kAlphae}};
  const Points curve = RkrCurve(constants, kMu, 30);
  LevelRequest request;
  request.v = std::vector<int>{0, 1, 2, 5, 10};
  const LevelTable table = ComputeLevels(curve, kMu, request);
  ASSERT_EQ(5u, table.levels.size());
  const double a1 = -1 - kAlphae * kWe / (6 * kBe * kBe);
  const double a2 = 1.25 * a1 * a1 - 2 * kWexe / (3 * kBe);
  const double Y00 = kBe / 8 * (3 * a2 - 1.75 * a1 * a1);
  auto G = [](int v) { return kWe * (v + 0.5) - kWexe * (v + 0.5) * (v + 0.5); };
  const double E0 = table.levels[0].E;
  EXPECT_NEAR(Y00, E0 - G(0), 0.01);
  for (const Level &level : table.levels) {
    EXPECT_NEAR(G(level.v) - G(0), level.E - E0, 0.3) << "v = " << level.v;
    const double B = kBe - kAlphae * (level.v + 0.5);
    EXPECT_NEAR(B, level.Bv, 1.5e-5 * B) << "v = " << level.v;
  }
}

TEST(Rkr, ConstantsThatMakeNoWellAreRefused) {
  struct Case {
    const char *what;
    RkrConstants constants;
    double v_max;
    const char *part;
  } const cases[] = {
      {"G turns", {{kWe, -kWexe}, {kBe}}, 90, "G(v) stops rising at v = 81"},
      {"B turns negative", {{kWe, -kWexe}, {kBe, -0.1}}, 40, "B(v) is not positive"},
      {"no G", {{}, {kBe}}, 5, "needs G"},
      {"NaN", {{kWe, NAN}, {kBe}}, 5, "must be finite"},
      {"v_max", {{kWe}, {kBe}}, -1, "v_max must lie between"},
  };
  for (const Case &c : cases) {
    try {
      RkrTurningPoints(c.constants, kMu, c.v_max);
      ADD_FAILURE() << c.what << ": accepted";
    } catch (const LevelError &error) {
      EXPECT_NE(std::string::npos, std::string(error.what()).find(c.part))
          << c.what << ": " << error.what();
    }
  }
}

} // namespace
} // namespace rovib::levels::testing
