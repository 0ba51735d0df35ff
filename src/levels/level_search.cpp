// The levels of one J: node counts bracket each v, Cooley's correction converges it.
#include "levels/level_search.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <map>
#include <set>

namespace rovib::levels {
namespace {

constexpr double kRoundingFloor = 1e-11; // relative size of a correction that is rounding

// Every node count taken for one J, so that each serves every later level's bracket.
class CountBook {
public:
  CountBook(const RadialProblem &problem, double decay) : problem_(problem), decay_(decay) {}

  int Count(double E) {
    const auto known = book_.find(E);
    if (known != book_.end())
      return known->second;
    const Region region = RegionAt(problem_, E, decay_);
    const int count = region.hi <= region.lo ? 0 : CountNodes(problem_, E, region);
    ++sweeps_;
    book_.emplace(E, count);
    return count;
  }
  void Record(double E, int count) { book_.emplace(E, count); }

  // The highest energy known to hold at most v levels below it and the lowest known to hold
  // more than v.
  void Bracket(int v, double &below, double &above) const {
    for (const auto &[E, count] : book_) {
      if (count <= v)
        below = std::max(below, E);
      if (count > v) {
        above = E;
        break;
      }
    }
  }
  int CountAt(double E) const {
    const auto known = book_.find(E);
    return known == book_.end() ? -1 : known->second;
  }
  int Sweeps() const { return sweeps_; }

private:
  const RadialProblem &problem_;
  double decay_;
  std::map<double, int> book_;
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

// A first estimate of level v from the levels just below it (exact for a quadratic ladder), or
// else from the harmonic quantum `omega` of the well's bottom.
std::optional<double> Extrapolate(const std::map<int, double> &found, int v, double Umin,
                                  double omega) {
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
  if (omega <= 0)
    return std::nullopt;
  if (e1)
    return *e1 + omega;
  return Umin + omega * (v + 0.5);
}

void Normalise(std::vector<double> &psi, double h) {
  double sum = 0;
  for (double value : psi)
    sum += value * value;
  const double factor = 1 / std::sqrt(sum * h);
  for (double &value : psi)
    value *= factor;
}

// Level v within [below, above], which holds it (count(below) <= v < count(above)).
std::optional<FoundLevel> Converge(const RadialProblem &problem, CountBook &book, int v,
                                   std::optional<double> estimate, const SearchSettings &settings,
                                   std::vector<double> &psi, std::string &reason) {
  double below = problem.prefix_min.back(), above = 0;
  const int sweeps_before = book.Sweeps();
  FoundLevel level;
  level.v = v;
  auto narrow = [&]() {
    below = problem.prefix_min.back();
    above = 0;
    book.Bracket(v, below, above);
  };
  auto isolated = [&]() { return book.CountAt(below) == v && book.CountAt(above) == v + 1; };
  narrow();
  if (!estimate || !(*estimate > below && *estimate < above)) {
    while (!isolated() && above - below > settings.tolerance) {
      book.Count(0.5 * (below + above));
      narrow();
    }
    estimate = 0.5 * (below + above);
  }
  double E = *estimate;
  double previous_size = HUGE_VAL;
  for (int pass = 1; pass <= settings.max_passes; ++pass) {
    const Region region = RegionAt(problem, E, settings.decay);
    const SweepResult sweep = MatchedSweep(problem, E, region, psi);
    level.passes = pass;
    const double size = std::fabs(sweep.correction);
    // Converged: within the tolerance, or at the rounding floor of the sweep (about 1e-13 |E|),
    // where the corrections stop shrinking.
    const bool small = size <= settings.tolerance ||
                       (size >= 0.5 * previous_size && size <= kRoundingFloor * (std::fabs(E) + 1));
    previous_size = size;
    if (small && sweep.nodes == v) {
      level.Esweep = E;
      level.E = E + sweep.correction;
      level.last_correction = size;
      level.region = region;
      level.psi = psi;
      Normalise(level.psi, problem.h);
      level.counts = book.Sweeps() - sweeps_before;
      return level;
    }
    const double next = E + sweep.correction;
    if (!small && next > below && next < above) {
      E = next;
      continue;
    }
    // Off the bracket, or converged on another level: narrow the bracket by a count.
    const double middle = small ? E : 0.5 * (below + above);
    book.Count(middle);
    narrow();
    if (!(above - below > settings.tolerance))
      break;
    E = 0.5 * (below + above);
  }
  reason = "no convergence within " + std::to_string(settings.max_passes) + " passes";
  return std::nullopt;
}

} // namespace

Ladder FindLevels(const RadialProblem &problem, double asymptote,
                  const std::optional<std::vector<int>> &wanted, const SearchSettings &settings) {
  Ladder ladder;
  CountBook book(problem, settings.decay);
  book.Record(problem.prefix_min.back(), 0);
  ladder.bound = book.Count(asymptote);
  std::set<int> targets;
  if (wanted) {
    targets.insert(wanted->begin(), wanted->end());
  } else {
    for (int v = 0; v < ladder.bound; ++v)
      targets.insert(v);
  }
  std::map<int, double> found;
  std::vector<double> psi;
  const double Umin = problem.prefix_min.back();
  const double omega = HarmonicQuantum(problem);
  for (int v : targets) {
    if (v >= ladder.bound) {
      ladder.missing.push_back({v, "above the last bound level: " + std::to_string(ladder.bound) +
                                       " levels lie below the asymptote on this grid"});
      continue;
    }
    std::string reason;
    auto level =
        Converge(problem, book, v, Extrapolate(found, v, Umin, omega), settings, psi, reason);
    if (!level) {
      ladder.missing.push_back({v, reason});
      continue;
    }
    // What the converged level tells every later bracket.
    const double margin = std::max(1e3 * settings.tolerance, 1e-12 * std::fabs(level->E));
    book.Record(level->E - margin, v);
    book.Record(level->E + margin, v + 1);
    found[v] = level->E;
    ladder.sweeps += level->passes;
    ladder.levels.push_back(std::move(*level));
  }
  ladder.sweeps += book.Sweeps();
  return ladder;
}

} // namespace rovib::levels
