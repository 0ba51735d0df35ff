// Overlaps of levels on a common grid, interpolating where their grids differ.
#include "levels/overlap.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

namespace rovib::levels {
namespace {

// The points of the interpolating polynomial: a degree-9 polynomial through ten neighbours.
constexpr int kStencil = 10;

// A level's wave function on its uniform grid.
struct Sampled {
  const std::vector<double> *psi = nullptr;
  double r0 = 0;
  double h = 0;

  std::size_t Size() const { return psi->size(); }
  double End() const { return r0 + h * static_cast<double>(Size() - 1); }
};

std::string Name(const Level &level) {
  return "the level v = " + std::to_string(level.v) + ", J = " + std::to_string(level.J);
}

Sampled SampledOf(const Level &level) {
  if (level.r.size() != level.psi.size())
    throw LevelError(Name(level) + " has " + std::to_string(level.r.size()) + " radii but " +
                     std::to_string(level.psi.size()) + " wave-function values");
  if (level.psi.size() < static_cast<std::size_t>(kStencil))
    throw LevelError(Name(level) + " has no wave function (ask for the wave functions)");
  Sampled sampled;
  sampled.psi = &level.psi;
  sampled.r0 = level.r.front();
  sampled.h = (level.r.back() - level.r.front()) / static_cast<double>(level.r.size() - 1);
  if (!(sampled.h > 0) || !std::isfinite(sampled.h))
    throw LevelError(Name(level) + " has radii that do not increase");
  return sampled;
}

// True when b's points are a's points shifted by a whole number of steps.
bool SameGrid(const Sampled &a, const Sampled &b) {
  if (std::fabs(a.h - b.h) > 1e-12 * a.h)
    return false;
  const double shift = (b.r0 - a.r0) / a.h;
  return std::fabs(shift - std::round(shift)) < 1e-6;
}

// The value at r of the polynomial through the ten points of `s` about r; 0 outside the grid.
double Interpolate(const Sampled &s, double r) {
  const double t = (r - s.r0) / s.h;
  const double last = static_cast<double>(s.Size() - 1);
  if (t < -1e-9 || t > last + 1e-9)
    return 0;
  const double first_point =
      std::clamp(std::floor(t) - (kStencil / 2 - 1), 0.0, static_cast<double>(s.Size() - kStencil));
  const auto first = static_cast<std::size_t>(first_point);
  const double x = t - first_point; // position within the stencil, in steps
  double value = 0;
  for (int k = 0; k < kStencil; ++k) {
    double weight = 1;
    for (int m = 0; m < kStencil; ++m)
      if (m != k)
        weight *= (x - m) / (k - m);
    value += weight * (*s.psi)[first + static_cast<std::size_t>(k)];
  }
  return value;
}

// The summation: the finer grid's points in [from, to], as indices of that grid.
struct Plan {
  Sampled fine, coarse;
  std::size_t first = 0, count = 0;
};

Plan PlanOf(const Level &a, const Level &b) {
  const Sampled sa = SampledOf(a), sb = SampledOf(b);
  Plan plan;
  plan.fine = sa.h <= sb.h ? sa : sb;
  plan.coarse = sa.h <= sb.h ? sb : sa;
  const double from = std::max(sa.r0, sb.r0), to = std::min(sa.End(), sb.End());
  if (!(from <= to))
    return plan; // the grids do not meet: the overlap is 0
  const double h = plan.fine.h;
  const double first = std::ceil((from - plan.fine.r0) / h - 1e-6);
  const double last = std::floor((to - plan.fine.r0) / h + 1e-6);
  if (last < first)
    return plan;
  plan.first = static_cast<std::size_t>(first);
  plan.count = static_cast<std::size_t>(last - first) + 1;
  return plan;
}

double Radius(const Sampled &s, std::size_t i) {
  return s.r0 + s.h * static_cast<double>(i);
}

double Sum(const Plan &plan, const std::vector<double> *f) {
  const bool same = SameGrid(plan.fine, plan.coarse);
  const auto shift = static_cast<long>(std::lround((plan.fine.r0 - plan.coarse.r0) / plan.fine.h));
  double sum = 0;
  for (std::size_t n = 0; n < plan.count; ++n) {
    const std::size_t i = plan.first + n;
    const double other =
        same ? (*plan.coarse.psi)[static_cast<std::size_t>(static_cast<long>(i) + shift)]
             : Interpolate(plan.coarse, Radius(plan.fine, i));
    const double weight = f ? (*f)[n] : 1.0;
    sum += (*plan.fine.psi)[i] * other * weight;
  }
  return sum * plan.fine.h;
}

} // namespace

std::vector<double> OverlapPoints(const Level &a, const Level &b) {
  const Plan plan = PlanOf(a, b);
  std::vector<double> points(plan.count);
  for (std::size_t n = 0; n < plan.count; ++n)
    points[n] = Radius(plan.fine, plan.first + n);
  return points;
}

double Overlap(const Level &a, const Level &b) {
  return Sum(PlanOf(a, b), nullptr);
}

double Overlap(const Level &a, const Level &b, const std::vector<double> &f_at_points) {
  const Plan plan = PlanOf(a, b);
  if (f_at_points.size() != plan.count)
    throw LevelError("the operator has " + std::to_string(f_at_points.size()) + " values for the " +
                     std::to_string(plan.count) + " points of the overlap");
  return Sum(plan, &f_at_points);
}

double Overlap(const Level &a, const Level &b, const std::function<double(double)> &f) {
  std::vector<double> values = OverlapPoints(a, b);
  for (double &value : values)
    value = f(value);
  return Overlap(a, b, values);
}

FranckCondonTable FranckCondon(const std::vector<Level> &lower, const std::vector<Level> &upper) {
  FranckCondonTable table;
  table.rows = lower.size();
  table.columns = upper.size();
  table.overlap.reserve(table.rows * table.columns);
  for (const Level &a : lower)
    for (const Level &b : upper)
      table.overlap.push_back(Overlap(a, b));
  return table;
}

} // namespace rovib::levels
