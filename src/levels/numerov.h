// Numerov's method on a uniform grid for -Bc psi'' + U psi = E psi: the renormalized node count
// (Johnson), the matched sweep with Cooley's energy correction, and the inhomogeneous sweep of
// perturbation theory.
#pragma once

#include <atomic>
#include <cstddef>
#include <vector>

namespace rovib::levels {

// The radial problem of one J on one grid: U = V + x Bc / r^2 at r_i = r_min + i h.
struct RadialProblem {
  double r_min = 0;
  double h = 0;
  double Bc = 0;         // hbar^2/(2 mu), cm-1 angstrom^2
  double x = 0;          // J(J+1)
  std::vector<double> U; // cm-1
  std::vector<double> B; // Bc / r^2, cm-1
  // By blocks of kMinimaBlock points: prefix_min[b] the min of U over blocks 0..b, suffix_min[b]
  // over blocks b..last (prefix_min.back() is the min of U over the grid).
  static constexpr int kMinimaBlock = 16;
  std::vector<double> prefix_min;
  std::vector<double> suffix_min;
  double scale = 0; // h^2 / (12 Bc), per cm-1

  int Last() const { return static_cast<int>(U.size()) - 1; }
  double R(int i) const { return r_min + i * h; }
  // h^2 (E - U_i) / (12 Bc): Numerov's T at point i.
  double T(int i, double E) const { return scale * (E - U[static_cast<std::size_t>(i)]); }
};

// Builds the problem for J(J+1) = x from V sampled on the grid; a set `cancel` stops it
// (Cancelled) within a stretch of kCancelStride points.
RadialProblem MakeProblem(const std::vector<double> &V, double r_min, double h, double Bc, double x,
                          const std::atomic<bool> *cancel = nullptr);

// The stretch of grid a level at energy E lives on: its classically allowed region widened on
// each side until the WKB decay of the tail reaches `decay` (or the grid ends); `matching` is the
// outer turning point.
struct Region {
  int lo = 0, hi = 0, matching = 0;
  bool clipped_lo = false, clipped_hi = false; // the tail ended before it decayed (at the end
                                               // of the grid, or a step too long for Numerov)
};
// The region of energy E, at least four intervals wide; an empty one (hi < lo) when E lies below
// U everywhere (or the grid has fewer than four intervals).
Region RegionAt(const RadialProblem &problem, double E, double decay);

// The number of sign changes of the outward solution with psi(lo) = 0 over lo..hi: the number of
// levels of the region below E.
int CountNodes(const RadialProblem &problem, double E, const Region &region);

// The number of levels of `problem` below E: CountNodes on the region RegionAt gives for `decay`
// (0 where that is empty).
int LevelsBelow(const RadialProblem &problem, double E, double decay);

// One matched sweep at E: psi into `psi` (indices lo..hi, 1 at the matching point; the buffer is
// reused from call to call), Cooley's correction to E and the sign changes of psi. On a region
// RegionAt would not give (an empty one, say) nothing is swept: the correction is NaN, the count
// -1.
struct SweepResult {
  double correction = 0;
  int nodes = 0;
};
SweepResult MatchedSweep(const RadialProblem &problem, double E, const Region &region,
                         std::vector<double> &psi);

// Solves the first-order equation of perturbation theory in x, (H - E) psi1 = -(B - Bv) psi0 in
// Numerov's form A psi1 = scale M'((B - Bv) psi0), on lo..hi with psi1 = 0 at both ends: sweeps
// outward and inward joined at the matching point with a multiple of psi0 (M' = tridiag(1, 10,
// 1)). psi0 and psi1 on lo..hi (psi1 zero where the region cannot be swept, as MatchedSweep).
void InhomogeneousSweep(const RadialProblem &problem, double E, const Region &region,
                        const std::vector<double> &psi0, double Bv, std::vector<double> &psi1);

// sum_k a_k (M' b)_k with (M' b)_k = b_{k-1} + 10 b_k + b_{k+1}, b zero beyond the ends; a and b
// given as functions of k = 0..n-1.
template <typename A, typename B> double MassProduct(std::size_t n, A a, B b) {
  if (n == 0)
    return 0;
  double sum = 0;
  double b_previous = 0, b_here = b(0);
  for (std::size_t k = 0; k < n; ++k) {
    const double b_next = k + 1 < n ? b(k + 1) : 0.0;
    sum += a(k) * (b_previous + 10 * b_here + b_next);
    b_previous = b_here;
    b_here = b_next;
  }
  return sum;
}

} // namespace rovib::levels
