// Quasibound levels of H2's Morse curve against references computed here: the resonances of the
// scattering phase shift (a Breit-Wigner fit of delta(E), from an outward integration matched to
// Riccati-Bessel functions) where the width is wide enough to resolve in double precision, and
// the uniform semiclassical width where it is not; plus the barrier's messages.
#include "levels/levels.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace rovib::levels::testing {
namespace {

constexpr double kMass = 0.503912516; // u
const Morse kH2{39913.14898232094, 0.74144, 1.9044230222853424};
constexpr double kPi = 3.14159265358979323846;

double Bc() {
  return kRotationalFactor / kMass;
}

double U(double r, double J) {
  const double e = std::exp(-kH2.beta * (r - kH2.re));
  return kH2.De * (1 - e) * (1 - e) + J * (J + 1) * Bc() / (r * r);
}

// The phase shift delta(E) (mod pi) of partial wave J: u'' = (U - E) / Bc u from u(0.2) = 0 by
// Numerov, step 2e-4 angstrom, matched at 24 and 25 angstrom (where the Morse curve is within
// 1e-15 cm-1 of De) to kr j_J(kr) cos delta - kr y_J(kr) sin delta.
double PhaseShift(double E, double J) {
  const double a = 0.2, b = 25, h = 2e-4;
  const int n = static_cast<int>(std::lround((b - a) / h));
  const double c = h * h / (12 * Bc());
  auto f = [&](int i) { return c * (U(a + i * h, J) - E); };
  double y_previous = 0, y = 1e-30; // y = (1 - f) u
  double f_here = f(1);
  const int at1 = n - static_cast<int>(std::lround(1.0 / h));
  double u1 = 0, u2 = 0;
  for (int i = 1; i < n; ++i) {
    const double y_next = (2 + 12 * f_here / (1 - f_here)) * y - y_previous;
    y_previous = y;
    y = y_next;
    f_here = f(i + 1);
    if (i + 1 == at1)
      u1 = y / (1 - f_here);
    if (y > 1e200 || y < -1e200) {
      y /= 1e200;
      y_previous /= 1e200;
      u1 /= 1e200;
    }
  }
  u2 = y / (1 - f_here);
  const double k = std::sqrt((E - kH2.De) / Bc());
  const double r1 = a + at1 * h, r2 = b;
  const auto l = static_cast<unsigned>(J);
  const double j1 = k * r1 * std::sph_bessel(l, k * r1), j2 = k * r2 * std::sph_bessel(l, k * r2);
  const double y1 = k * r1 * std::sph_neumann(l, k * r1), y2 = k * r2 * std::sph_neumann(l, k * r2);
  return std::atan((u1 * j2 - u2 * j1) / (u1 * y2 - u2 * y1));
}

struct BreitWigner {
  double position = 0, width = 0;
};

// x mod pi in [0, pi).
double ModPi(double x) {
  return x - kPi * std::floor(x / kPi);
}

// The resonance near E0 (width about `guess`), from delta = background + atan(Gamma / (2 (Er -
// E))) mod pi: the background is the line through delta at Er -+ 20 Gamma less the resonance's
// part there, and the resonant part R = delta - background crosses pi/4, pi/2 and 3 pi/4 at Er -
// Gamma/2, Er and Er + Gamma/2, found by bisection (which the rounding noise of delta near a
// narrow resonance barely moves, unlike the steepest slope).
BreitWigner FitResonance(double E0, double guess, double J) {
  BreitWigner fit{E0, guess};
  for (int round = 0; round < 3; ++round) {
    const double lo = fit.position - 20 * fit.width, hi = fit.position + 20 * fit.width;
    const double tail = std::atan(1.0 / 40);
    const double delta_lo = PhaseShift(lo, J);
    double change = ModPi(PhaseShift(hi, J) - delta_lo + 2 * tail);
    if (change > kPi / 2)
      change -= kPi;
    const double slope = change / (hi - lo);
    auto R = [&](double E) {
      return ModPi(PhaseShift(E, J) - (delta_lo - tail + slope * (E - lo)));
    };
    auto crossing = [&](double target) {
      double a = lo, b = hi;
      for (int step = 0; step < 60 && b - a > 1e-13 * b; ++step) {
        const double middle = 0.5 * (a + b);
        (R(middle) < target ? a : b) = middle;
      }
      return 0.5 * (a + b);
    };
    fit.position = crossing(kPi / 2);
    fit.width = crossing(3 * kPi / 4) - crossing(kPi / 4);
  }
  return fit;
}

// The uniform semiclassical width (hbar omega / 2 pi) ln(1 + exp(-2 theta)), with hbar omega =
// pi / (d/dE of the well's phase integral) and theta the barrier's action, by the midpoint rule on
// 1e-5 angstrom.
double SemiclassicalWidth(double E, double J) {
  const double step = 1e-5;
  // The turning points: r1 < r2 of the well, r3 beyond the barrier.
  double r1 = 0.2;
  while (U(r1, J) > E)
    r1 += step;
  double r2 = r1;
  while (U(r2, J) < E)
    r2 += step;
  double r3 = r2;
  while (U(r3, J) > E)
    r3 += step;
  auto phase = [&](double energy) {
    double sum = 0;
    for (double r = r1 - 0.05; r < r2 + 0.05; r += step)
      sum += std::sqrt(std::max(energy - U(r, J), 0.0) / Bc());
    return sum * step;
  };
  double theta = 0;
  for (double r = r2 - step; r < r3 + step; r += step)
    theta += std::sqrt(std::max(U(r + step / 2, J) - E, 0.0) / Bc()) * step;
  const double dE = 1e-3;
  const double omega = kPi * 2 * dE / (phase(E + dE) - phase(E - dE));
  return omega / (2 * kPi) * std::log1p(std::exp(-2 * theta));
}

LevelTable Quasibound(std::vector<double> J, std::optional<std::vector<int>> v = std::nullopt) {
  LevelRequest request;
  request.J = std::move(J);
  request.v = std::move(v);
  request.quasibound = true;
  request.jobs = 4;
  return ComputeLevels(kH2, kMass, request);
}

const Level &Find(const LevelTable &table, int v, double J) {
  const auto it = std::find_if(table.levels.begin(), table.levels.end(),
                               [&](const Level &l) { return l.v == v && l.J == J; });
  if (it == table.levels.end())
    throw std::runtime_error("no level v = " + std::to_string(v) + " J = " + std::to_string(J));
  return *it;
}

TEST(Quasibound, PositionsAndWidthsMatchTheBreitWignerFitOfThePhaseShift) {
  // Widths from 1e-7 to 2 cm-1.
  const struct {
    int v;
    double J;
  } cases[] = {{5, 27}, {7, 24}, {1, 34}, {6, 26}, {5, 28}, {4, 30}};
  const LevelTable table = Quasibound({24, 26, 27, 28, 30, 34});
  for (const auto &c : cases) {
    const Level &level = Find(table, c.v, c.J);
    ASSERT_TRUE(level.quasibound);
    const BreitWigner fit = FitResonance(level.E, level.width, c.J);
    SCOPED_TRACE("v = " + std::to_string(c.v) + ", J = " + std::to_string(c.J) + ": width " +
                 std::to_string(level.width) + ", fit " + std::to_string(fit.width));
    // Below 1e-6 cm-1 the rounding noise of delta, amplified by the resonance, limits the fit.
    EXPECT_NEAR(fit.width, level.width, (level.width < 1e-6 ? 2e-2 : 5e-3) * fit.width);
    EXPECT_NEAR(fit.position, level.E, 1e-6 + 5e-3 * fit.width);
  }
}

TEST(Quasibound, NarrowWidthsDownTo1e30MatchTheUniformSemiclassicalWidth) {
  const struct {
    int v;
    double J;
  } cases[] = {{5, 26}, {1, 32}, {9, 20}, {0, 34}, {8, 22}, {5, 27}};
  const LevelTable table = Quasibound({20, 22, 26, 27, 32, 34});
  for (const auto &c : cases) {
    const Level &level = Find(table, c.v, c.J);
    const double semiclassical = SemiclassicalWidth(level.E, c.J);
    SCOPED_TRACE("v = " + std::to_string(c.v) + ", J = " + std::to_string(c.J));
    // The semiclassical width's own error, O(hbar), is a few per cent, largest at v = 0.
    EXPECT_NEAR(1.0, level.width / semiclassical, 0.08) << level.width << " " << semiclassical;
  }
  // The orientation values for the Morse curve of H2.
  EXPECT_NEAR(40027.4449, Find(table, 5, 26).E, 1e-4);
  EXPECT_NEAR(40799.0021, Find(table, 5, 27).E, 1e-4);
  EXPECT_LT(Find(table, 5, 26).width, 1e-29);
}

TEST(Quasibound, EveryLevelBelowTheBarrierTopUnderItsNodeCountWithTheBarrierNoted) {
  const LevelTable table = Quasibound({0, 26});
  int bound26 = 0, quasi26 = 0;
  for (const Level &level : table.levels) {
    if (level.J == 0) {
      EXPECT_FALSE(level.quasibound);
    }
    if (level.J != 26)
      continue;
    EXPECT_EQ(level.quasibound, level.E > kH2.De);
    EXPECT_EQ(level.quasibound ? quasi26 + bound26 : bound26, level.v);
    (level.quasibound ? quasi26 : bound26)++;
    if (!level.quasibound) {
      EXPECT_EQ(0.0, level.width);
    }
  }
  EXPECT_EQ(5, bound26);
  EXPECT_EQ(2, quasi26);
  const auto noted = std::any_of(table.notes.begin(), table.notes.end(), [](const std::string &s) {
    return s.rfind("barrier: J = 26: top 41471.4", 0) == 0 && s.find("at 3.1709") != s.npos;
  });
  EXPECT_TRUE(noted);
  // H2's J = 21 holds one quasibound level: the note's noun agrees.
  const LevelTable one = Quasibound({21});
  EXPECT_TRUE(std::any_of(one.notes.begin(), one.notes.end(), [](const std::string &s) {
    return s.rfind("barrier: J = 21: top ", 0) == 0 &&
           s.find("; 1 quasibound level found below it") != s.npos;
  })) << one.notes.size();
}

TEST(Quasibound, MissingLevelsSayWhetherTheyLieAboveTheBarrierOrNeedQuasibound) {
  LevelRequest request;
  request.J = {26};
  request.v = std::vector<int>{5, 7};
  LevelTable bound_only = ComputeLevels(kH2, kMass, request);
  ASSERT_EQ(2u, bound_only.missing.size());
  EXPECT_NE(std::string::npos,
            bound_only.missing[0].reason.find("bound levels only: ask for quasibound = true"));
  EXPECT_NE(std::string::npos,
            bound_only.missing[1].reason.find("above the top of the centrifugal barrier"));
  request.quasibound = true;
  const LevelTable with = ComputeLevels(kH2, kMass, request);
  ASSERT_EQ(1u, with.levels.size());
  EXPECT_EQ(5, with.levels[0].v);
  ASSERT_EQ(1u, with.missing.size());
  EXPECT_NE(std::string::npos, with.missing[0].reason.find("above the top of the centrifugal"));
  // "all" of the bound levels says the quasibound ones are there to be asked for.
  request.v.reset();
  request.quasibound = false;
  const LevelTable all = ComputeLevels(kH2, kMass, request);
  EXPECT_EQ(5u, all.levels.size());
  EXPECT_TRUE(std::any_of(all.notes.begin(), all.notes.end(), [](const std::string &note) {
    return note.rfind("barrier: J = 26: at least 2 quasibound levels (from v = 5)", 0) == 0 &&
           note.find("ask for quasibound = true") != std::string::npos;
  }));
  // Without a barrier (J = 0) the message stays the bound one.
  request.J = {0};
  request.v = std::vector<int>{40};
  EXPECT_NE(
      std::string::npos,
      ComputeLevels(kH2, kMass, request).missing.at(0).reason.find("above the last bound level"));
}

TEST(Quasibound, ALevelWithinItsWidthOfTheTopIsFlaggedAndOneLiftedAboveTheTopByTheZeroIsFound) {
  // J = 37.4 (real J): v = 0 lies 42.5 cm-1 under the top with a width of 45.6 cm-1; with psi = 0
  // at the barrier's top it would lie above the top. J = 26's are far below their top.
  const LevelTable table = Quasibound({26, 37.4});
  for (const Level &level : table.levels) {
    const bool flagged = std::find(level.warnings.begin(), level.warnings.end(),
                                   "near-barrier-top") != level.warnings.end();
    EXPECT_EQ(level.J == 37.4, flagged) << level.v << " " << level.J;
    EXPECT_TRUE(std::find(level.warnings.begin(), level.warnings.end(), "near-asymptote") ==
                level.warnings.end());
  }
  const Level &top = Find(table, 0, 37.4);
  EXPECT_TRUE(top.quasibound);
  EXPECT_NEAR(44991.46, top.E, 0.01);
}

// A polynomial bounds its levels by its own barrier: the note says so for Dunham's expansion as
// for a series, without calling the expansion a series.
TEST(Quasibound, APolynomialsBarrierNoteNamesItsForm) {
  LevelRequest request;
  request.v = std::vector<int>{0};
  request.quasibound = true;
  const LevelTable table =
      ComputeLevels(Dunham{1.27455, 211115.98881125788, {-2.364519093869018, 3.664699016998417}},
                    0.979593, request);
  ASSERT_EQ(1u, table.levels.size());
  const auto note = std::find_if(table.notes.begin(), table.notes.end(), [](const std::string &s) {
    return s.rfind("barrier: J = 0: ", 0) == 0;
  });
  ASSERT_NE(table.notes.end(), note);
  EXPECT_NE(std::string::npos, note->find("Dunham's expansion")) << *note;
  EXPECT_EQ(std::string::npos, note->find("for a series")) << *note;
}

} // namespace
} // namespace rovib::levels::testing
