// The grid when the caller gives none.
#include "levels/grid_choice.h"

#include "levels/level_search.h"
#include "levels/note_text.h"
#include "levels/numerov.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

namespace rovib::levels {
namespace {

constexpr double kTailDecay = 25;      // tails of the grid, one more than a level's own
constexpr double kPilotStep = 0.25;    // h k_max of the coarser pilot grid
constexpr double kErrorTarget = 25;    // the grid's error over the tolerance
constexpr double kFurthestReach = 200; // angstrom beyond the well, at most (but see ReachOf)
// The pilot step is at most this fraction of the well's width at half its depth, so that a
// shallow narrow well, whose levels' wavelength is longer than the well, is still drawn.
constexpr double kWidthStep = 1.0 / 40;
constexpr int kMostIntervals = 4000000;
constexpr double kPi = 3.14159265358979323846;
// Numerov's rounding error in E grows as a / h^2 with a = kRoundingGrowth epsilon Bc (measured on
// CO's Morse curve: 0.08 for v = 0, less above), against the h^4 error c h^4 of the step.
constexpr double kRoundingGrowth = 0.1;
constexpr int kNoteDigits = 8;      // significant digits of the numbers in the notes
constexpr std::size_t kSamples = 6; // levels the step is measured on, at most

// Steps of the walks below taken at their first size (1000 angstrom of the turning point walk):
// beyond them each step is kWalkGrowth times the last, so that a walk over any reach, or past
// where a step no longer changes r, ends within a few thousand more.
constexpr int kMostEvenSteps = 1000000;
constexpr double kWalkGrowth = 1.01;

// Walks from `r` by steps of 1e-3 angstrom in direction `sign` until V(r) >= E or `limit`, and
// on to `limit` by steps of 1e-2 angstrom for any further stretch where V < E (a second well),
// to its end: the outermost turning point (a curve of one well has no such stretch, and the scan
// is left out). Each walk looks at V every kTurningStride steps, and step by step over the last
// stride before where it found what it walks to (so a stretch narrower than a stride, 0.016
// angstrom of the first walk and 0.08 of the scan beyond, is stepped over).
constexpr int kTurningStride = 16;
constexpr int kBeyondStride = 8;
double TurningPoint(const Curve &curve, double E, double r, int sign, double limit) {
  struct Walk {
    double r, step;
    int steps;
  };
  auto within = [&](double at) { return sign > 0 ? at < limit : at > limit; };
  auto advance = [&](Walk &w) {
    if (w.steps >= kMostEvenSteps)
      w.step *= kWalkGrowth;
    w.r += sign * w.step;
    ++w.steps;
  };
  // Steps from `w` while `going` holds at its point (looked at every `stride` steps): where it
  // first fails, or the limit.
  auto walk_while = [&](Walk w, int stride, auto going) {
    Walk from = w; // where the stride began, `going` held there
    int taken = 0;
    while (within(w.r) && going(w.r)) {
      from = w;
      for (taken = 0; taken < stride && within(w.r); ++taken)
        advance(w);
    }
    if (taken > 0) {
      w = from; // the stride again, step by step as the walk took it
      advance(w);
      while (within(w.r) && going(w.r))
        advance(w);
    }
    return w;
  };
  auto below = [&](double at) { return curve(at) < E; };
  auto above = [&](double at) { return !(curve(at) < E); };
  r = walk_while(Walk{r, 1e-3, 0}, kTurningStride, below).r;
  if (curve.OneWell())
    return sign > 0 ? std::min(r, limit) : std::max(r, limit);
  Walk beyond{r, 1e-2, 0};
  while (within(beyond.r)) {
    if (below(beyond.r)) {
      r = walk_while(Walk{beyond.r, 1e-3, 0}, kTurningStride, below).r;
      beyond.r = r;
    }
    advance(beyond);
    if (!within(beyond.r))
      break;
    // On to the next point where V < E, or the limit.
    beyond = walk_while(beyond, kBeyondStride, above);
  }
  return sign > 0 ? std::min(r, limit) : std::max(r, limit);
}

// Walks from the turning point `r` outwards (direction `sign`) until the WKB action of E reaches
// `decay`, or `limit`: steps of about kTailActionStep of action, kTailLongestStep angstrom at
// most, the action by the trapezoid rule.
constexpr double kTailActionStep = 0.2;
constexpr double kTailLongestStep = 0.04;
double TailEnd(const Curve &curve, double Bc, double E, double r, int sign, double decay,
               double limit) {
  const auto rate = [&](double at) { return std::sqrt(std::max(curve(at) - E, 0.0) / Bc); };
  double action = 0;
  double growth = 1;
  double kappa = rate(r);
  for (int steps = 0; action < decay && (sign > 0 ? r < limit : r > limit); ++steps) {
    if (steps >= kMostEvenSteps)
      growth *= kWalkGrowth;
    const double step =
        growth * std::min(kTailLongestStep, kTailActionStep / std::max(kappa, 1e-9));
    r += sign * step;
    const double next = rate(r);
    action += 0.5 * (kappa + next) * step;
    kappa = next;
  }
  return sign > 0 ? std::min(r, limit) : std::max(r, limit);
}

// The intervals of step about h over [r_min, r_max], at most kMostIntervals (a step too fine for
// an int, or none at all, gets the most).
int Intervals(double r_min, double r_max, double h) {
  const double intervals = std::ceil((r_max - r_min) / h);
  return intervals < kMostIntervals ? static_cast<int>(intervals) : kMostIntervals;
}

// How far a grid may reach on either side of the well: the curve's limits, no closer to 0 than
// 1e-3 of the well's r and no further out than kFurthestReach beyond it, or than twice the
// tail of a level bound by kUnfittedBindingFraction of the depth (a shallow well's tails reach
// far).
struct Reach {
  double inner = 0, outer = 0;
};
Reach ReachOf(const Curve &curve, double Bc) {
  const double kappa = std::sqrt(kUnfittedBindingFraction * curve.Depth() / Bc);
  const double tail = kappa > 0 ? 2 * kTailDecay / kappa : 0.0;
  return {std::max(curve.RInnerLimit(), 1e-3 * curve.RWell()),
          std::min(curve.ROuterLimit(), curve.RWell() + std::max(kFurthestReach, tail))};
}

// The pilot grid of step about h over [r_min, r_max], up to r_cut at most (the same points, the
// outer ones left out).
RadialProblem PilotProblem(const Curve &curve, double Bc, double r_min, double r_max, double h,
                           double r_cut = HUGE_VAL) {
  const int intervals = Intervals(r_min, r_max, h);
  const double step = (r_max - r_min) / intervals;
  const double kept = std::ceil((r_cut - r_min) / step);
  const int used =
      kept < intervals ? std::max(kFewestIntervals, static_cast<int>(kept)) : intervals;
  return MakeProblem(curve.Sample(r_min, step, used), r_min, step, Bc, 0.0);
}

// The searches of the pilot grids: their levels' energies alone.
SearchSettings PilotSettings(double tolerance, const std::atomic<bool> *cancel) {
  SearchSettings settings;
  settings.tolerance = tolerance;
  settings.cancel = cancel;
  settings.wavefunctions = false;
  return settings;
}

Ladder PilotLadder(const RadialProblem &problem, double asymptote,
                   const std::optional<std::vector<int>> &wanted, double tolerance,
                   const std::atomic<bool> *cancel,
                   const std::map<int, double> *estimates = nullptr) {
  return FindLevels(problem, asymptote, wanted, PilotSettings(tolerance, cancel), estimates);
}

// The highest level below the asymptote at J(J+1) = x on the holding grid (-inf if none).
double TopLevelAt(const Curve &curve, double Bc, const GridSpec &holding, double h0, double x,
                  double tolerance, const std::atomic<bool> *cancel) {
  if (!(x > 0))
    return -HUGE_VAL;
  const int intervals = Intervals(holding.r_min, holding.r_max, h0);
  const double step = (holding.r_max - holding.r_min) / intervals;
  const RadialProblem problem =
      MakeProblem(curve.Sample(holding.r_min, step, intervals), holding.r_min, step, Bc, x);
  const Ladder top = FindHighestLevel(problem, curve.Asymptote(), PilotSettings(tolerance, cancel));
  return top.levels.empty() ? -HUGE_VAL : top.levels.back().E;
}

// The step of the coarser pilot grid: kPilotStep over the largest wave number in the well, or
// kWidthStep of the well's width at half its depth if that is finer.
double PilotStep(const Curve &curve, double Bc) {
  const double depth = curve.Depth();
  const auto [inner_limit, outer_limit] = ReachOf(curve, Bc);
  const double half = curve.VWell() + 0.5 * depth;
  const double width = TurningPoint(curve, half, curve.RWell(), +1, outer_limit) -
                       TurningPoint(curve, half, curve.RWell(), -1, inner_limit);
  return std::min(kPilotStep / std::sqrt(depth / Bc), kWidthStep * width);
}

// The levels the step is measured on: up to six of the levels asked for (below `bound`, the
// levels of the pilot grid) that lie below the ceiling, evenly spread from the lowest to the
// highest, and for a list, its highest level when that lies above the ceiling. `below_ceiling`
// levels of the grid lie below the ceiling.
std::vector<int> SampleLevels(const std::optional<std::vector<int>> &wanted, int bound,
                              int below_ceiling) {
  std::vector<int> asked;
  if (wanted) {
    asked = *wanted;
    std::sort(asked.begin(), asked.end());
    asked.erase(std::unique(asked.begin(), asked.end()), asked.end());
    asked.erase(std::lower_bound(asked.begin(), asked.end(), bound), asked.end());
  } else {
    for (int v = 0; v < bound; ++v)
      asked.push_back(v);
  }
  std::vector<int> candidates(asked.begin(),
                              std::lower_bound(asked.begin(), asked.end(), below_ceiling));
  // Levels asked for above the ceiling take their step from the highest of them as well: the
  // h^4 coefficient grows up the ladder, and levels lower down would leave them too coarse.
  if (wanted && !asked.empty() && asked.back() >= below_ceiling)
    candidates.push_back(asked.back());
  std::vector<int> sample;
  const std::size_t samples = std::min<std::size_t>(kSamples, candidates.size());
  for (std::size_t k = 0; k < samples; ++k) {
    const std::size_t index = samples == 1 ? 0 : k * (candidates.size() - 1) / (samples - 1);
    if (!sample.empty() && sample.back() == candidates[index])
      continue;
    sample.push_back(candidates[index]);
  }
  return sample;
}

// The coarser pilot: the levels the step is measured on and the highest level asked for.
struct CoarsePilot {
  Ladder ladder;
  std::vector<int> sample_levels;
};

// Only the levels the step is measured on are sought on the coarser pilot grid (and the highest
// level asked for, whose tails set the grid's ends): for a longer list or "all", node counts at
// the asymptote and at the ceiling of the samples tell which they are.
// `below`: every level the grid holds lies below the ceiling.
CoarsePilot SeekSamples(const RadialProblem &problem, double asymptote, double sample_ceiling,
                        const std::optional<std::vector<int>> &wanted, double tolerance, bool below,
                        const std::atomic<bool> *cancel) {
  CoarsePilot pilot;
  if (wanted && wanted->size() <= kSamples + 1) {
    pilot.ladder = PilotLadder(problem, asymptote, wanted, tolerance, cancel);
    int below_ceiling = pilot.ladder.bound; // the lowest v at or above the ceiling
    for (const auto &level : pilot.ladder.levels)
      if (!(level.E < sample_ceiling))
        below_ceiling = std::min(below_ceiling, level.v);
    pilot.sample_levels = SampleLevels(wanted, pilot.ladder.bound, below_ceiling);
    return pilot;
  }
  const int bound = LevelsBelow(problem, asymptote, SearchSettings{}.decay);
  pilot.sample_levels = SampleLevels(
      wanted, bound, below ? bound : LevelsBelow(problem, sample_ceiling, SearchSettings{}.decay));
  std::vector<int> sought = pilot.sample_levels;
  int highest_asked = wanted ? -1 : bound - 1; // "all": the top level, whose tail ends the grid
  if (wanted)
    for (int v : *wanted)
      if (v < bound)
        highest_asked = std::max(highest_asked, v);
  if (highest_asked >= 0 && std::find(sought.begin(), sought.end(), highest_asked) == sought.end())
    sought.push_back(highest_asked);
  pilot.ladder = PilotLadder(problem, asymptote, sought, tolerance, cancel);
  return pilot;
}

// A generous guess at the energy of the highest level of a list, from a Morse well of the curve's
// depth and harmonic quantum: the top of a pilot grid narrower than the one that holds every
// level (at or above `Ecap`: none).
double ListTop(const Curve &curve, double Bc, const std::vector<int> &wanted, double Ecap) {
  const double r = curve.RWell(), d = 1e-2 * r;
  const double curvature = (curve(r + d) - 2 * curve(r) + curve(r - d)) / (d * d);
  const double depth = curve.Depth();
  if (!(curvature > 0) || wanted.empty())
    return Ecap;
  const double omega = std::sqrt(2 * Bc * curvature);
  const double q = 1.25 * (*std::max_element(wanted.begin(), wanted.end()) + 1) + 2;
  const double empty = 1 - omega * q / (2 * depth);
  if (!(empty > 0))
    return Ecap;
  return std::min(Ecap, curve.VWell() + depth * (1 - empty * empty));
}

// HoldingGrid with its step h0 = PilotStep(curve, Bc) known.
GridSpec HoldingGridOfStep(const Curve &curve, double Bc, double h0) {
  const double Ecap = curve.Asymptote() - kUnfittedBindingFraction * curve.Depth();
  GridSpec grid;
  GridEnds(curve, Bc, Ecap, kTailDecay, grid.r_min, grid.r_max);
  grid.intervals = Intervals(grid.r_min, grid.r_max, h0);
  return grid;
}

// The WKB action at which the grid may cut the tail of the top level of "all", bound by `binding`
// (cm-1) at its turning point: a wall where its action reaches S costs it about
// Bc kappa psi_t^2 exp(-2 S) / 2 (kappa, the decay rate, below that of the asymptote; psi_t^2, its
// density at the turning point, below 1 per angstrom), kept below kTopTailMargin of the tolerance,
// with an action of kLeastTopDecay at least and kTailDecay at most.
constexpr double kTopTailMargin = 1e-2;
constexpr double kLeastTopDecay = 6;
double TopTailDecay(double Bc, double binding, double tolerance) {
  const double kappa = std::sqrt(std::max(binding, 0.0) / Bc);
  const double needed = 0.5 * std::log(Bc * kappa / (kTopTailMargin * tolerance));
  return std::isfinite(needed) ? std::clamp(needed, kLeastTopDecay, kTailDecay) : kTailDecay;
}

} // namespace

void GridEnds(const Curve &curve, double Bc, double E, double decay, double &r_min, double &r_max) {
  const auto [inner_limit, outer_limit] = ReachOf(curve, Bc);
  const double inner = TurningPoint(curve, E, curve.RWell(), -1, inner_limit);
  const double outer = TurningPoint(curve, E, curve.RWell(), +1, outer_limit);
  r_min = TailEnd(curve, Bc, E, inner, -1, decay, inner_limit);
  r_max = TailEnd(curve, Bc, E, outer, +1, decay, outer_limit);
}

int WkbBoundCount(const Curve &curve, double Bc, double x, int samples) {
  const auto [inner_limit, outer_limit] = ReachOf(curve, Bc);
  const double A = curve.Asymptote();
  const double step = (outer_limit - inner_limit) / samples;
  double phase = 0;
  for (int i = 0; i < samples; ++i) {
    const double r = inner_limit + (i + 0.5) * step;
    phase += std::sqrt(std::max(A - curve(r) - x * Bc / (r * r), 0.0) / Bc) * step;
  }
  return static_cast<int>(std::min(std::floor(phase / kPi + 0.5), 1e9));
}

GridSpec HoldingGrid(const Curve &curve, double Bc) {
  return HoldingGridOfStep(curve, Bc, PilotStep(curve, Bc));
}

GridChoice ChooseGrid(const Curve &curve, double Bc, const LevelRequest &request) {
  const double depth = curve.Depth();
  if (!curve.HasWell())
    throw LevelError("the potential has no well below its asymptote (" +
                     Text(curve.Asymptote(), kNoteDigits) +
                     " cm-1): give a grid, or another curve");
  const double Ecap = curve.Asymptote() - kUnfittedBindingFraction * depth;
  const double h0 = PilotStep(curve, Bc);
  const double tolerance = std::min(request.tolerance, 1e-6);
  const double sample_ceiling = curve.Asymptote() - 0.01 * depth;
  // A list is first sought on the points of the grid that holds every level up to where the
  // tails of a guess above its highest level end; on the whole grid when those do not hold all
  // the list's levels below the guess (and the samples' ceiling).
  const GridSpec holding = HoldingGridOfStep(curve, Bc, h0);
  double r_min = holding.r_min, r_max = holding.r_max;
  std::optional<CoarsePilot> pilot;
  if (request.v) {
    const double top = std::min(ListTop(curve, Bc, *request.v, Ecap), sample_ceiling);
    if (top < sample_ceiling) {
      double inner = 0, outer = 0;
      GridEnds(curve, Bc, top, kTailDecay, inner, outer);
      CoarsePilot narrow =
          SeekSamples(PilotProblem(curve, Bc, r_min, r_max, h0, outer), curve.Asymptote(),
                      sample_ceiling, request.v, tolerance, true, request.cancel);
      const bool held = narrow.ladder.missing.empty() &&
                        std::all_of(narrow.ladder.levels.begin(), narrow.ladder.levels.end(),
                                    [top](const FoundLevel &level) { return level.E < top; });
      if (held)
        pilot = std::move(narrow);
    }
  }
  if (!pilot)
    pilot = SeekSamples(PilotProblem(curve, Bc, r_min, r_max, h0), curve.Asymptote(),
                        sample_ceiling, request.v, tolerance, false, request.cancel);
  const Ladder &coarse = pilot->ladder;
  const std::vector<int> &sample_levels = pilot->sample_levels;

  // The highest level asked for, with the largest rotational energy asked for on top.
  double x_max = 0;
  for (double J : request.J)
    x_max = std::max(x_max, J * (J + 1));
  const auto highest =
      std::max_element(coarse.levels.begin(), coarse.levels.end(),
                       [](const FoundLevel &a, const FoundLevel &b) { return a.E < b.E; });
  double Etop = curve.VWell();
  if (highest != coarse.levels.end())
    Etop = std::max(Etop, highest->E);
  Etop = std::min(Etop + x_max * Bc / (curve.RWell() * curve.RWell()), Ecap);
  if (request.v)
    GridEnds(curve, Bc, Etop, kTailDecay, r_min, r_max);
  // "all": the outer end from the highest level itself (found on the holding grid, whose ends
  // are those of the binding kUnfittedBindingFraction of the depth), nearer or further than that
  // binding's. At the largest J asked for the top level may lie closer to the asymptote, and its
  // tail, where U - E >= V - E, is no longer than that of V at its energy. The step stays the
  // one measured on the holding grid's range, and so do the points the two grids share.
  double level_r_max = r_max;
  double top_decay = kTailDecay; // where the grid cuts the top level's tail
  if (!request.v && highest != coarse.levels.end()) {
    double level_r_min = 0;
    const double top_energy =
        std::max(highest->E, TopLevelAt(curve, Bc, holding, h0, x_max, tolerance, request.cancel));
    top_decay = TopTailDecay(Bc, curve.Asymptote() - top_energy, request.tolerance);
    GridEnds(curve, Bc, top_energy, top_decay, level_r_min, level_r_max);
  }

  // Numerov's error c h^4 of sample levels from the pilot grids h0 and h0/2.
  std::vector<int> sample;
  std::vector<double> coarse_E;
  for (int v : sample_levels) {
    const auto found = std::find_if(coarse.levels.begin(), coarse.levels.end(),
                                    [v](const FoundLevel &level) { return level.v == v; });
    if (found == coarse.levels.end())
      continue;
    sample.push_back(v);
    coarse_E.push_back(found->E);
  }
  std::map<int, std::pair<double, double>> sample_errors; // v: E on h0/2 and its signed c
  double h = h0;
  double c_max = 0; // the largest h^4 coefficient of the samples, cm-1 / angstrom^4
  if (!sample.empty()) {
    // The finer pilot grid need only hold the samples' tails (for "all", far less than the grid
    // that holds every level): its points out to where those end.
    double inner = 0, outer = HUGE_VAL;
    if (!request.v)
      GridEnds(curve, Bc, *std::max_element(coarse_E.begin(), coarse_E.end()), kTailDecay, inner,
               outer);
    // Each sample starts from its energy on the coarser grid, within its h^4 error.
    std::map<int, double> starts;
    for (std::size_t k = 0; k < sample.size(); ++k)
      starts.emplace(sample[k], coarse_E[k]);
    const Ladder fine = PilotLadder(PilotProblem(curve, Bc, r_min, r_max, h0 / 2, outer),
                                    curve.Asymptote(), sample, tolerance, request.cancel, &starts);
    const double target = kErrorTarget * request.tolerance;
    for (const auto &level : fine.levels) {
      const auto at = std::find(sample.begin(), sample.end(), level.v);
      const double signed_difference =
          coarse_E[static_cast<std::size_t>(at - sample.begin())] - level.E;
      sample_errors.emplace(level.v,
                            std::make_pair(level.E, signed_difference * 16 / 15 / std::pow(h0, 4)));
      const double difference = std::fabs(signed_difference);
      const double c = difference * 16 / 15 / std::pow(h0, 4);
      if (c > 0)
        h = std::min(h, std::pow(target / c, 0.25));
      c_max = std::max(c_max, c);
    }
  }
  // No finer than where the rounding error overtakes the h^4 error (the step of least error):
  // a finer grid would make the levels worse, not better.
  const double rounding = kRoundingGrowth * std::numeric_limits<double>::epsilon() * Bc;
  const double h_least = c_max > 0 ? std::pow(rounding / (2 * c_max), 1.0 / 6) : 0.0;
  const bool held = h < h_least;
  if (held)
    h = h_least;
  GridChoice choice;
  choice.grid = {r_min, r_max, Intervals(r_min, r_max, h)};
  if (level_r_max != r_max && choice.grid.intervals < kMostIntervals) {
    const double step = (r_max - r_min) / choice.grid.intervals;
    const int intervals = std::max(Intervals(r_min, level_r_max, step), kFewestIntervals);
    choice.grid = {r_min, r_min + intervals * step, intervals};
    r_max = choice.grid.r_max;
  }
  choice.least_step = h_least;
  choice.h4_coefficient = c_max;
  choice.rounding_growth = rounding;
  const double step = (r_max - r_min) / choice.grid.intervals;
  for (const auto &[v, error] : sample_errors)
    choice.estimates[v] = error.first + error.second * (std::pow(step, 4) - std::pow(h0 / 2, 4));
  choice.notes.push_back("grid: chosen: " + Text(r_min, kNoteDigits) + " to " +
                         Text(r_max, kNoteDigits) + " angstrom, " +
                         std::to_string(choice.grid.intervals) +
                         " intervals; ends where the WKB action of the highest level's tails "
                         "reaches 25, step from the h^4 error of grids h0 = " +
                         Text(h0, kNoteDigits) + " and h0/2 angstrom, for an error below " +
                         Text(kErrorTarget * request.tolerance, kNoteDigits) + " cm-1");
  if (held)
    choice.notes.push_back(
        "grid: the step is held at " + Text(h, kNoteDigits) +
        " angstrom, where Numerov's rounding error (growing as 1/h^2) overtakes its h^4 error: "
        "the tolerance is tighter than double precision resolves, the energies are good to about " +
        Text(c_max * std::pow(h, 4) + rounding / (h * h), kNoteDigits) + " cm-1");
  if (choice.grid.intervals == kMostIntervals)
    choice.notes.push_back("grid: capped at " + std::to_string(kMostIntervals) +
                           " intervals: the step is coarser than the tolerance wants");
  if (!request.v && top_decay < kTailDecay)
    choice.notes.push_back("grid: the outer end where the top level's tail's WKB action reaches " +
                           Text(top_decay, 3) +
                           ": a wall there costs it less than 1e-2 of the tolerance");
  if (!request.v)
    choice.notes.push_back("grid: levels bound by less than " +
                           Text(kUnfittedBindingFraction * depth, kNoteDigits) +
                           " cm-1 need not fit: their tails may be cut by the grid's end");
  return choice;
}

} // namespace rovib::levels
