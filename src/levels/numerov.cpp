// Numerov's method on a uniform grid: node count, matched sweep, inhomogeneous sweep.
#include "levels/numerov.h"

#include "levels/levels.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

namespace rovib::levels {
namespace {

// The fewest intervals a region spans: the matching point and a neighbour on each side lie
// inside it, with an end point beyond each neighbour.
constexpr int kFewestRegionIntervals = 4;
// The highest U the sweeps take: far above any level, and finite, so that a curve overflowing
// to inf (or NaN) on the grid is a wall rather than a NaN in every sweep through it.
constexpr double kHighestU = 1e300;

std::size_t Index(int i) {
  return static_cast<std::size_t>(i);
}

// Whether a sweep over `region` stays within its own indices (a region from RegionAt that is not
// empty always does).
bool Sweepable(const RadialProblem &problem, const Region &region) {
  return region.lo >= 0 && region.hi <= problem.Last() &&
         region.hi - region.lo >= kFewestRegionIntervals && region.matching > region.lo + 1 &&
         region.matching < region.hi - 1;
}

// The first and the last index where U < E (the classically allowed stretch, outermost ends).
bool AllowedStretch(const RadialProblem &problem, double E, int &first, int &last) {
  const auto &prefix = problem.prefix_min;
  const auto &suffix = problem.suffix_min;
  if (problem.Last() < kFewestRegionIntervals || !(prefix.back() < E))
    return false;
  const int block = RadialProblem::kMinimaBlock;
  const int blocks = static_cast<int>(prefix.size());
  // prefix_min falls with the block: the first block whose minimum is below E, and in it the
  // first index where U is (every earlier one lies at or above E).
  const int first_block = static_cast<int>(
      std::partition_point(prefix.begin(), prefix.end(), [E](double u) { return !(u < E); }) -
      prefix.begin());
  // suffix_min rises with the block: the last block whose minimum is below E.
  const int last_block = static_cast<int>(std::partition_point(suffix.begin(), suffix.end(),
                                                               [E](double u) { return u < E; }) -
                                          suffix.begin()) -
                         1;
  if (first_block >= blocks || last_block < 0)
    return false;
  const double *U = problem.U.data();
  first = first_block * block;
  while (!(U[Index(first)] < E))
    ++first;
  last = std::min(problem.Last(), (last_block + 1) * block - 1);
  while (!(U[Index(last)] < E))
    --last;
  return true;
}

// A tail's term of the WKB action at a point of U: its decay rate times the step over sqrt(Bc).
double TailTerm(double U, double E, double factor) {
  return factor * std::sqrt(std::max(U - E, 0.0));
}

// The terms of the kTailBlock points from `at` on; kept out of line, where its loop is vectorised.
constexpr int kTailBlock = 8;
// The longest step kappa h a region's tail takes: sqrt(6), where T = -(kappa h)^2 / 12 = -1/2.
constexpr double kSteepestStep = 2.449489742783178;
[[gnu::noinline]] void TailTerms(const double *at, double E, double factor, double *terms) {
  for (int j = 0; j < kTailBlock; ++j)
    terms[j] = TailTerm(at[j], E, factor);
}

} // namespace

RadialProblem MakeProblem(const std::vector<double> &V, double r_min, double h, double Bc, double x,
                          const std::atomic<bool> *cancel) {
  RadialProblem problem;
  problem.r_min = r_min;
  problem.h = h;
  problem.Bc = Bc;
  problem.x = x;
  problem.scale = h * h / (12 * Bc);
  const std::size_t n = V.size();
  if (n == 0)
    return problem;
  problem.U.resize(n);
  problem.B.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    if (i % kCancelStride == 0)
      ThrowIfCancelled(cancel);
    const double r = r_min + static_cast<double>(i) * h;
    problem.B[i] = Bc / (r * r);
    problem.U[i] = V[i] + x * problem.B[i];
    // A curve overflowing (or undefined) there is a wall the sweeps can still step through.
    if (!(problem.U[i] < kHighestU))
      problem.U[i] = kHighestU;
  }
  const std::size_t block = RadialProblem::kMinimaBlock;
  const std::size_t blocks = (n + block - 1) / block;
  problem.prefix_min.resize(blocks);
  problem.suffix_min.resize(blocks);
  for (std::size_t b = 0; b < blocks; ++b) {
    const auto begin = problem.U.begin() + static_cast<std::ptrdiff_t>(b * block);
    const auto end = problem.U.begin() + static_cast<std::ptrdiff_t>(std::min(n, (b + 1) * block));
    problem.prefix_min[b] = *std::min_element(begin, end);
  }
  problem.suffix_min = problem.prefix_min;
  for (std::size_t b = 1; b < blocks; ++b)
    problem.prefix_min[b] = std::min(problem.prefix_min[b - 1], problem.prefix_min[b]);
  for (std::size_t b = blocks - 1; b-- > 0;)
    problem.suffix_min[b] = std::min(problem.suffix_min[b + 1], problem.suffix_min[b]);
  return problem;
}

