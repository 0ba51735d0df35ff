// Numerov's method on a uniform grid for -Bc psi'' + U psi = E psi: the renormalized node count
// (Johnson), the matched sweep with Cooley's energy correction, and the inhomogeneous sweep of
// perturbation theory.
#pragma once

#include <vector>

namespace rovib::levels {

// The radial problem of one J on one grid: U = V + x Bc / r^2 at r_i = r_min + i h.
struct RadialProblem {
  double r_min = 0;
  double h = 0;
  double Bc = 0;                  // hbar^2/(2 mu), cm-1 angstrom^2
  double x = 0;                   // J(J+1)
  std::vector<double> U;          // cm-1
  std::vector<double> B;          // Bc / r^2, cm-1
  std::vector<double> prefix_min; // min of U over 0..i
  std::vector<double> suffix_min; // min of U over i..last
  double scale = 0;               // h^2 / (12 Bc), per cm-1

  int last() const { return static_cast<int>(U.size()) - 1; }
  double r(int i) const { return r_min + i * h; }
  double T(int i, double E) const;
};

// Builds the problem for J(J+1) = x from V sampled on the grid.
RadialProblem MakeProblem(const std::vector<double> &V, double r_min, double h, double Bc,
                          double x);

// The stretch of grid a level at energy E lives on: its classically allowed region widened on
// each side until the WKB decay of the tail reaches `decay` (or the grid ends); `matching` is the
// outer turning point.
struct Region {
  int lo = 0, hi = 0, matching = 0;
  bool clipped_lo = false, clipped_hi = false; // the tail reached the end of the grid
};
// Nullopt-like: `hi <= lo` when E lies below U everywhere.
Region RegionAt(const RadialProblem &problem, double E, double decay);

// The number of sign changes of the outward solution with psi(lo) = 0 over lo..hi: the number of
// levels of the region below E.
int CountNodes(const RadialProblem &problem, double E, const Region &region);

// One matched sweep at E: psi (on lo..hi, 1 at the matching point), Cooley's correction to E
// and the sign changes of psi.
struct SweepResult {
  double correction = 0;
  int nodes = 0;
  std::vector<double> psi; // indices lo..hi
};
SweepResult MatchedSweep(const RadialProblem &problem, double E, const Region &region);

// Solves (H - E) psi1 = scale M'(source) on lo..hi with psi1 = 0 at both ends, joined at the
// matching point with a multiple of psi0 (M' = tridiag(1, 10, 1)); psi0 and source on lo..hi.
std::vector<double> InhomogeneousSweep(const RadialProblem &problem, double E, const Region &region,
                                       const std::vector<double> &psi0,
                                       const std::vector<double> &source);

// (M' v)_i = v_{i-1} + 10 v_i + v_{i+1}, zero beyond the ends.
std::vector<double> NumerovMass(const std::vector<double> &v);

} // namespace rovib::levels
