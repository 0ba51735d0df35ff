// The levels of one J: node counts bracket each v, Cooley's correction converges it.
#include "levels/level_search.h"

#include "levels/levels.h"
#include "levels/note_text.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <map>
#include <set>

namespace rovib::levels {
namespace {

constexpr double kRoundingFloor = 1e-11; // relative size of a correction that is rounding
// Cooley's correction divides the rounding of the mismatch (about epsilon) by scale times the
// points of the region: on a very fine grid that noise, times this margin, is its floor.
constexpr double kSweepNoiseMargin = 10;
// The most node counts one narrowing of a bracket takes: at least every third one halves it, so
// 200 take any bracket of double precision down past its rounding.
constexpr int kMostNarrowingCounts = 200;

// The level index q(E) of a Morse well with the bottom, harmonic quantum and depth of the
// problem's: level v lies at q = v + 1/2, so v - 1/2 < q(E) <= v + 1/2 where v levels lie below
// E. Without a harmonic quantum it is linear, with the count at the asymptote at the top.
class IndexModel {
public:
  IndexModel(double Umin, double omega, double depth, int bound)
      : Umin_(Umin), omega_(omega), depth_(depth), bound_(bound), morse_(omega > 0 && depth > 0) {}

  double Index(double E) const {
    const double filled = depth_ > 0 ? std::clamp((E - Umin_) / depth_, 0.0, 1.0) : 0.0;
    if (!morse_)
      return bound_ * filled;
    return 2 * depth_ / omega_ * (1 - std::sqrt(1 - filled));
  }
  double Energy(double index) const {
    if (!morse_)
      return bound_ > 0 ? Umin_ + depth_ * index / bound_ : Umin_;
    const double empty = 1 - std::clamp(omega_ * index / (2 * depth_), 0.0, 1.0);
    return Umin_ + depth_ * (1 - empty * empty);
  }
  double Quantum() const { return omega_; } // hbar omega of the well's bottom, cm-1 (0: none)

private:
  double Umin_, omega_, depth_;
  int bound_;
  bool morse_;
};

// What is known at one energy: the levels below it, and the level index there (the model's
// where it fits the count; v + 1/2 beside a converged level v).
struct Known {
  int count = 0;
  double index = 0;
  bool counted = false; // by a sweep, not told by a converged level
  bool fits = true;     // the model's index lies within the count's bounds
};

// The narrowest known interval that holds level v: count(below) <= v < count(above).
struct Bracket {
  double below = 0, above = 0;
  Known at_below, at_above;
  bool stalled = false; // node counts can narrow it no further (its ends a rounding apart)

  double Width() const { return above - below; }
  double Middle() const { return 0.5 * (below + above); }
  bool Holds(double E) const { return E > below && E < above; }
  // The energy of level index q: the model moved onto the index at the nearer end (the other
  // when only that one fits the model), or, when both ends lie within two levels, stretched onto
  // both (the middle if that falls outside).
  double EnergyOf(const IndexModel &model, double q) const {
    const double g_below = model.Index(below), g_above = model.Index(above);
    const double span = at_above.index - at_below.index;
    const bool nearer_below = q - at_below.index <= at_above.index - q;
    const bool from_below = at_below.fits == at_above.fits ? nearer_below : at_below.fits;
    double g = 0;
    if (span > 0 && span <= 2)
      g = g_below + (q - at_below.index) / span * (g_above - g_below);
    else if (from_below)
      g = g_below + (q - at_below.index);
    else
      g = g_above - (at_above.index - q);
    const double E = model.Energy(g);
    return Holds(E) ? E : Middle();
  }
};

// The number of levels below E on `region`, as CountNodes counts them, but from both ends: the
// negative pivots of the outward sweep up to the highest point of U inside the allowed stretch
// (a barrier between wells), those of the inward sweep down to it, and the sign of the pivot
// that joins them (Sylvester's law of inertia makes the count the same). Neither sweep then
// climbs a barrier, where rounding, grown as exp(theta), would blur a close pair of levels.
int TwistedCount(const RadialProblem &problem, double E, const Region &region) {
  int first = region.lo + 1, last = region.hi - 1;
  while (first < last && !(problem.U[static_cast<std::size_t>(first)] < E))
    ++first;
  while (last > first && !(problem.U[static_cast<std::size_t>(last)] < E))
    --last;
  int twist = first;
  for (int i = first; i <= last; ++i)
    if (problem.U[static_cast<std::size_t>(i)] > problem.U[static_cast<std::size_t>(twist)])
      twist = i;
  if (!(problem.U[static_cast<std::size_t>(twist)] > E) || twist <= region.lo + 1 ||
      twist >= region.hi - 1)
    return CountNodes(problem, E, region);
  auto u = [&](int i) {
    const double T = problem.T(i, E);
    return (2 - 10 * T) / (1 + T);
  };
  auto guard = [](double value) { return value == 0 ? 1e-300 : value; };
  int count = 0;
  double R = 0;
  for (int i = region.lo + 1; i < twist; ++i) {
    R = i == region.lo + 1 ? u(i) : u(i) - 1 / guard(R);
    count += R < 0;
  }
  double S = 0;
  for (int i = region.hi - 1; i > twist; --i) {
    S = i == region.hi - 1 ? u(i) : u(i) - 1 / guard(S);
    count += S < 0;
  }
  const double joint = u(twist) - 1 / guard(R) - 1 / guard(S);
  return count + (joint < 0);
}

// Every node count taken for one J, so that each serves every later level's bracket.
class CountBook {
public:
  CountBook(const RadialProblem &problem, double decay, const std::atomic<bool> *cancel,
            bool twisted = false)
      : problem_(problem), decay_(decay), cancel_(cancel), twisted_(twisted) {}