Region RegionAt(const RadialProblem &problem, double E, double decay) {
  Region region;
  int first = 0, last = 0;
  if (!AllowedStretch(problem, E, first, last)) {
    region.hi = -1;
    return region;
  }
  const double factor = problem.h / std::sqrt(problem.Bc);
  const double *U = problem.U.data();
  // Each tail's action summed point by point outwards from `at` (direction `sign`) until it
  // reaches `decay` or the grid's end `end`: the terms of kTailBlock points at a time
  // (independent, so computed side by side), added in order. A point whose term, kappa h, passes
  // kSteepestStep ends the tail before it: there 1 + T < 1/2, and where 1 + T < 0 a coarse grid's
  // Numerov equations have solutions of their own (levels the curve has not, and node counts
  // that skip or double one). The tail's last point.
  auto walk = [&](int at, int sign, int end, double &action) {
    double terms[kTailBlock];
    while (at != end && action < decay) {
      if (sign * (end - at) >= kTailBlock) {
        TailTerms(U + Index(sign > 0 ? at + 1 : at - kTailBlock), E, factor, terms);
        for (int j = 0; j < kTailBlock && action < decay; ++j) {
          const double term = terms[sign > 0 ? j : kTailBlock - 1 - j];
          if (term > kSteepestStep)
            return at;
          at += sign;
          action += term;
        }
        continue;
      }
      const double term = TailTerm(U[Index(at + sign)], E, factor);
      if (term > kSteepestStep)
        return at;
      at += sign;
      action += term;
    }
    return at;
  };
  double inner_action = 0, outer_action = 0;
  int lo = walk(first, -1, 0, inner_action);
  int hi = walk(last, +1, problem.Last(), outer_action);
  region.clipped_lo = inner_action < decay;
  region.clipped_hi = outer_action < decay;
  // Keep room for the three-point stencil about the matching point, within the grid.
  lo = std::max(0, std::min(lo, last - 3));
  hi = std::min(problem.Last(), std::max(hi, last + 3));
  if (hi - lo < kFewestRegionIntervals) {
    hi = std::min(problem.Last(), lo + kFewestRegionIntervals);
    lo = hi - kFewestRegionIntervals;
  }
  region.lo = lo;
  region.hi = hi;
  region.matching = std::clamp(last, lo + 2, hi - 2);
  return region;
}

