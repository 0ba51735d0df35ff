// Numerov's method on a uniform grid: node count, matched sweep, inhomogeneous sweep.
#include "levels/numerov.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace rovib::levels {
namespace {

std::size_t Index(int i) {
  return static_cast<std::size_t>(i);
}

// The first and the last index where U < E (the classically allowed stretch, outermost ends).
bool AllowedStretch(const RadialProblem &problem, double E, int &first, int &last) {
  const auto &prefix = problem.prefix_min;
  const auto &suffix = problem.suffix_min;
  if (!(prefix.back() < E))
    return false;
  // prefix_min falls with i: the first index where it is below E.
  first = static_cast<int>(
      std::partition_point(prefix.begin(), prefix.end(), [E](double u) { return !(u < E); }) -
      prefix.begin());
  // suffix_min rises with i: the last index where it is below E.
  last = static_cast<int>(
             std::partition_point(suffix.begin(), suffix.end(), [E](double u) { return u < E; }) -
             suffix.begin()) -
         1;
  return true;
}

} // namespace

double RadialProblem::T(int i, double E) const {
  return scale * (E - U[Index(i)]);
}

RadialProblem MakeProblem(const std::vector<double> &V, double r_min, double h, double Bc,
                          double x) {
  RadialProblem problem;
  problem.r_min = r_min;
  problem.h = h;
  problem.Bc = Bc;
  problem.x = x;
  problem.scale = h * h / (12 * Bc);
  const std::size_t n = V.size();
  problem.U.resize(n);
  problem.B.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double r = r_min + static_cast<double>(i) * h;
    problem.B[i] = Bc / (r * r);
    problem.U[i] = V[i] + x * problem.B[i];
  }
  problem.prefix_min.resize(n);
  problem.suffix_min.resize(n);
  problem.prefix_min[0] = problem.U[0];
  for (std::size_t i = 1; i < n; ++i)
    problem.prefix_min[i] = std::min(problem.prefix_min[i - 1], problem.U[i]);
  problem.suffix_min[n - 1] = problem.U[n - 1];
  for (std::size_t i = n - 1; i-- > 0;)
    problem.suffix_min[i] = std::min(problem.suffix_min[i + 1], problem.U[i]);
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
  double inner_action = 0;
  int lo = first;
  while (lo > 0 && inner_action < decay) {
    --lo;
    inner_action += factor * std::sqrt(std::max(problem.U[Index(lo)] - E, 0.0));
  }
  double outer_action = 0;
  int hi = last;
  while (hi < problem.last() && outer_action < decay) {
    ++hi;
    outer_action += factor * std::sqrt(std::max(problem.U[Index(hi)] - E, 0.0));
  }
  region.clipped_lo = inner_action < decay;
  region.clipped_hi = outer_action < decay;
  // Keep room for the three-point stencil about the matching point.
  lo = std::max(0, std::min(lo, last - 3));
  hi = std::min(problem.last(), std::max(hi, last + 3));
  region.lo = lo;
  region.hi = hi;
  region.matching = std::clamp(last, lo + 2, hi - 2);
  return region;
}

int CountNodes(const RadialProblem &problem, double E, const Region &region) {
  // R_i = F_{i+1} / F_i with F = (1 + T) psi; F_lo = 0, so R_{lo+1} = u_{lo+1}.
  int nodes = 0;
  double R = 0;
  bool first = true;
  for (int i = region.lo + 1; i < region.hi; ++i) {
    const double T = problem.T(i, E);
    const double u = (2 - 10 * T) / (1 + T);
    if (first) {
      R = u;
      first = false;
    } else {
      if (R == 0)
        R = 1e-300;
      R = u - 1 / R;
    }
    if (R < 0)
      ++nodes;
  }
  return nodes;
}