  // The model the indices of counted energies come from (those counted so far relabelled).
  void SetModel(const IndexModel &model) {
    model_ = model;
    for (auto &[E, known] : book_)
      if (known.counted)
        known = Label(E, known.count);
  }
  int Count(double E) {
    ThrowIfCancelled(cancel_);
    const auto known = book_.find(E);
    if (known != book_.end())
      return known->second.count;
    const Region region = RegionAt(problem_, E, decay_);
    const int count = region.hi <= region.lo ? 0
                      : twisted_             ? TwistedCount(problem_, E, region)
                                             : CountNodes(problem_, E, region);
    ++sweeps_;
    book_.emplace(E, Label(E, count));
    return count;
  }
  void Record(double E, int count, double index) {
    book_.emplace(E, Known{count, index, false, true});
  }

  // The highest energy known to hold at most v levels below it and the lowest known to hold
  // more than v (the book starts with the bottom of the well and the asymptote).
  Bracket Around(int v) const {
    Bracket bracket;
    bracket.below = book_.begin()->first;
    bracket.at_below = book_.begin()->second;
    for (const auto &[E, known] : book_) {
      if (known.count > v) {
        bracket.above = E;
        bracket.at_above = known;
        break;
      }
      bracket.below = E;
      bracket.at_below = known;
    }
    return bracket;
  }
  int Sweeps() const { return sweeps_; }

private:
  // A model index beyond the count's bounds is taken a quarter level inside the bound it breaks:
  // the level beyond that bound lies close, but not at it.
  Known Label(double E, int count) const {
    const double model = model_.Index(E);
    if (model > count + 0.5)
      return Known{count, count + 0.25, true, false};
    if (model <= count - 0.5)
      return Known{count, count - 0.25, true, false};
    return Known{count, model, true, true};
  }

