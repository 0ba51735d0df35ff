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

// Every node count taken for one J, so that each serves every later level's bracket.
class CountBook {
public:
  CountBook(const RadialProblem &problem, double decay, const std::atomic<bool> *cancel)
      : problem_(problem), decay_(decay), cancel_(cancel) {}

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
    const int count = region.hi <= region.lo ? 0 : CountNodes(problem_, E, region);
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
      level.psi = psi;
      Normalise(level.psi, problem.h);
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

} // namespace

Ladder FindLevels(const RadialProblem &problem, double asymptote,
                  const std::optional<std::vector<int>> &wanted, const SearchSettings &settings) {
  Ladder ladder;
  if (problem.U.empty() || std::isnan(asymptote)) {
    // No grid, or a curve undefined there (a series overflowing): nothing can be counted.
    if (wanted)
      for (int v : std::set<int>(wanted->begin(), wanted->end()))
        ladder.missing.push_back({v, "the curve has no value on this grid to bound levels below"});
    return ladder;
  }
  CountBook book(problem, settings.decay, settings.cancel);
  book.Record(problem.prefix_min.back(), 0, 0.0);
  ladder.bound = book.Count(asymptote);
  std::set<int> targets;
  if (wanted) {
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
  for (int v : targets) {
    if (v >= ladder.bound) {
      ladder.missing.push_back({v, "above the last bound level: " + std::to_string(ladder.bound) +
                                       " levels lie below the asymptote on this grid"});
      continue;
    }
    std::string reason;
    auto level = Converge(problem, book, v, Extrapolate(found, v), model, settings, psi, reason);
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
    ladder.levels.push_back(std::move(*level));
  }
  ladder.sweeps += book.Sweeps();
  return ladder;
}

} // namespace rovib::levels
