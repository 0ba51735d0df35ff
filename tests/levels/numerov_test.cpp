// The sweeps stay within their arrays for any energy and any grid: an energy below the whole
// curve gives an empty region that nothing sweeps, and every region RegionAt gives is wide
// enough for the matching point's stencil.
#include "levels/numerov.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace rovib::levels::testing {
namespace {

// A harmonic well 0.5 * k (r - 2)^2 sampled on `intervals` intervals from 1 to 3 angstrom.
RadialProblem Harmonic(int intervals) {
  const double h = 2.0 / intervals;
  std::vector<double> V(static_cast<std::size_t>(intervals) + 1);
  for (std::size_t i = 0; i < V.size(); ++i) {
    const double d = 1 + static_cast<double>(i) * h - 2;
    V[i] = 0.5 * 1e5 * d * d;
  }
  return MakeProblem(V, 1.0, h, 2.5, 0.0);
}

TEST(LevelsNumerov, AnEnergyBelowTheWholeCurveHasAnEmptyRegionThatNothingSweeps) {
  const RadialProblem problem = Harmonic(200);
  for (double E : {-1.0, 0.0, -1e300}) {
    SCOPED_TRACE("E = " + std::to_string(E));
    const Region region = RegionAt(problem, E, 22);
    EXPECT_LT(region.hi, region.lo);
    EXPECT_EQ(0, CountNodes(problem, E, region));
    // The buffer is neither written nor resized (it was written before one word of it, at
    // psi[-1], when the region was empty).
    std::vector<double> psi(3, 7.0);
    const SweepResult sweep = MatchedSweep(problem, E, region, psi);
    EXPECT_TRUE(std::isnan(sweep.correction));
    EXPECT_EQ(-1, sweep.nodes);
    EXPECT_EQ(std::vector<double>(3, 7.0), psi);
    std::vector<double> psi1;
    InhomogeneousSweep(problem, E, region, psi, 1.0, psi1);
    EXPECT_EQ(std::vector<double>(3, 0.0), psi1);
  }
}

// Energies that allow a single grid point (at the bottom, at either end of the grid) on the
// coarsest grids: each region spans at least four intervals within the grid, its matching
// point two inside each end, and a sweep there stays in its buffer.
TEST(LevelsNumerov, EveryRegionHoldsTheMatchingPointsStencilWithinTheGrid) {
  for (int intervals : {4, 5, 8, 9, 200}) {
    const RadialProblem problem = Harmonic(intervals);
    // The well's bottom, and a grid leaning so that only its first or its last point is allowed.
    std::vector<RadialProblem> problems{problem};
    std::vector<double> rising(problem.U.size()), falling(problem.U.size());
    for (std::size_t i = 0; i < rising.size(); ++i) {
      rising[i] = static_cast<double>(i);
      falling[i] = static_cast<double>(rising.size() - 1 - i);
    }
    problems.push_back(MakeProblem(rising, 1.0, problem.h, 2.5, 0.0));
    problems.push_back(MakeProblem(falling, 1.0, problem.h, 2.5, 0.0));
    for (const RadialProblem &p : problems) {
      const double E = p.prefix_min.back() + 1e-9;
      const Region region = RegionAt(p, E, 22);
      SCOPED_TRACE(std::to_string(intervals) + " intervals, region " + std::to_string(region.lo) +
                   ".." + std::to_string(region.hi) + " matching " +
                   std::to_string(region.matching));
      EXPECT_GE(region.lo, 0);
      EXPECT_LE(region.hi, p.Last());
      EXPECT_GE(region.hi - region.lo, 4);
      EXPECT_GE(region.matching, region.lo + 2);
      EXPECT_LE(region.matching, region.hi - 2);
      std::vector<double> psi;
      MatchedSweep(p, E, region, psi);
      EXPECT_EQ(static_cast<std::size_t>(region.hi - region.lo + 1), psi.size());
    }
  }
  // Fewer than four intervals hold no region at all.
  const RadialProblem tiny = MakeProblem({1.0, 0.0, 1.0}, 1.0, 0.1, 2.5, 0.0);
  const Region region = RegionAt(tiny, 0.5, 22);
  EXPECT_LT(region.hi, region.lo);
  EXPECT_TRUE(MakeProblem({}, 1.0, 0.1, 2.5, 0.0).U.empty());
}

// Deep in a wall on a coarse grid, T = h^2 (E - U) / (12 Bc) falls below -1 and F = (1 + T) psi
// changes sign where psi does not: counted as nodes, those made a well without levels hold one.
// Counted right, the node count below the lowest level of a steep well on a coarse grid is 0.
TEST(LevelsNumerov, TheNodeCountIgnoresTheSignOfOnePlusTDeepInAWall) {
  const double h = 0.05;
  std::vector<double> V(201);
  for (std::size_t i = 0; i < V.size(); ++i) {
    const double r = 1 + static_cast<double>(i) * h;
    V[i] = 1e4 * std::exp(-8 * (r - 1.5)) - 1; // a wall rising past T = -1 within a few steps
  }
  const RadialProblem problem = MakeProblem(V, 1.0, h, 0.1, 0.0);
  const double E = problem.prefix_min.back() + 1e-3;
  // The region of E with its inner tail walked from the allowed stretch into the wall until its
  // action reaches 22, steps of any length (a level's own region ends before the long ones).
  Region walked = RegionAt(problem, E, 22);
  const double factor = problem.h / std::sqrt(problem.Bc);
  walked.lo = 0;
  while (!(problem.U[static_cast<std::size_t>(walked.lo)] < E))
    ++walked.lo;
  double action = 0;
  while (walked.lo > 0 && action < 22) {
    --walked.lo;
    action += factor * std::sqrt(std::max(problem.U[static_cast<std::size_t>(walked.lo)] - E, 0.0));
  }
  bool below_minus_one = false;
  for (int i = walked.lo; i <= walked.hi; ++i)
    below_minus_one = below_minus_one || problem.T(i, E) < -1;
  ASSERT_TRUE(below_minus_one);
  EXPECT_EQ(0, CountNodes(problem, E, walked));
  // A level's region stops each tail before a step kappa h past sqrt(6) (1 + T < 1/2), where a
  // coarse grid's equations begin to have solutions of their own, and says it cut the tail.
  for (double above : {1e-3, 0.3, 0.9}) {
    const double at = problem.prefix_min.back() + above;
    const Region region = RegionAt(problem, at, 22);
    ASSERT_LE(region.lo, region.hi);
    for (int i = region.lo; i <= region.hi; ++i)
      EXPECT_GE(problem.T(i, at), -0.5) << "E " << at << ", point " << i;
    EXPECT_TRUE(region.clipped_lo) << "E " << at;
  }
}

// The region's ends where each tail's WKB action, summed point by point outwards from the
// allowed stretch, reaches the decay (or the grid's end): RegionAt's against that walk, for
// tails that end well inside the grid, within a few points of either end, and at the ends.
TEST(LevelsNumerov, TheRegionEndsWhereEachTailsActionReachesTheDecay) {
  const RadialProblem problem = Harmonic(400);
  const double factor = problem.h / std::sqrt(problem.Bc);
  auto end_of = [&](int from, int sign, double E, double decay, bool &clipped) {
    double action = 0;
    int at = from;
    while ((sign < 0 ? at > 0 : at < problem.Last()) && action < decay) {
      at += sign;
      action += factor * std::sqrt(std::max(problem.U[static_cast<std::size_t>(at)] - E, 0.0));
    }
    clipped = action < decay;
    return at;
  };
  for (double E : {10.0, 1e3, 2e4, 4.9e4, 5.1e4})
    for (double decay : {0.5, 3.0, 22.0, 1e3}) {
      SCOPED_TRACE("E = " + std::to_string(E) + ", decay " + std::to_string(decay));
      int first = 0;
      while (!(problem.U[static_cast<std::size_t>(first)] < E))
        ++first;
      int last = problem.Last();
      while (!(problem.U[static_cast<std::size_t>(last)] < E))
        --last;
      bool clipped_lo = false, clipped_hi = false;
      const int lo = end_of(first, -1, E, decay, clipped_lo);
      const int hi = end_of(last, +1, E, decay, clipped_hi);
      const Region region = RegionAt(problem, E, decay);
      EXPECT_EQ(std::max(0, std::min(lo, last - 3)), region.lo);
      EXPECT_EQ(std::min(problem.Last(), std::max(hi, last + 3)), region.hi);
      EXPECT_EQ(clipped_lo, region.clipped_lo);
      EXPECT_EQ(clipped_hi, region.clipped_hi);
    }
}

// Two harmonic wells (hbar omega = 447 cm-1) apart behind a barrier whose WKB action, some
// 1000, grows F by far more than a double holds: counted over the whole grid, each well's
// levels below E (n + 1/2 < E / hbar omega) are counted once.
TEST(LevelsNumerov, TheNodeCountHoldsAcrossABarrierBeyondTheRangeOfADouble) {
  const double k = 1e6, Bc = 0.1, h = 1e-3;
  std::vector<double> V(4001);
  for (std::size_t i = 0; i < V.size(); ++i) {
    const double r = 1 + static_cast<double>(i) * h;
    const double d = std::min(std::fabs(r - 2), std::fabs(r - 4));
    V[i] = 0.5 * k * d * d;
  }
  const RadialProblem problem = MakeProblem(V, 1.0, h, Bc, 0.0);
  const double quantum = std::sqrt(2 * Bc * k);
  Region whole;
  whole.lo = 0;
  whole.hi = problem.Last();
  for (const auto &[in_quanta, levels] : {std::pair{1.0, 2}, {3.0, 6}, {6.2, 12}}) {
    SCOPED_TRACE("E = " + std::to_string(in_quanta) + " hbar omega");
    EXPECT_EQ(levels, CountNodes(problem, in_quanta * quantum, whole));
  }
}

} // namespace
} // namespace rovib::levels::testing