  const RadialProblem &problem_;
  double decay_;
  const std::atomic<bool> *cancel_;
  bool twisted_; // counted from both ends, twisted at the barrier
  IndexModel model_{0, 0, 0, 0};
  std::map<double, Known> book_;
  int sweeps_ = 0;
};

// The harmonic quantum hbar omega of the well's bottom (cm-1), from U's second difference there.
double HarmonicQuantum(const RadialProblem &problem) {
  const auto &U = problem.U;
  const auto lowest = static_cast<std::size_t>(std::min_element(U.begin(), U.end()) - U.begin());
  if (lowest == 0 || lowest + 1 >= U.size())
    return 0;
  const double curvature =
      (U[lowest - 1] - 2 * U[lowest] + U[lowest + 1]) / (problem.h * problem.h);
  return curvature > 0 ? std::sqrt(2 * problem.Bc * curvature) : 0.0;
}

// A first estimate of level v from the two or three levels just below it (exact for a quadratic
// ladder).
std::optional<double> Extrapolate(const std::map<int, double> &found, int v) {
  auto energy = [&](int w) -> std::optional<double> {
    const auto it = found.find(w);
    if (it == found.end())
      return std::nullopt;
    return it->second;
  };
  const auto e1 = energy(v - 1), e2 = energy(v - 2), e3 = energy(v - 3);
  if (e1 && e2 && e3)
    return 3 * *e1 - 3 * *e2 + *e3;
  if (e1 && e2)
    return 2 * *e1 - *e2;
  return std::nullopt;
}

void Normalise(std::vector<double> &psi, double h) {
  double sum = 0;
  for (double value : psi)
    sum += value * value;
  const double factor = 1 / std::sqrt(sum * h);
  for (double &value : psi)
    value *= factor;
}

// Narrows the bracket of level v by node counts until its lower end holds v levels (and, if
// `both`, its upper end v + 1): each count aims at the index of the side still open (v, then
// v + 1), and two counts in a row that close neither side are followed by a halving. A bracket
// whose ends lie a rounding apart (no energy between them), or that kMostNarrowingCounts counts
// leave open, is returned stalled.
Bracket Isolate(CountBook &book, int v, const IndexModel &model, bool both, double tolerance) {
  Bracket bracket = book.Around(v);
  int misses = 0; // in a row
  auto open = [&]() {
    return bracket.at_below.count < v || (both && bracket.at_above.count > v + 1);
  };
  for (int counts = 0; open() && bracket.Width() > tolerance; ++counts) {
    const int aim = bracket.at_below.count < v ? v : v + 1;
    const double E = misses >= 2 ? bracket.Middle() : bracket.EnergyOf(model, aim);
    if (counts == kMostNarrowingCounts || !bracket.Holds(E)) {
      bracket.stalled = true;
      break;
    }
    const int count = book.Count(E);
    misses = count == v || count == v + 1 ? 0 : misses + 1;
    bracket = book.Around(v);
  }
  return bracket;
}

// Why a stalled bracket holds no converged level.
std::string Unresolved(const Bracket &bracket) {
  return "no convergence: node counts cannot narrow the level's bracket within double precision (" +
         std::to_string(bracket.at_below.count) + " levels below " + Text(bracket.below) +
         " cm-1, " + std::to_string(bracket.at_above.count) + " below " + Text(bracket.above) +
         "): the grid may be too coarse for the curve, or the curve too steep";
}

// Level v, which lies below the asymptote: from `estimate` when it lies in the known bracket,
// else from the model's once node counts have found v levels below the bracket's lower end.
std::optional<FoundLevel> Converge(const RadialProblem &problem, CountBook &book, int v,
                                   std::optional<double> estimate, const IndexModel &model,
                                   const SearchSettings &settings, std::vector<double> &psi,
                                   std::string &reason) {
  FoundLevel level;
  level.v = v;
  Bracket bracket = book.Around(v);
  double E = 0;
  if (estimate && bracket.Holds(*estimate)) {
    E = *estimate;
  } else {
    // Where the model fits the count at the lower end, its estimate holds from there; else the
    // upper end is closed too, for an estimate between both.
    bracket = Isolate(book, v, model, false, settings.tolerance);
    if (!bracket.stalled && !bracket.at_below.fits)
      bracket = Isolate(book, v, model, true, settings.tolerance);
    if (bracket.stalled) {
      reason = Unresolved(bracket);
      return std::nullopt;
    }
    E = bracket.EnergyOf(model, v + 0.5);
  }
  double previous_size = HUGE_VAL;
  for (int pass = 1; pass <= settings.max_passes; ++pass) {
    ThrowIfCancelled(settings.cancel);
    const Region region = RegionAt(problem, E, settings.decay);
    if (region.hi < region.lo || !bracket.Holds(E)) {
      // Below the whole curve no level lies: the count there (0) narrows the bracket from below.
      if (bracket.Holds(E))
        book.Count(E);
      bracket = Isolate(book, v, model, true, settings.tolerance);
      if (bracket.stalled || !bracket.Holds(bracket.Middle())) {
        reason = Unresolved(bracket);
        return std::nullopt;
      }
      E = bracket.Middle();
      continue;
    }
    const SweepResult sweep = MatchedSweep(problem, E, region, psi);
    level.passes = pass;
    const double size = std::fabs(sweep.correction);
    // Converged: within the tolerance, or at the rounding floor of the sweep (about 1e-13 |E|,
    // or the noise of a very fine grid), where the corrections stop shrinking.
    const double noise = kSweepNoiseMargin * std::numeric_limits<double>::epsilon() /
                         (problem.scale * (region.hi - region.lo));
    const double floor = std::max(kRoundingFloor * (std::fabs(E) + 1), noise);
    const bool small = size <= settings.tolerance || (size >= 0.5 * previous_size && size <= floor);
    previous_size = size;
    if (small && sweep.nodes == v) {
      level.Esweep = E;
      level.E = E + sweep.correction;
      level.last_correction = size;
      level.region = region;
      if (settings.wavefunctions) {
        level.psi.swap(psi); // the next sweep takes a buffer of its own
        Normalise(level.psi, problem.h);
      }
      return level;
    }
    const double next = E + sweep.correction;
    if (!small && bracket.Holds(next)) {
      E = next;
      continue;
    }
    // Off the bracket, or converged on another level: narrow the bracket by a count, there when
    // it lies in the bracket's inner half (else, as for a close doublet's partner at an end, in
    // the middle), until it holds level v alone, and start again from its middle.
    const double quarter = 0.25 * bracket.Width();
    const bool inner = E > bracket.below + quarter && E < bracket.above - quarter;
    book.Count(small && inner ? E : bracket.Middle());
    bracket = Isolate(book, v, model, true, settings.tolerance);
    if (bracket.stalled) {
      reason = Unresolved(bracket);
      return std::nullopt;
    }
    if (!(bracket.Width() > settings.tolerance))
      break;
    E = bracket.Middle();
  }
  reason = "no convergence within " + std::to_string(settings.max_passes) + " passes";
  return std::nullopt;
}

// Whether U has more than one well on the grid: a second minimum after a rise of more than 1e-9
// of U's range (so that a spline's rounding makes none).
bool HasSeveralWells(const RadialProblem &problem) {
  const auto &U = problem.U;
  const auto [low, high] = std::minmax_element(U.begin(), U.end());
  const double rise = 1e-9 * (*high - *low);
  int minima = 0;
  bool falling = true;
  double extreme = U.front();
  for (double value : U) {
    if (falling) {
      if (value < extreme) {
        extreme = value;
      } else if (value > extreme + rise) {
        ++minima;
        falling = false;
        extreme = value;
      }
    } else if (value > extreme) {
      extreme = value;
    } else if (value < extreme - rise) {
      falling = true;
      extreme = value;
    }
  }
  return minima > 1;
}

// The energy below which node counts cannot resolve two levels: rounding in E - U.
double Resolution(double E, const RadialProblem &problem) {
  return 8 * std::numeric_limits<double>::epsilon() *
         (std::fabs(E) + std::fabs(problem.prefix_min.back()) + 1);
}

// h k at a level beyond which a grid is too coarse to call two levels it cannot count apart
// degenerate (the "coarse" warning's threshold).
constexpr double kCoarseForPairs = 0.3;
// The fewest points of the allowed region a group of levels no count tells apart needs to be
// called degenerate: fewer, and they are the grid's, not the curve's.
constexpr long kFewestAllowedForPairs = 32;

// Whether the grid is too coarse at E to call levels no count tells apart degenerate: on a grid
// too coarse for the curve (a slip in a table rings into a spike a point or two wide) the count
// jumps for want of points.
bool TooCoarseForPairs(const RadialProblem &problem, double E) {
  const double k = std::sqrt(std::max(E - problem.prefix_min.back(), 0.0) / problem.Bc);
  const auto allowed =
      std::count_if(problem.U.begin(), problem.U.end(), [&](double u) { return u < E; });
  return problem.h * k > kCoarseForPairs || allowed < kFewestAllowedForPairs;
}

// How closely a node count can tell two levels of a double well apart: the rounding of the
// sweep's ratios, grown over the points of the region, in units of the well's level spacing
// (hbar omega / pi, the model's quantum), with a margin of ten. A pair split by less is counted
// apart by rounding alone, at a random split.
double SplitNoise(const IndexModel &model, const Region &region) {
  const double spacing = model.Quantum() / 3.14159265358979323846;
  return 10 * (region.hi - region.lo + 1) * std::numeric_limits<double>::epsilon() * spacing;
}

// The matched sweep of a level of a double well at E, matched at the outer turning point of the
// well that holds it: of the wells' outer turning points, the one whose match needs the smallest
// correction (matched in a well that has no level at E, psi is that well's, with a kink). The
// `rank`-th smallest is taken for the rank-th level of a degenerate group, so that its levels
// lie in different wells.
SweepResult SweepInOwnWell(const RadialProblem &problem, double E, double decay, int rank,
                           Region &region, std::vector<double> &psi) {
  region = RegionAt(problem, E, decay);
  std::vector<int> turns;
  for (int k = region.lo + 2; k + 1 <= region.hi - 2; ++k)
    if (problem.U[static_cast<std::size_t>(k)] < E &&
        !(problem.U[static_cast<std::size_t>(k + 1)] < E))
      turns.push_back(k);
  if (turns.empty())
    turns.push_back(region.matching);
  std::vector<std::pair<double, int>> ranked;
  for (int turn : turns) {
    region.matching = turn;
    ranked.emplace_back(std::fabs(MatchedSweep(problem, E, region, psi).correction), turn);
  }
  std::stable_sort(ranked.begin(), ranked.end(),
                   [](const auto &a, const auto &b) { return a.first < b.first; });
  const auto pick =
      static_cast<std::size_t>(std::clamp(rank, 0, static_cast<int>(ranked.size()) - 1));
  region.matching = ranked[pick].second;
  return MatchedSweep(problem, E, region, psi);
}

// Level v of a potential with several wells, by node counts alone: bisection on the count in E
// down to the tolerance (then Cooley's correction where it stays within the level's bracket), or,
// where no count tells two or more levels apart, all of them at one energy, `degenerate`. The
// levels first..last of that group are returned in `group`. Two levels closer than the noise
// of the count (SplitNoise) are a group too.
std::optional<FoundLevel> SeparateLevel(const RadialProblem &problem, CountBook &book, int v,
                                        const IndexModel &model, const SearchSettings &settings,
                                        std::vector<double> &psi, std::pair<int, int> &group,
                                        std::string &reason) {
  Bracket bracket = book.Around(v);
  bracket = Isolate(book, v, model, true, Resolution(bracket.above, problem));
  FoundLevel level;
  level.v = v;
  group = {v, v};
  if (bracket.at_below.count == v && bracket.at_above.count == v + 1) {
    // One level in the bracket: halve it to the tolerance.
    while (bracket.Width() > settings.tolerance &&
           bracket.Width() > Resolution(bracket.above, problem)) {
      book.Count(bracket.Middle());
      bracket = book.Around(v);
      ++level.passes;
    }
  } else {
    // Levels no count tells apart are a degenerate group only where the grid resolves them.
    if (TooCoarseForPairs(problem, bracket.Middle())) {
      reason = Unresolved(bracket);
      return std::nullopt;
    }
    level.degenerate = true;
    group = {std::min(v, bracket.at_below.count), bracket.at_above.count - 1};
  }
  double E = bracket.Middle();
  Region region;
  SweepResult sweep = SweepInOwnWell(problem, E, settings.decay, 0, region, psi);
  ++level.passes;
  if (!level.degenerate) {
    // Cooley's correction while it stays within the bracket of level v alone.
    for (int pass = 0; pass < 8 && bracket.Holds(E + sweep.correction) && sweep.nodes == v;
         ++pass) {
      const double size = std::fabs(sweep.correction);
      E += sweep.correction;
      sweep = SweepInOwnWell(problem, E, settings.decay, 0, region, psi);
      ++level.passes;
      if (size <= settings.tolerance)
        break;
    }
  }
  if (!level.degenerate) {
    const double noise = SplitNoise(model, region);
    const int under = book.Count(E - noise), over = book.Count(E + noise);
    if (under < v || over > v + 1) {
      // A pair closer than the count's noise is a group on the same terms as one no count
      // tells apart at all: else one of its levels could be given and its partner refused.
      if (TooCoarseForPairs(problem, E)) {
        reason = "no convergence: levels " + std::to_string(std::min(under, v)) + " to " +
                 std::to_string(std::max(over - 1, v)) + " lie closer together at " + Text(E) +
                 " cm-1 than node counts tell apart, on a grid too coarse to call them one "
                 "degenerate group: give a finer grid";
        return std::nullopt;
      }
      level.degenerate = true;
      group = {std::min(under, v), std::max(over - 1, v)};
    }
  }
  level.Esweep = E;
  level.E = E;
  level.last_correction = std::min(0.5 * bracket.Width(), std::fabs(sweep.correction));
  level.region = region;
  if (settings.wavefunctions) {
    level.psi = psi;
    Normalise(level.psi, problem.h);
  }
  return level;
}

// FindLevels, and FindHighestLevel when `highest` (then `wanted` is an empty list).
Ladder Search(const RadialProblem &problem, double asymptote,
              const std::optional<std::vector<int>> &wanted, bool highest,
              const SearchSettings &settings, const std::map<int, double> *estimates) {
  Ladder ladder;
  if (problem.U.empty() || std::isnan(asymptote)) {
    // No grid, or a curve undefined there (a series overflowing): nothing can be counted.
    if (wanted)
      for (int v : std::set<int>(wanted->begin(), wanted->end()))
        ladder.missing.push_back({v, "the curve has no value on this grid to bound levels below"});
    return ladder;
  }
  const bool several_wells = HasSeveralWells(problem);
  CountBook book(problem, settings.decay, settings.cancel, several_wells);
  book.Record(problem.prefix_min.back(), 0, 0.0);
  ladder.bound = book.Count(asymptote);
  std::set<int> targets;
  if (highest) {
    if (ladder.bound > 0)
      targets.insert(ladder.bound - 1);
  } else if (wanted) {
    targets.insert(wanted->begin(), wanted->end());
  } else {
    for (int v = 0; v < ladder.bound; ++v)
      targets.insert(v);
  }
  const double Umin = problem.prefix_min.back();
  const IndexModel model(Umin, HarmonicQuantum(problem), asymptote - Umin, ladder.bound);
  book.SetModel(model);
  std::map<int, double> found;
  std::vector<double> psi;
  std::vector<std::pair<int, int>> groups; // degenerate first..last
  for (int v : targets) {
    if (v >= ladder.bound) {
      ladder.missing.push_back({v, "above the last bound level: " + std::to_string(ladder.bound) +
                                       " levels lie below the asymptote on this grid"});
      continue;
    }
    std::string reason;
    if (several_wells) {
      std::pair<int, int> group;
      auto level = SeparateLevel(problem, book, v, model, settings, psi, group, reason);
      if (!level) {
        ladder.missing.push_back({v, reason});
        continue;
      }
      if (level->degenerate)
        groups.push_back(group);
      found[v] = level->E;
      ladder.sweeps += level->passes;
      ladder.levels.push_back(std::move(*level));
      continue;
    }
    std::optional<double> estimate = Extrapolate(found, v);
    if (estimates && estimates->count(v) > 0)
      estimate = estimates->at(v);
    auto level = Converge(problem, book, v, estimate, model, settings, psi, reason);
    if (!level) {
      ladder.missing.push_back({v, reason});
      continue;
    }
    // What the converged level tells every later bracket.
    const double margin = std::max(1e3 * settings.tolerance, 1e-12 * std::fabs(level->E));
    book.Record(level->E - margin, v, v + 0.5);
    book.Record(level->E + margin, v + 1, v + 0.5);
    found[v] = level->E;
    ladder.sweeps += level->passes;
    if (settings.converged) {
      settings.converged(*level);
      if (settings.wavefunctions)
        psi.swap(level->psi); // the buffer again, unless the hook took it
    }
    ladder.levels.push_back(std::move(*level));
  }
  // The levels of a degenerate group take one energy (that of its lowest level found) and the
  // flag; the later ones the wave functions of the other wells at that energy.
  for (const auto &[first, last] : groups) {
    const FoundLevel *lead = nullptr;
    int rank = 0;
    for (FoundLevel &level : ladder.levels)
      if (level.v >= first && level.v <= last) {
        if (lead == nullptr)
          lead = &level;
        level.degenerate = true;
        level.E = lead->E;
        if (rank > 0 && settings.wavefunctions) {
          SweepInOwnWell(problem, lead->E, settings.decay, rank, level.region, level.psi);
          Normalise(level.psi, problem.h);
          level.Esweep = lead->E;
        }
        ++rank;
      }
  }
  ladder.sweeps += book.Sweeps();
  return ladder;
}

} // namespace

Ladder FindLevels(const RadialProblem &problem, double asymptote,
                  const std::optional<std::vector<int>> &wanted, const SearchSettings &settings,
                  const std::map<int, double> *estimates) {
  return Search(problem, asymptote, wanted, false, settings, estimates);
}

Ladder FindHighestLevel(const RadialProblem &problem, double asymptote,
                        const SearchSettings &settings) {
  return Search(problem, asymptote, std::vector<int>{}, true, settings, nullptr);
}

} // namespace rovib::levels