int CountNodes(const RadialProblem &problem, double E, const Region &region) {
  // F = (1 + T) psi from F_lo = 0, F_{lo+1} = 1 by F_{i+1} = u_i F_i - F_{i-1}: a node between i
  // and i + 1 where F changes sign, save where 1 + T does (T < -1, deep in a wall on a coarse
  // grid: a sign change of F there is none of psi's, and the reverse). F is scaled by a power of
  // two (exactly, its signs kept) whenever it grows past kFLimit. The chain from point to point
  // is a product and a difference, where the ratio R = F_{i+1} / F_i would take a division.
  constexpr double kFLimit = 0x1p500, kFScale = 0x1p-500;
  int nodes = 0;
  double Fprevious = 0, F = 1;
  double T = region.lo + 1 < region.hi ? problem.T(region.lo + 1, E) : 0.0;
  for (int i = region.lo + 1; i < region.hi; ++i) {
    const double next_T = problem.T(i + 1, E);
    const double u = (2 - 10 * T) / (1 + T);
    const double Fnext = u * F - Fprevious;
    if (((Fnext < 0) != (F < 0)) != ((1 + T < 0) != (1 + next_T < 0)))
      ++nodes;
    Fprevious = F;
    F = Fnext;
    if (std::fabs(F) > kFLimit) {
      // An infinite F (1 + T = 0 at i) is a ratio F_{i+1} / F_i of infinity, as it stands.
      const bool infinite = std::isinf(F);
      Fprevious = infinite ? 0.0 : Fprevious * kFScale;
      F = infinite ? std::copysign(1.0, F) : F * kFScale;
    }
    T = next_T;
  }
  return nodes;
}

int LevelsBelow(const RadialProblem &problem, double E, double decay) {
  const Region region = RegionAt(problem, E, decay);
  return region.hi <= region.lo ? 0 : CountNodes(problem, E, region);
}

SweepResult MatchedSweep(const RadialProblem &problem, double E, const Region &region,
                         std::vector<double> &psi_buffer) {
  const int lo = region.lo, hi = region.hi, m = region.matching;
  SweepResult result;
  if (!Sweepable(problem, region)) {
    result.correction = std::numeric_limits<double>::quiet_NaN();
    result.nodes = -1;
    return result;
  }
  psi_buffer.resize(Index(hi - lo + 1));
  double *psi = psi_buffer.data() - lo; // psi[i] for i in lo..hi
  const double scale = problem.scale;
  const double *U = problem.U.data();
  psi[lo] = 0;
  psi[hi] = 0;
  // Each branch sums its part of the norm, F_i (psi_{i-1} + 10 psi_i + psi_{i+1}) with the left
  // vector F of the Numerov pencil, and counts its sign changes as it goes, in its own scale.
  auto changes = [](double a, double b) { return (a < 0) != (b < 0) && b != 0; };
  // Outward from psi(lo) = 0 up to m + 1, carrying F = (1 + T) psi; psi itself up to m; the
  // norm's terms lo + 1..m - 1.
  double Fprevious = 0, F = 1e-20;
  double out_norm = 0;
  int nodes = 0;
  for (int i = lo + 1; i <= m; ++i) {
    const double T = scale * (E - U[Index(i)]);
    const double g = 1 / (1 + T);
    psi[i] = F * g;
    if (i > lo + 1) {
      out_norm += Fprevious * (psi[i - 2] + 10 * psi[i - 1] + psi[i]);
      nodes += changes(psi[i - 1], psi[i]);
    }
    const double Fnext = (2 - 10 * T) * g * F - Fprevious;
    Fprevious = F;
    F = Fnext;
  }
  const double out_scale = 1 / psi[m];
  // Inward from psi(hi) = 0 down to m + 1, and its value at m; the norm's terms hi - 1..m + 1.
  double Gprevious = 0, G = 1e-20;
  double psi_in_m = 0, in_norm = 0;
  for (int i = hi - 1; i >= m; --i) {
    const double T = scale * (E - U[Index(i)]);
    const double g = 1 / (1 + T);
    const double value = G * g;
    if (i < hi - 1) {
      in_norm += Gprevious * (value + 10 * psi[i + 1] + psi[i + 2]);
      if (i > m)
        nodes += changes(value, psi[i + 1]);
    }
    if (i == m) {
      psi_in_m = value;
      break;
    }
    psi[i] = value;
    const double Gnext = (2 - 10 * T) * g * G - Gprevious;
    Gprevious = G;
    G = Gnext;
  }
  const double in_scale = 1 / psi_in_m;
  for (int i = lo + 1; i <= m; ++i)
    psi[i] *= out_scale;
  for (int i = m + 1; i < hi; ++i)
    psi[i] *= in_scale;
  nodes += changes(psi[m], psi[m + 1]);
  // The Numerov equation at m, with F(m +- 1) from each branch: its residual drives Cooley's
  // correction, with the left vector F of the Numerov pencil for the norm.
  auto numerov_F = [&](int i) { return (1 + problem.T(i, E)) * psi[i]; };
  const double Tm = problem.T(m, E);
  const double Fm = 1 + Tm;
  const double mismatch = numerov_F(m + 1) + numerov_F(m - 1) - 2 * Fm + 12 * Tm;
  const double norm = out_scale * out_scale * out_norm + in_scale * in_scale * in_norm +
                      Fm * (psi[m - 1] + 10 * psi[m] + psi[m + 1]);
  result.correction = -Fm * mismatch / (problem.scale * norm);
  result.nodes = nodes;
  return result;
}

