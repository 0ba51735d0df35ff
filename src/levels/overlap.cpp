// Overlaps of levels on a common grid, interpolating where their grids differ.
#include "levels/overlap.h"

#include "levels/partial_sums.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <string>
#include <utility>

namespace rovib::levels {
namespace {

// The points of the interpolating polynomial: a degree-9 polynomial through ten neighbours.
constexpr int kStencil = 10;

// A level's wave function on its uniform grid.
struct Sampled {
  const std::vector<double> *psi = nullptr;
  const std::vector<double> *r = nullptr;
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
  sampled.r = &level.r;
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

// Lagrange's weights of the ten points 0..9 at x (in steps), prod_{m != k} (x - m) / (k - m): the
// products of x - m below and above k times the reciprocals of the constant denominators
// (-1)^(9-k) k! (9-k)!.
using Weights = std::array<double, kStencil>;
Weights WeightsAt(double x) {
  static constexpr Weights kReciprocals = {1 / -362880.0, 1 / 40320.0, 1 / -10080.0, 1 / 4320.0,
                                           1 / -2880.0,   1 / 2880.0,  1 / -4320.0,  1 / 10080.0,
                                           1 / -40320.0,  1 / 362880.0};
  Weights below{}; // prod_{m < k} (x - m)
  double product = 1;
  for (int k = 0; k < kStencil; ++k) {
    below[static_cast<std::size_t>(k)] = product;
    product *= x - k;
  }
  Weights weights{};
  double above = 1; // prod_{m > k} (x - m)
  for (int k = kStencil - 1; k >= 0; --k) {
    const auto index = static_cast<std::size_t>(k);
    weights[index] = below[index] * above * kReciprocals[index];
    above *= x - k;
  }
  return weights;
}

// The weighted sum of the ten values from `psi` on, from the last to the first.
double Apply(const Weights &weights, const double *psi) {
  double value = 0;
  for (int k = kStencil - 1; k >= 0; --k) {
    const auto index = static_cast<std::size_t>(k);
    value += weights[index] * psi[index];
  }
  return value;
}

// The value at r of the polynomial through the ten points of `s` about r; 0 outside the grid.
double Interpolate(const Sampled &s, double r) {
  const double t = (r - s.r0) / s.h;
  const double last = static_cast<double>(s.Size() - 1);
  if (t < -1e-9 || t > last + 1e-9)
    return 0;
  const double first_point =
      std::clamp(std::floor(t) - (kStencil / 2 - 1), 0.0, static_cast<double>(s.Size() - kStencil));
  return Apply(WeightsAt(t - first_point), s.psi->data() + static_cast<std::size_t>(first_point));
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
             : Interpolate(plan.coarse, (*plan.fine.r)[i]);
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
  table.overlap.assign(table.rows * table.columns, 0.0);
  // Each level of a coarser grid is interpolated once onto the points of each finer grid it
  // meets (the levels of one table share their grid), not once for every pair. A grid's points
  // are its lattice: indices k from its first level's first point, with the radius each level
  // of the grid has there; a level whose radii are the lattice's (to the bit) sums against the
  // values interpolated there, any other as Overlap does.
  struct Lattice {
    Sampled origin;
    long low = 0;              // the lowest k any of its levels reaches
    std::vector<double> radii; // at k - low (NaN: no level there yet)
  };
  std::vector<Lattice> lattices;
  auto lattice_of = [&lattices](const Sampled &s) {
    for (std::size_t g = 0; g < lattices.size(); ++g)
      if (SameGrid(lattices[g].origin, s))
        return g;
    lattices.push_back({s, 0, {}});
    return lattices.size() - 1;
  };
  auto start_of = [](const Lattice &lattice, const Sampled &s) {
    return std::lround((s.r0 - lattice.origin.r0) / lattice.origin.h);
  };
  // Every level's lattice and first index, and each lattice's reach.
  std::vector<const Level *> all;
  for (const Level &level : lower)
    all.push_back(&level);
  for (const Level &level : upper)
    all.push_back(&level);
  std::map<const Level *, std::pair<std::size_t, long>> placed;
  std::vector<long> high;
  for (const Level *level : all) {
    Sampled s;
    try {
      s = SampledOf(*level);
    } catch (const LevelError &) {
      continue; // the pair's PlanOf names what is wrong
    }
    const std::size_t g = lattice_of(s);
    const long start = start_of(lattices[g], s);
    high.resize(lattices.size(), 0);
    lattices[g].low = std::min(lattices[g].low, start);
    high[g] = std::max(high[g], start + static_cast<long>(s.Size()));
    placed[level] = {g, start};
  }
  for (std::size_t g = 0; g < lattices.size(); ++g)
    lattices[g].radii.assign(static_cast<std::size_t>(high[g] - lattices[g].low), std::nan(""));
  // Whether a level's radii are its lattice's (filling the lattice where no level was yet).
  std::map<const Level *, bool> regular;
  auto is_regular = [&](const Level *level) {
    const auto known = regular.find(level);
    if (known != regular.end())
      return known->second;
    auto [g, start] = placed.at(level);
    Lattice &lattice = lattices[g];
    const auto offset = static_cast<std::size_t>(start - lattice.low);
    bool same = true;
    for (std::size_t i = 0; i < level->r.size() && same; ++i) {
      const double kept = lattice.radii[offset + i];
      same = std::isnan(kept) || kept == level->r[i];
    }
    if (same)
      for (std::size_t i = 0; i < level->r.size(); ++i)
        lattice.radii[offset + i] = level->r[i];
    regular.emplace(level, same);
    return same;
  };
  // The pairs whose coarser level is interpolated onto the finer level's lattice, grouped by the
  // two lattices: a group computes each point's stencil once for all its coarser levels, and
  // takes the points a block at a time, so that stencils and values stay in a few pages however
  // long the grids are. Each pair's sum is the sum of its blocks' sums, in order.
  struct Coarse {
    const Level *level = nullptr;
    Sampled sampled;
    long start = 0;               // its first point's index on its own lattice
    std::size_t from = 0, to = 0; // the finer lattice's points it is needed at
  };
  struct Pair {
    std::size_t entry = 0;        // i * columns + j
    const double *psi = nullptr;  // the finer level's psi at lattice index `from`
    std::size_t from = 0, to = 0; // the finer lattice's points summed over (k - low)
    std::size_t coarse = 0;       // in the group's `coarse`
    double h = 0;
    double sum = 0;
  };
  struct Group {
    std::size_t fine = 0, coarse_lattice = 0;
    std::vector<Coarse> coarse;
    std::vector<Pair> pairs;
  };
  std::vector<Group> groups;
  for (std::size_t i = 0; i < lower.size(); ++i)
    for (std::size_t j = 0; j < upper.size(); ++j) {
      const Level &a = lower[i], &b = upper[j];
      const std::size_t entry = i * table.columns + j;
      const Plan plan = PlanOf(a, b);
      if (plan.count == 0 || SameGrid(plan.fine, plan.coarse)) {
        table.overlap[entry] = Sum(plan, nullptr);
        continue;
      }
      const bool a_fine = plan.fine.psi == &a.psi;
      const Level *fine_level = a_fine ? &a : &b, *coarse_level = a_fine ? &b : &a;
      if (!is_regular(fine_level)) {
        table.overlap[entry] = Sum(plan, nullptr);
        continue;
      }
      const std::pair<std::size_t, long> fine_place = placed.at(fine_level);
      const std::pair<std::size_t, long> coarse_place = placed.at(coarse_level);
      auto group = std::find_if(groups.begin(), groups.end(), [&](const Group &candidate) {
        return candidate.fine == fine_place.first && candidate.coarse_lattice == coarse_place.first;
      });
      if (group == groups.end())
        group = groups.insert(groups.end(), Group{fine_place.first, coarse_place.first, {}, {}});
      const auto from =
          static_cast<std::size_t>(fine_place.second - lattices[fine_place.first].low) + plan.first;
      const std::size_t to = from + plan.count;
      auto coarse = std::find_if(group->coarse.begin(), group->coarse.end(),
                                 [&](const Coarse &known) { return known.level == coarse_level; });
      if (coarse == group->coarse.end())
        coarse = group->coarse.insert(
            group->coarse.end(), Coarse{coarse_level, plan.coarse, coarse_place.second, from, to});
      coarse->from = std::min(coarse->from, from);
      coarse->to = std::max(coarse->to, to);
      group->pairs.push_back({entry, plan.fine.psi->data() + plan.first, from, to,
                              static_cast<std::size_t>(coarse - group->coarse.begin()), plan.fine.h,
                              0.0});
    }
  constexpr std::size_t kBlock = 256;
  struct Stencil {
    long first = 0; // on the coarser lattice
    Weights weights{};
    bool known = false; // false between the reaches of the finer lattice's levels
  };
  std::vector<Stencil> stencils(kBlock);
  std::vector<double> values;
  for (Group &group : groups) {
    const Lattice &lattice = lattices[group.fine];
    const Sampled &coarse_origin = lattices[group.coarse_lattice].origin;
    std::size_t lo = group.pairs.front().from, hi = group.pairs.front().to;
    for (const Pair &pair : group.pairs) {
      lo = std::min(lo, pair.from);
      hi = std::max(hi, pair.to);
    }
    values.assign(group.coarse.size() * kBlock, 0.0);
    for (std::size_t begin = lo; begin < hi; begin += kBlock) {
      const std::size_t end = std::min(begin + kBlock, hi);
      for (std::size_t k = begin; k < end; ++k) {
        Stencil &stencil = stencils[k - begin];
        const double r = lattice.radii[k]; // NaN between the reaches of the grid's levels
        stencil.known = !std::isnan(r);
        if (!stencil.known)
          continue;
        const double t = (r - coarse_origin.r0) / coarse_origin.h;
        const double lowest = std::floor(t) - (kStencil / 2 - 1);
        stencil.first = static_cast<long>(lowest);
        stencil.weights = WeightsAt(t - lowest);
      }
      for (std::size_t c = 0; c < group.coarse.size(); ++c) {
        const Coarse &coarse = group.coarse[c];
        const long size = static_cast<long>(coarse.level->psi.size());
        double *value = values.data() + c * kBlock; // at k - begin
        for (std::size_t k = std::max(begin, coarse.from); k < std::min(end, coarse.to); ++k) {
          const Stencil &stencil = stencils[k - begin];
          const long local = stencil.first - coarse.start;
          if (!stencil.known)
            value[k - begin] = 0;
          else if (local < 0 || local > size - kStencil) // at the level's ends, or beyond them
            value[k - begin] = Interpolate(coarse.sampled, lattice.radii[k]);
          else
            value[k - begin] = Apply(stencil.weights, coarse.level->psi.data() + local);
        }
      }
      for (Pair &pair : group.pairs) {
        const std::size_t first = std::max(begin, pair.from), last = std::min(end, pair.to);
        if (first >= last)
          continue;
        const double *psi = pair.psi + (first - pair.from);
        const double *other = values.data() + pair.coarse * kBlock + (first - begin);
        pair.sum += SumInParts(last - first, [&](std::size_t n) { return psi[n] * other[n]; });
      }
    }
    for (const Pair &pair : group.pairs)
      table.overlap[pair.entry] = pair.sum * pair.h;
  }
  return table;
}

} // namespace rovib::levels