SweepResult MatchedSweep(const RadialProblem &problem, double E, const Region &region) {
  const int lo = region.lo, hi = region.hi, m = region.matching;
  std::vector<double> F(Index(hi - lo + 1), 0.0);
  auto at = [&](int i) -> double & { return F[Index(i - lo)]; };
  // Outward from lo to m, inward from hi to m + 1 (kept apart: F holds the inward branch
  // from m + 1 on, and the outward value at m + 1 is kept aside).
  at(lo) = 0;
  at(lo + 1) = 1e-20;
  for (int i = lo + 1; i < m; ++i) {
    const double T = problem.T(i, E);
    at(i + 1) = (2 - 10 * T) / (1 + T) * at(i) - at(i - 1);
  }
  const double out_m = at(m) / (1 + problem.T(m, E));
  std::vector<double> inward(Index(hi - m + 1), 0.0);
  auto in = [&](int i) -> double & { return inward[Index(i - m)]; };
  in(hi) = 0;
  in(hi - 1) = 1e-20;
  for (int i = hi - 1; i > m; --i) {
    const double T = problem.T(i, E);
    in(i - 1) = (2 - 10 * T) / (1 + T) * in(i)-in(i + 1);
  }
  const double in_m = in(m) / (1 + problem.T(m, E));
  // Scale both branches to psi = 1 at m and join them.
  const double out_scale = 1 / out_m;
  const double in_scale = 1 / in_m;
  for (int i = lo; i <= m; ++i)
    at(i) *= out_scale;
  for (int i = m + 1; i <= hi; ++i)
    at(i) = in(i)*in_scale;
  const double F_m = at(m);
  const double mismatch =
      at(m + 1) + at(m - 1) - 2 * F_m + 12 * problem.T(m, E) / (1 + problem.T(m, E)) * F_m;
  SweepResult result;
  result.psi.resize(F.size());
  for (int i = lo; i <= hi; ++i)
    result.psi[Index(i - lo)] = at(i) / (1 + problem.T(i, E));
  // Cooley's correction with the left vector F of the Numerov pencil.
  const std::vector<double> mass = NumerovMass(result.psi);
  double norm = 0;
  for (std::size_t k = 0; k < F.size(); ++k)
    norm += F[k] * mass[k];
  result.correction = -F_m * mismatch / (problem.scale * norm);
  int nodes = 0;
  double previous = 0;
  for (double value : result.psi) {
    if (value == 0)
      continue;
    if (previous != 0 && (value < 0) != (previous < 0))
      ++nodes;
    previous = value;
  }
  result.nodes = nodes;
  return result;
}

std::vector<double> InhomogeneousSweep(const RadialProblem &problem, double E, const Region &region,
                                       const std::vector<double> &psi0,
                                       const std::vector<double> &source) {
  const int lo = region.lo, hi = region.hi, m = region.matching;
  const std::vector<double> sigma = NumerovMass(source);
  auto s = [&](int i) { return problem.scale * sigma[Index(i - lo)]; };
  std::vector<double> out(Index(hi - lo + 1), 0.0), in(Index(hi - lo + 1), 0.0);
  auto O = [&](int i) -> double & { return out[Index(i - lo)]; };
  auto I = [&](int i) -> double & { return in[Index(i - lo)]; };
  for (int i = lo + 1; i < m; ++i) {
    const double T = problem.T(i, E);
    O(i + 1) = (2 - 10 * T) / (1 + T) * O(i) - O(i - 1) + s(i);
  }
  for (int i = hi - 1; i > m; --i) {
    const double T = problem.T(i, E);
    I(i - 1) = (2 - 10 * T) / (1 + T) * I(i) - I(i + 1) + s(i);
  }
  std::vector<double> psi1(out.size());
  const double gamma = (O(m) - I(m)) / (1 + problem.T(m, E)) / psi0[Index(m - lo)];
  for (int i = lo; i <= hi; ++i) {
    const double G = 1 + problem.T(i, E);
    psi1[Index(i - lo)] = i <= m ? O(i) / G : I(i) / G + gamma * psi0[Index(i - lo)];
  }
  return psi1;
}

std::vector<double> NumerovMass(const std::vector<double> &v) {
  const std::size_t n = v.size();
  std::vector<double> result(n);
  for (std::size_t i = 0; i < n; ++i)
    result[i] = 10 * v[i] + (i > 0 ? v[i - 1] : 0.0) + (i + 1 < n ? v[i + 1] : 0.0);
  return result;
}

} // namespace rovib::levels