void InhomogeneousSweep(const RadialProblem &problem, double E, const Region &region,
                        const std::vector<double> &psi0_buffer, double Bv,
                        std::vector<double> &psi1_buffer) {
  const int lo = region.lo, hi = region.hi, m = region.matching;
  if (!Sweepable(problem, region) || psi0_buffer.size() != Index(hi - lo + 1)) {
    psi1_buffer.assign(psi0_buffer.size(), 0.0);
    return;
  }
  psi1_buffer.resize(Index(hi - lo + 1));
  double *psi1 = psi1_buffer.data() - lo;
  const double *psi0 = psi0_buffer.data() - lo;
  // sigma_i = scale (s_{i-1} + 10 s_i + s_{i+1}) with the source s = (B - Bv) psi0, zero beyond
  // lo..hi, carried along each sweep; F_{i-1} - sigma_i is taken off the recurrence's chain.
  auto source = [&](int i) { return (problem.B[Index(i)] - Bv) * psi0[i]; };
  const double scale = problem.scale;
  const double *U = problem.U.data();
  // Outward from psi1(lo) = psi1(lo + 1) = 0 to m, inward from psi1(hi) = psi1(hi - 1) = 0 to
  // m + 1 and its value at m, carrying F = (1 + T) psi1.
  psi1[lo] = 0;
  double Fprevious = 0, F = 0;
  double s_before = source(lo), s_here = source(lo + 1);
  for (int i = lo + 1; i <= m; ++i) {
    const double s_after = source(i + 1);
    const double T = scale * (E - U[Index(i)]);
    const double g = 1 / (1 + T);
    psi1[i] = F * g;
    const double Fnext =
        (2 - 10 * T) * g * F - (Fprevious - scale * (s_before + 10 * s_here + s_after));
    Fprevious = F;
    F = Fnext;
    s_before = s_here;
    s_here = s_after;
  }
  psi1[hi] = 0;
  Fprevious = 0;
  F = 0;
  double inward_m = 0;
  double s_after = source(hi);
  s_here = source(hi - 1);
  for (int i = hi - 1; i >= m; --i) {
    const double T = scale * (E - U[Index(i)]);
    const double g = 1 / (1 + T);
    if (i == m) {
      inward_m = F * g;
      break;
    }
    const double s_below = source(i - 1);
    psi1[i] = F * g;
    const double Fnext =
        (2 - 10 * T) * g * F - (Fprevious - scale * (s_below + 10 * s_here + s_after));
    Fprevious = F;
    F = Fnext;
    s_after = s_here;
    s_here = s_below;
  }
  // The inward branch plus the multiple of psi0 that makes psi1 continuous at m.
  const double gamma = (psi1[m] - inward_m) / psi0[m];
  for (int i = m + 1; i < hi; ++i)
    psi1[i] += gamma * psi0[i];
}

} // namespace rovib::levels
