// Line lists: the pairs the selection rules allow, their matrix elements on `jobs` threads (each
// pair on its own, so the list is the same for every thread count), then A, the lifetimes, the
// intensities and the cut-offs in one pass in a fixed order.
#include "levels/transitions.h"

#include "levels/note_text.h"
#include "levels/overlap.h"
#include "levels/partial_sums.h"
#include "levels/task_pool.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

namespace rovib::levels {
namespace {

double Step(const GridSpec &grid) {
  // A grid of N intervals has N + 1 points, point i lying at r_min + i h.
  return (grid.r_max - grid.r_min) / grid.intervals;
}

bool SameGrid(const GridSpec &a, const GridSpec &b) {
  // The comparison is exact on purpose: equality lets an index on one grid be used on the other.
  // Grids that differ at all take the interpolating path instead.
  return a.r_min == b.r_min && a.r_max == b.r_max && a.intervals == b.intervals;
}

std::string Name(const Level &level) {
  return "v = " + std::to_string(level.v) + ", J = " + Text(level.J);
}

// The index on `grid` of the first point of the level's wave function.
std::size_t Offset(const Level &level, const GridSpec &grid) {
  if (level.psi.empty() || level.r.size() != level.psi.size())
    throw LevelError("the level " + Name(level) +
                     " has no wave function (the line list needs the wave functions)");
  // The first radius is turned back into an index. With r_min = 0.5, h = 0.01 and a first radius
  // of 0.8 the quotient is 30 up to rounding, which the tolerance of 1e-6 of a step absorbs.
  const double first = (level.r.front() - grid.r_min) / Step(grid);
  const double rounded = std::round(first);
  // Written as a negated test so that NaN is refused too. The last condition keeps the final point
  // on the grid: from index 30 on 1000 intervals a wave function may hold at most 971 points,
  // since 30 + 971 = 1001.
  if (!(rounded >= 0 && std::fabs(first - rounded) < 1e-6 &&
        rounded + static_cast<double>(level.psi.size()) <= grid.intervals + 1.0))
    throw LevelError("the level " + Name(level) + " does not lie on its table's grid");
  return static_cast<std::size_t>(rounded);
}

// M at every point of `grid`.
std::vector<double> Sampled(const DipoleFunction &dipole, const GridSpec &grid) {
  const double h = Step(grid);
  std::vector<double> M(static_cast<std::size_t>(grid.intervals) + 1);
  // Each radius is computed from its index, not by adding h repeatedly, so rounding does not build
  // up along the grid.
  for (std::size_t i = 0; i < M.size(); ++i)
    M[i] = dipole(grid.r_min + static_cast<double>(i) * h);
  return M;
}

// sum x_i y_i z_i over n points, in parts.
double Dot3(const double *x, const double *y, const double *z, std::size_t n) {
  return SumInParts(n, [&](std::size_t i) { return x[i] * y[i] * z[i]; });
}

// The grid indices [from, to) both wave functions cover, their first points at lo_a and lo_b.
struct Shared {
  std::size_t from, to;
};
Shared SharedPoints(const Level &a, std::size_t lo_a, const Level &b, std::size_t lo_b) {
  const std::size_t from = std::max(lo_a, lo_b);
  // Spans [100, 300) and [250, 400) share [250, 300). When they do not meet, the outer max makes
  // `to` equal `from`, so the unsigned difference is 0 and does not wrap to a huge count.
  return {from, std::max(from, std::min(lo_a + a.psi.size(), lo_b + b.psi.size()))};
}

// |h sum psi_a psi_b M| over `shared`, moment_at holding M at its points from shared.from on.
double Moment(const Level &a, std::size_t lo_a, const Level &b, std::size_t lo_b,
              const Shared &shared, const double *moment_at, double h) {
  // Each data pointer is moved by its own offset so that all three arrays start at grid point
  // shared.from. The absolute value removes the arbitrary overall sign of the two wave functions.
  return std::fabs(Dot3(a.psi.data() + (shared.from - lo_a), b.psi.data() + (shared.from - lo_b),
                        moment_at, shared.to - shared.from) *
                   h);
}

void CheckRequest(const TransitionRequest &request) {
  // T divides the exponents of the intensity, so zero is refused. This test and those below are
  // written as negated conditions, which NaN fails.
  if (!(std::isfinite(request.T) && request.T > 0))
    throw LevelError("transitions: T must be a positive finite number of K, got " +
                     Text(request.T));
  if (!(std::isfinite(request.min_A) && request.min_A >= 0))
    throw LevelError("transitions: min_A must be a finite number >= 0, got " + Text(request.min_A));
  if (!(std::isfinite(request.min_intensity) && request.min_intensity >= 0))
    throw LevelError("transitions: min_intensity must be a finite number >= 0, got " +
                     Text(request.min_intensity));
  if (!(std::isfinite(request.abundance) && request.abundance > 0 && request.abundance <= 1))
    throw LevelError("transitions: the abundance must lie in (0, 1], got " +
                     Text(request.abundance));
  if (request.jobs < 1)
    throw LevelError("jobs must be at least 1, got " + std::to_string(request.jobs));
}

void CheckState(const StateInfo &state) {
  if (state.Lambda < 0)
    throw LevelError("Lambda must be 0 or above, got " + std::to_string(state.Lambda));
  if (!std::isfinite(state.Te))
    throw LevelError("Te must be a finite number of cm-1, got " + Text(state.Te));
  // Either weight may be 0 by itself, as when one parity of J is absent, but not both.
  if (!(state.weights.even >= 0 && state.weights.odd >= 0 && std::isfinite(state.weights.even) &&
        std::isfinite(state.weights.odd) && state.weights.even + state.weights.odd > 0))
    throw LevelError("the nuclear-spin weights must be finite, 0 or above, not both 0");
}

// The level indices of a table by their J.
std::map<double, std::vector<std::size_t>> ByJ(const std::vector<Level> &levels) {
  // A floating-point key works because whole and half-integer J, and their sums with 1, are exact
  // in binary, so find(J + dJ) meets an equal key.
  std::map<double, std::vector<std::size_t>> groups;
  for (std::size_t i = 0; i < levels.size(); ++i)
    groups[levels[i].J].push_back(i);
  return groups;
}

struct Pair {
  std::size_t upper, lower;
};

// The pairs of an upper and a lower level the selection rules allow, the upper above the lower.
std::vector<Pair> AllowedPairs(const std::vector<Level> &upper,
                               const std::vector<double> &upper_term, int upper_Lambda,
                               const std::vector<Level> &lower,
                               const std::vector<double> &lower_term, int lower_Lambda) {
  const auto groups = ByJ(lower);
  std::vector<Pair> pairs;
  for (std::size_t a = 0; a < upper.size(); ++a)
    for (double dJ : {-1.0, 0.0, 1.0}) {
      // At J = 0 the step dJ = -1 looks for J = -1, finds no group and is skipped, so no special
      // case is needed.
      const auto group = groups.find(upper[a].J + dJ);
      if (group == groups.end())
        continue;
      // The strict energy test keeps nu positive, which the division by nu^2 later relies on.
      // Within one state it also drops a level paired with itself and takes each pair once, with
      // the higher level as upper. The Honl-London test removes forbidden branches, such as dJ = 0
      // between two Lambda = 0 states.
      for (std::size_t b : group->second)
        if (upper_term[a] > lower_term[b] &&
            HonlLondon(upper_Lambda, lower_Lambda, upper[a].J, lower[b].J) > 0)
          pairs.push_back({a, b});
    }
  // Lower levels were gathered by J group, so their indices are out of order within an upper
  // level. Sorting by both indices fixes the order of the lines and of the sums of A.
  std::sort(pairs.begin(), pairs.end(), [](const Pair &x, const Pair &y) {
    return x.upper != y.upper ? x.upper < y.upper : x.lower < y.lower;
  });
  return pairs;
}

bool Kept(const Level &upper, const Level &lower, const Line &line,
          const TransitionRequest &request) {
  // The branch must be switched on, and a limit that is not set lets everything pass. The J and v
  // ranges apply to both levels: v_max = 3 drops a line from v = 4 to v = 2.
  const bool branch = (line.branch == Branch::P && request.P) ||
                      (line.branch == Branch::Q && request.Q) ||
                      (line.branch == Branch::R && request.R);
  auto j_in_range = [&](double J) {
    return (!request.min_J || J >= *request.min_J) && (!request.max_J || J <= *request.max_J);
  };
  auto v_in_range = [&](int v) {
    return (!request.v_min || v >= *request.v_min) && (!request.v_max || v <= *request.v_max);
  };
  return branch && j_in_range(upper.J) && j_in_range(lower.J) && v_in_range(upper.v) &&
         v_in_range(lower.v) &&
         (!request.dv_max || std::abs(upper.v - lower.v) <= *request.dv_max) &&
         line.A >= request.min_A && line.intensity >= request.min_intensity;
}

std::vector<double> Terms(const std::vector<Level> &levels, double offset) {
  std::vector<double> terms;
  terms.reserve(levels.size());
  for (const Level &level : levels)
    terms.push_back(level.E + offset);
  return terms;
}

// The line list of the upper levels `upper` over the lower levels `lower` (the same table for
// one state).
LineList Compute(const LevelTable &lower, const StateInfo &lower_state, const LevelTable &upper,
                 const StateInfo &upper_state, bool one_state, const DipoleFunction &dipole,
                 const TransitionRequest &request) {
  // All input checks come before the partition function and the matrix elements, so a bad request
  // costs no work.
  CheckRequest(request);
  CheckState(lower_state);
  CheckState(upper_state);
  LineList list;
  list.lowest_E = LowestEnergy(lower.levels);
  list.T = request.T;
  // The same origin is taken from both term lists, so it cancels in every wavenumber. With a
  // lowest level at 500, Te = 15000 and an upper level at 600, the upper term is 15100 or 15600
  // and the lower 0 or 500: nu is 15100 either way.
  const double origin = request.origin == EnergyOrigin::Lowest ? list.lowest_E : 0.0;
  list.lower_term = Terms(lower.levels, -origin);
  // Within one state Te shifts both levels alike, so it is left out and the terms are shared.
  list.upper_term = one_state ? list.lower_term : Terms(upper.levels, upper_state.Te - origin);
  list.partition =
      PartitionFunction(lower.levels, request.T, lower_state.Lambda, lower_state.weights);

  const std::vector<Pair> pairs = AllowedPairs(upper.levels, list.upper_term, upper_state.Lambda,
                                               lower.levels, list.lower_term, lower_state.Lambda);
  list.computed = pairs.size();
  // Sized before the threads start: task results go to slots fixed by the pair's index, so the
  // order in which threads finish does not matter.
  std::vector<double> moment(pairs.size());
  const bool same_grid = SameGrid(lower.grid, upper.grid);
  if (same_grid) {
    // On a common grid the dipole is sampled once and only read by the threads. The offsets are
    // also found here for every level, so a level without a wave function throws before any thread
    // starts, even if it belongs to no pair.
    const std::vector<double> M = Sampled(dipole, lower.grid);
    std::vector<std::size_t> upper_lo(upper.levels.size()), lower_lo(lower.levels.size());
    for (std::size_t i = 0; i < upper.levels.size(); ++i)
      upper_lo[i] = Offset(upper.levels[i], upper.grid);
    for (std::size_t i = 0; i < lower.levels.size(); ++i)
      lower_lo[i] = Offset(lower.levels[i], lower.grid);
    const double h = Step(lower.grid);
    constexpr std::size_t kChunk = 256;
    // The task count is rounded up: 600 pairs give 3 tasks, the last covering pairs 512 to 599. No
    // pairs give no tasks.
    RunTasks((pairs.size() + kChunk - 1) / kChunk, request.jobs, [&](std::size_t chunk) {
      const std::size_t end = std::min(pairs.size(), (chunk + 1) * kChunk);
      for (std::size_t k = chunk * kChunk; k < end; ++k) {
        const Level &a = upper.levels[pairs[k].upper], &b = lower.levels[pairs[k].lower];
        const std::size_t lo_a = upper_lo[pairs[k].upper], lo_b = lower_lo[pairs[k].lower];
        const Shared shared = SharedPoints(a, lo_a, b, lo_b);
        moment[k] = Moment(a, lo_a, b, lo_b, shared, M.data() + shared.from, h);
      }
    });
  } else {
    // With jobs above 1 the dipole function is evaluated by several threads at once here, so
    // evaluating it must not change shared state.
    RunTasks(pairs.size(), request.jobs, [&](std::size_t k) {
      moment[k] = TransitionMoment(upper.levels[pairs[k].upper], upper.grid,
                                   lower.levels[pairs[k].lower], lower.grid, dipole);
    });
  }

  std::vector<double> total_A(upper.levels.size(), 0.0);
  const double c2 = kSecondRadiationConstant, T = request.T;
  for (std::size_t k = 0; k < pairs.size(); ++k) {
    const Level &a = upper.levels[pairs[k].upper];
    const Level &b = lower.levels[pairs[k].lower];
    Line line;
    line.upper = pairs[k].upper;
    line.lower = pairs[k].lower;
    line.branch = BranchOf(a.J, b.J);
    line.wavenumber = list.upper_term[line.upper] - list.lower_term[line.lower];
    line.moment = moment[k];
    line.honl_london = HonlLondon(upper_state.Lambda, lower_state.Lambda, a.J, b.J);
    const double nu = line.wavenumber;
    // The rate is averaged over the upper level's states, hence the division by its degeneracy.
    // For Lambda' = Lambda'' = 0 and J' = 1 to J'' = 0, S is 1 and the divisor 3, so A is a third
    // of the factor times nu^3 moment^2.
    line.A = kEinsteinFactor * nu * nu * nu * line.moment * line.moment * line.honl_london /
             (LambdaDegeneracy(upper_state.Lambda) * (2 * a.J + 1));
    // Added before the cut-offs are applied, so a filtered line still shortens its upper level's
    // lifetime.
    total_A[line.upper] += line.A;
    const double g_upper = LevelWeight(a.J, upper_state.Lambda, upper_state.weights);
    // The Boltzmann factor is that of the lower level, relative to the lowest one. -expm1(-x) is 1
    // - exp(-x) without the loss of digits for small x: at nu = 1 cm-1 and T = 296 K, x is only
    // about 0.005.
    line.intensity = request.abundance * g_upper * line.A / (8 * kPi * kSpeedOfLightCgs * nu * nu) *
                     std::exp(-c2 * (b.E - list.lowest_E) / T) * -std::expm1(-c2 * nu / T) /
                     list.partition.Q;
    if (Kept(a, b, line, request))
      list.lines.push_back(line);
  }
  // A quasibound level also tunnels out through its barrier, at the rate 2 pi c width.
  bool tunnelling = false;
  for (std::size_t i = 0; i < total_A.size(); ++i)
    if (upper.levels[i].width > 0) {
      // The width is in cm-1, and 2 pi c turns it into a rate: 0.001 cm-1 gives about 1.9e8 per
      // second, or 5.3 ns if nothing else decays. Only the lifetime changes; each line's A stays
      // radiative.
      total_A[i] += 2 * kPi * kSpeedOfLightCgs * upper.levels[i].width;
      tunnelling = true;
    }
  list.lifetime.resize(upper.levels.size());
  // A level with no allowed line down and no width, such as the lowest of a single state, gets an
  // infinite lifetime rather than a division by zero.
  for (std::size_t i = 0; i < total_A.size(); ++i)
    list.lifetime[i] = total_A[i] > 0 ? 1 / total_A[i] : std::numeric_limits<double>::infinity();

  list.notes.push_back(dipole.Note());
  list.notes.push_back("lines: " + std::to_string(list.computed) + " allowed (" +
                       (one_state
                            ? std::string("dJ = +-1") + (upper_state.Lambda != 0 ? " and 0" : "") +
                                  ", upward in energy, within the state"
                            : std::string("from every upper level to every lower level below it")) +
                       "), " + std::to_string(list.lines.size()) + " kept by the cut-offs");
  list.notes.push_back(
      "moment = |<upper|M|lower>| (debye) with each level's own J wave function on " +
      std::string(same_grid ? "the grid of the levels"
                            : "the finer grid, the other level interpolated onto it"));
  list.notes.push_back(
      "honl_london: singlets, both Lambda-doublet components counted: summed over the branches "
      "S = (2 - delta(0, Lambda' + Lambda'')) (2J'' + 1); Lambda' = " +
      std::to_string(upper_state.Lambda) + ", Lambda'' = " + std::to_string(lower_state.Lambda));
  list.notes.push_back("A (s-1) = 64 pi^4 nu^3 |moment|^2 S / (3 h (2 - delta(0, Lambda')) "
                       "(2J' + 1)) = " +
                       Text(kEinsteinFactor, 8) +
                       " nu^3 |moment|^2 S / (...), nu in cm-1, moment in debye (CGS, h = " +
                       Text(kPlanckConstantCgs, 9) + " erg s)");
  list.notes.push_back(
      "intensity (cm/molecule, HITRAN's) = abundance g' A exp(-c2 E''/T) (1 - exp(-c2 nu/T)) / "
      "(8 pi c nu^2 Q(T)), E'' above the lowest level, g' = g_ns (2 - delta(0, Lambda')) "
      "(2J' + 1), T = " +
      Text(T) + " K, abundance " + Text(request.abundance));
  list.notes.push_back(PartitionNote(list.partition, T));
  list.notes.push_back(
      "lifetime = 1 / sum A of each upper level over every allowed line to the lower levels "
      "computed (before the cut-offs)" +
      std::string(one_state ? "" : "; decay within the upper state is not included") +
      (tunnelling ? "; a quasibound level's adds its tunnelling rate 2 pi c width" : ""));
  return list;
}

} // namespace

double TransitionMoment(const Level &a, const GridSpec &grid_a, const Level &b,
                        const GridSpec &grid_b, const DipoleFunction &dipole) {
  if (SameGrid(grid_a, grid_b)) {
    const std::size_t lo_a = Offset(a, grid_a), lo_b = Offset(b, grid_b);
    const Shared shared = SharedPoints(a, lo_a, b, lo_b);
    const double h = Step(grid_a);
    std::vector<double> M(shared.to - shared.from);
    // M is sampled only over the shared points, so its element 0 belongs to shared.from, as Moment
    // expects. Compute reaches the same alignment by offsetting into its full-grid table.
    for (std::size_t i = shared.from; i < shared.to; ++i)
      M[i - shared.from] = dipole(grid_a.r_min + static_cast<double>(i) * h);
    return Moment(a, lo_a, b, lo_b, shared, M.data(), h);
  }
  return std::fabs(Overlap(a, b, [&dipole](double r) { return dipole(r); }));
}

LineList ComputeLineList(const LevelTable &table, const StateInfo &state,
                         const DipoleFunction &dipole, const TransitionRequest &request) {
  // The same table serves as upper and lower; the energy test in AllowedPairs decides which level
  // of a pair is the upper.
  return Compute(table, state, table, state, true, dipole, request);
}

LineList ComputeBand(const LevelTable &lower, const StateInfo &lower_state, const LevelTable &upper,
                     const StateInfo &upper_state, const DipoleFunction &dipole,
                     const TransitionRequest &request) {
  // Refused with an error rather than returned as an empty list: Lambda' = 2 with Lambda'' = 0
  // throws, while 1 with 0 goes on.
  if (std::abs(upper_state.Lambda - lower_state.Lambda) > 1)
    throw LevelError("a band between Lambda' = " + std::to_string(upper_state.Lambda) +
                     " and Lambda'' = " + std::to_string(lower_state.Lambda) +
                     " is forbidden (|dLambda| > 1): no lines");
  return Compute(lower, lower_state, upper, upper_state, false, dipole, request);
}

} // namespace rovib::levels
