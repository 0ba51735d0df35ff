// ComputeLevels: checks the request, builds the curve and the grid, and finds the levels of each J
// on `jobs` threads, one task per J.
#include "levels/levels.h"

#include "levels/grid_choice.h"
#include "levels/interpolation_error.h"
#include "levels/j_ladder.h"
#include "levels/level_search.h"
#include "levels/memory_budget.h"
#include "levels/note_text.h"
#include "levels/numerov.h"
#include "levels/potential_forms.h"
#include "levels/quasibound.h"
#include "levels/rotational_constants.h"
#include "levels/task_pool.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>

namespace rovib::levels {
namespace {

constexpr double kNearAsymptoteFraction = 1e-3; // of the well depth
constexpr double kCoarseStep = 0.3;             // h k at the bottom of the well
// The first-order wave function's size |psi1| / |psi0| above which a level's series in J(J+1)
// diverges before J(J+1) = 0.5 (a partner the rotation couples to lies that close): its Dv and
// Hv are NaN then, not the huge, meaningless quotients by the gap.
constexpr double kNearPartnerSize = 1;

void CheckRequest(double reduced_mass, const LevelRequest &request) {
  if (!(std::isfinite(reduced_mass) && reduced_mass > 0))
    throw LevelError("reduced mass must be a positive finite number of u, got " +
                     Text(reduced_mass));
  if (request.J.empty())
    throw LevelError("no J asked for");
  for (double J : request.J)
    if (!(std::isfinite(J) && J >= 0))
      throw LevelError("J must be a finite number >= 0, got " + Text(J));
  if (!(std::isfinite(request.Omega) && request.Omega >= 0))
    throw LevelError("Omega must be a finite number >= 0, got " + Text(request.Omega));
  for (double J : request.J)
    if (J < request.Omega)
      throw LevelError("J = " + Text(J) + " is below Omega = " + Text(request.Omega) +
                       ": a state of Omega has no such level");
  if (request.v)
    for (int v : *request.v)
      if (v < 0)
        throw LevelError("v must be >= 0, got " + std::to_string(v));
  if (!(std::isfinite(request.tolerance) && request.tolerance > 0))
    throw LevelError("tolerance must be a positive finite number of cm-1, got " +
                     Text(request.tolerance));
  if (request.jobs < 1)
    throw LevelError("jobs must be at least 1, got " + std::to_string(request.jobs));
  if (request.grid) {
    const GridSpec &grid = *request.grid;
    if (!(std::isfinite(grid.r_min) && grid.r_min > 0 && std::isfinite(grid.r_max) &&
          grid.r_max > grid.r_min))
      throw LevelError("grid: need 0 < r_min < r_max (angstrom), got " + Text(grid.r_min) +
                       " and " + Text(grid.r_max));
    if (grid.intervals < kFewestIntervals)
      throw LevelError("grid: need at least " + std::to_string(kFewestIntervals) +
                       " intervals, got " + std::to_string(grid.intervals));
    if (grid.intervals > kMostGridIntervals)
      throw LevelError("grid: " + std::to_string(grid.intervals) + " intervals are more than the " +
                       std::to_string(kMostGridIntervals) +
                       " a grid may have (about 40 bytes a point for each J), and far finer "
                       "than Numerov's rounding error allows: give fewer, or leave the grid out "
                       "to have it chosen");
  }
}

// The WKB count of the bound levels at the smallest J asked for (the one with the most levels):
// a first look on a fortieth of the samples (to a level or so, against the check's margin of a
// factor two), taken once for the checks and the memory budget that need it, and the full count.
class LevelCount {
public:
  LevelCount(const Curve &curve, double Bc, const LevelRequest &request)
      : curve_(curve), Bc_(Bc), J_(*std::min_element(request.J.begin(), request.J.end())),
        x_(J_ * (J_ + 1) - request.Omega * request.Omega) {}
  double SmallestJ() const { return J_; }
  int FirstLook() {
    if (!first_look_)
      first_look_ = WkbBoundCount(curve_, Bc_, x_, kWkbSamples / 40);
    return *first_look_;
  }
  int Full() const { return WkbBoundCount(curve_, Bc_, x_); }

private:
  const Curve &curve_;
  double Bc_, J_, x_;
  std::optional<int> first_look_;
};

// Refuses, before any grid is sampled, a request that would seek more than kMostLevelsPerJ
// levels of one J, counted by WKB at the smallest J asked for.
void CheckLevelCount(const Curve &curve, const LevelRequest &request, LevelCount &count) {
  if (!curve.HasWell())
    return;
  // A list no longer than the most cannot seek more; the first look clears a potential with far
  // fewer levels than the most.
  if (request.v && request.v->size() <= static_cast<std::size_t>(kMostLevelsPerJ))
    return;
  const double J = count.SmallestJ();
  if (!request.v && count.FirstLook() <= kMostLevelsPerJ / 2)
    return;
  const int bound = count.Full();
  const std::string most = std::to_string(kMostLevelsPerJ);
  if (!request.v) {
    if (bound > kMostLevelsPerJ)
      throw LevelError("v = \"all\": the potential has about " + std::to_string(bound) +
                       " bound levels at J = " + Text(J) + ", more than the " + most +
                       " one J may have: ask for a list or a range of at most " + most + " v");
    return;
  }
  std::set<int> below(request.v->begin(), request.v->end());
  below.erase(below.lower_bound(bound), below.end());
  if (below.size() > static_cast<std::size_t>(kMostLevelsPerJ))
    throw LevelError("v: " + std::to_string(below.size()) +
                     " of the levels asked for lie below the asymptote at J = " + Text(J) +
                     " (the potential has about " + std::to_string(bound) +
                     " bound levels there), more than the " + most +
                     " one J may have: ask for at most " + most + " v");
}

// The most levels one J holds at once: those asked for, but no more than lie below the asymptote
// (by WKB, and one more) at the smallest J asked for.
std::size_t LevelsPerJ(const Curve &curve, const LevelRequest &request, LevelCount &count) {
  // A short list needs no count (its levels are few, whatever the potential holds), a longer one
  // or "all" the first look's (to a level or so).
  constexpr std::size_t kShortList = 64;
  const std::size_t asked =
      request.v ? std::set<int>(request.v->begin(), request.v->end()).size() : 0;
  if (request.v && asked <= kShortList)
    return asked;
  const auto bound = static_cast<std::size_t>(curve.HasWell() ? count.FirstLook() + 2 : 1);
  return request.v ? std::min(bound, asked) : bound;
}

// Whether the given grid's step is finer than the step the grid choice would hold it at, where
// Numerov's rounding error overtakes its h^4 error; if so, a note says so and what to expect.
bool FinerThanRoundingAllows(const Curve &curve, double Bc, const LevelRequest &request,
                             std::vector<std::string> &notes) {
  if (!curve.HasWell())
    return false;
  const GridSpec &grid = *request.grid;
  const double h = (grid.r_max - grid.r_min) / grid.intervals;
  LevelRequest chosen = request;
  chosen.grid.reset();
  const GridChoice choice = ChooseGrid(curve, Bc, chosen);
  if (!(h < choice.least_step))
    return false;
  notes.push_back("grid: the step " + Text(h) + " angstrom is finer than the " +
                  Text(choice.least_step) +
                  " angstrom where Numerov's rounding error (growing as 1/h^2) overtakes its h^4 "
                  "error: warning rounding, the energies are good to about " +
                  Text(choice.h4_coefficient * std::pow(h, 4) + choice.rounding_growth / (h * h)) +
                  " cm-1, worse than on a coarser grid; give fewer intervals, or leave the grid "
                  "out to have it chosen");
  return true;
}

// The series' barrier tops within the grid, from the sampled curve: the lower of the first
// maxima met going out and going in from the well's bottom (a grid end if V keeps rising).
double TopWithinGrid(const std::vector<double> &V) {
  const auto lowest = static_cast<std::size_t>(std::min_element(V.begin(), V.end()) - V.begin());
  std::size_t out = lowest;
  while (out + 1 < V.size() && V[out + 1] >= V[out])
    ++out;
  std::size_t in = lowest;
  while (in > 0 && V[in - 1] >= V[in])
    --in;
  return std::min(V[out], V[in]);
}

// The r in [r(i), r(i) + h] where U = E, by bisection on the curve (U(r(i)) and U(r(i) + h) on
// either side of E).
double Crossing(const Curve &curve, const RadialProblem &problem, int i, double E) {
  auto U = [&](double r) { return curve(r) + problem.x * problem.Bc / (r * r); };
  double a = problem.R(i), b = problem.R(i + 1);
  double Ua = U(a) - E, Ub = U(b) - E;
  if (!(Ua * Ub < 0)) { // no sign change to follow: halve towards the side U(a) < U(b) says
    const bool rising = U(a) < U(b);
    for (int step = 0; step < 60 && b - a > 1e-15 * b; ++step) {
      const double middle = 0.5 * (a + b);
      if ((U(middle) < E) == rising)
        a = middle;
      else
        b = middle;
    }
    return 0.5 * (a + b);
  }
  // False position with the Illinois step (the end kept twice has its value halved): the same
  // bracket width in a handful of evaluations of the curve instead of fifty halvings.
  int kept = 0; // -1: a kept last, +1: b kept last
  for (int step = 0; step < 60 && b - a > 1e-15 * b; ++step) {
    double c = (a * Ub - b * Ua) / (Ub - Ua);
    if (!(c > a && c < b))
      c = 0.5 * (a + b);
    const double Uc = U(c) - E;
    if (Uc == 0)
      return c;
    if ((Uc < 0) == (Ua < 0)) {
      a = c;
      Ua = Uc;
      if (kept == +1)
        Ub *= 0.5;
      kept = +1;
    } else {
      b = c;
      Ub = Uc;
      if (kept == -1)
        Ua *= 0.5;
      kept = -1;
    }
  }
  return 0.5 * (a + b);
}

// A level with more than this share of its probability beyond the points of a table is warned
// of: there the curve is the extension the notes describe, not the table.
constexpr double kBeyondTableShare = 1e-9;

// What the zero boundary at one end of a level's region costs it, cm-1: moving a wall where
// psi = 0 by dL shifts the level by Bc psi'(L)^2 dL, so a wall at L in place of none costs about
// Bc psi'(L)^2 / (2 kappa), the tail beyond decaying as exp(-kappa r) (kappa at the end; where
// the end lies in the allowed region, the whole region's length stands for 1 / (2 kappa)).
double TailCost(const RadialProblem &problem, const FoundLevel &found, bool at_front) {
  const std::size_t n = found.psi.size();
  const int end = at_front ? found.region.lo : found.region.hi;
  const double slope = (at_front ? found.psi[1] : found.psi[n - 2]) / problem.h;
  const double above = problem.U[static_cast<std::size_t>(end)] - found.Esweep;
  const double length = static_cast<double>(n) * problem.h;
  const double reach = above > 0 ? std::min(0.5 / std::sqrt(above / problem.Bc), length) : length;
  return problem.Bc * slope * slope * reach;
}

// The row of a found level: its constants, turning points and warnings, and (when the wave
// functions are kept) r and psi, the psi taken from `found`.
Level Describe(const Curve &curve, const RadialProblem &problem, FoundLevel &found, double J,
               double asymptote, bool too_fine, const LevelRequest &request,
               std::vector<double> &buffer) {
  const bool keep_wavefunction = request.wavefunctions;
  const double tolerance = request.tolerance;
  Level level;
  level.v = found.v;
  level.J = J;
  level.E = found.E;
  level.passes = found.passes;
  const RotationalConstants constants =
      request.constants ? ComputeRotationalConstants(problem, found, buffer, request.cancel)
                        : RotationalConstants{};
  level.Bv = constants.Bv;
  level.Dv = constants.Dv;
  level.Hv = constants.Hv;
  const Region &region = found.region;
  double r_mean = 0;
  for (std::size_t k = 0; k < found.psi.size(); ++k)
    r_mean += found.psi[k] * found.psi[k] * problem.R(region.lo + static_cast<int>(k));
  level.r_mean = r_mean * problem.h;
  int inner = region.lo;
  while (inner < region.matching && problem.U[static_cast<std::size_t>(inner)] >= found.E)
    ++inner;
  level.r_inner = inner > 0 ? Crossing(curve, problem, inner - 1, found.E) : problem.R(0);
  const int outer = region.matching;
  level.r_outer =
      outer < problem.Last() ? Crossing(curve, problem, outer, found.E) : problem.R(problem.Last());
  if (region.clipped_lo && TailCost(problem, found, true) > tolerance)
    level.warnings.push_back("tail-left");
  if (region.clipped_hi && TailCost(problem, found, false) > tolerance)
    level.warnings.push_back("tail-right");
  const double Umin = problem.prefix_min.back();
  if (problem.h * std::sqrt((found.E - Umin) / problem.Bc) > kCoarseStep)
    level.warnings.push_back("coarse");
  if (asymptote - found.E < kNearAsymptoteFraction * (asymptote - Umin))
    level.warnings.push_back("near-asymptote");
  if (too_fine)
    level.warnings.push_back("rounding");
  if (found.degenerate)
    level.warnings.push_back("degenerate");
  else if (constants.first_order_size > kNearPartnerSize)
    level.warnings.push_back("near-partner");
  if (request.constants && (found.degenerate || constants.first_order_size > kNearPartnerSize))
    level.Dv = level.Hv = std::numeric_limits<double>::quiet_NaN();
  // The share of the level beyond a table's points, where the curve is only its extension.
  // (The points beyond a table are a stretch at each end of the region.)
  double beyond_table = 0;
  const std::size_t n = found.psi.size();
  auto beyond = [&](std::size_t k) {
    return curve.BeyondTable(problem.R(region.lo + static_cast<int>(k)));
  };
  std::size_t front = 0, back = n;
  while (front < n && beyond(front))
    ++front;
  while (back > front && beyond(back - 1))
    --back;
  for (std::size_t k = 0; k < front; ++k)
    beyond_table += found.psi[k] * found.psi[k];
  for (std::size_t k = back; k < n; ++k)
    beyond_table += found.psi[k] * found.psi[k];
  if (beyond_table * problem.h > kBeyondTableShare)
    level.warnings.push_back("extrapolated");
  if (keep_wavefunction) {
    level.r.reserve(n);
    for (std::size_t k = 0; k < n; ++k)
      level.r.push_back(problem.R(region.lo + static_cast<int>(k)));
    level.psi = std::move(found.psi); // the search's psi serves nothing after this
  }
  return level;
}

// The asymptote the levels on the samples V of a grid must lie below.
double AsymptoteWithin(const Curve &curve, const std::vector<double> &V) {
  return curve.IsSeries() ? std::min(curve.Asymptote(), TopWithinGrid(V)) : curve.Asymptote();
}

// The grid that holds every level bound by more than kUnfittedBindingFraction of the depth, the
// curve's samples on it and the asymptote within it: the same for every J.
struct HoldingSamples {
  double r_min = 0, h = 0;
  std::vector<double> V;
  double asymptote = 0;
};

// The number of levels of the curve below its asymptote at J(J+1) = x, counted on the holding
// grid (sampled into `holding` on first use), whatever grid the levels were sought on.
int OwnBoundCount(const Curve &curve, double Bc, double x, std::optional<HoldingSamples> &holding) {
  if (!curve.HasWell())
    return 0;
  if (!holding) {
    const GridSpec grid = HoldingGrid(curve, Bc);
    const double h = (grid.r_max - grid.r_min) / grid.intervals;
    std::vector<double> V = curve.Sample(grid.r_min, h, grid.intervals);
    const double asymptote = AsymptoteWithin(curve, V);
    holding = HoldingSamples{grid.r_min, h, std::move(V), asymptote};
  }
  const RadialProblem problem = MakeProblem(holding->V, holding->r_min, holding->h, Bc, x);
  return FindLevels(problem, holding->asymptote, std::vector<int>{}, SearchSettings{}).bound;
}

// Why level v, above the `on_grid` levels below the asymptote on the grid searched, is missing:
// the potential has no such level (it has `own`), or the grid is too narrow to hold it.
std::string AboveTheGridsLevels(int v, int on_grid, int own) {
  if (v < own)
    return "the grid holds " + std::to_string(on_grid) +
           " levels below the asymptote, the "
           "potential " +
           std::to_string(own) +
           ": widen the grid (r_min, r_max) or leave it out to have it chosen";
  if (own == 0)
    return "above the last bound level: the potential has no bound level at this J";
  return "above the last bound level: the potential has " + std::to_string(own) +
         " bound levels at this J (v = 0.." + std::to_string(own - 1) + ")";
}

// Why level v, above the `own` bound levels, is missing where a centrifugal barrier holds
// levels above the asymptote (nullopt where there is none): from the quasibound search when it
// was made, else from a count below the barrier's top.
std::optional<std::string> AboveTheBound(const Curve &curve, double Bc,
                                         const RadialProblem &problem,
                                         const QuasiboundLadder &quasi, int v, int own, bool sought,
                                         double decay) {
  if (sought) {
    for (const Unfound &unfound : quasi.missing)
      if (unfound.v == v && v < quasi.below_top)
        return unfound.reason;
    if (!quasi.barrier.found)
      return std::nullopt;
    return AboveBoundReason(v, own, quasi.barrier, quasi.below_top, true);
  }
  const double x = problem.x;
  const Barrier barrier = FindBarrier(curve, Bc, x, curve.Asymptote());
  if (!barrier.found)
    return std::nullopt;
  const int below =
      std::max(own, CountBelowBarrier(curve, Bc, x, problem.r_min, problem.h, barrier, decay));
  return AboveBoundReason(v, own, barrier, below, false);
}

// The note on one J's barrier: where its top lies and how many levels it holds.
std::string BarrierNote(const QuasiboundLadder &quasi, double J, bool series) {
  if (series)
    return "barrier: J = " + Text(J) +
           ": quasibound levels are not sought for a polynomial (a series or Dunham's expansion), "
           "whose own barrier bounds its levels";
  if (!quasi.barrier.found)
    return "barrier: J = " + Text(J) + ": no centrifugal barrier above the asymptote";
  return "barrier: J = " + Text(J) + ": top " + Text(quasi.barrier.top) + " cm-1 at " +
         Text(quasi.barrier.r) + " angstrom; " + std::to_string(quasi.resonances.size()) +
         (quasi.resonances.size() == 1 ? " quasibound level" : " quasibound levels") +
         " found below it";
}

// The search of one J and what it found (the quasibound levels when asked for).
struct JSearch {
  RadialProblem problem;
  Ladder ladder;
  std::vector<Level> levels;
  QuasiboundLadder quasi;
  std::vector<Level> resonances;
  std::vector<double> interpolation; // each level's estimated interpolation error, cm-1
  bool described = false;            // `levels` were written as the search found them
  Barrier unsought; // "all" of bound levels only: the barrier that holds `behind` levels more
  int behind = 0;
};

// A quasibound level's row: its width, and the warnings of a level behind a barrier (its tail
// beyond the top is the outgoing wave, and the asymptote lies below it).
Level DescribeResonance(const Curve &curve, const QuasiboundLadder &quasi, Resonance &resonance,
                        double J, bool too_fine, const LevelRequest &request,
                        std::vector<double> &buffer) {
  Level level = Describe(curve, quasi.problem, resonance.level, J, quasi.barrier.top, too_fine,
                         request, buffer);
  auto &warnings = level.warnings;
  warnings.erase(std::remove_if(warnings.begin(), warnings.end(),
                                [](const std::string &word) {
                                  return word == "tail-right" || word == "near-asymptote";
                                }),
                 warnings.end());
  if (resonance.near_top)
    warnings.push_back("near-barrier-top");
  level.width = resonance.width;
  level.quasibound = true;
  return level;
}

} // namespace

LevelTable ComputeLevels(const PotentialForm &potential, double reduced_mass,
                         const LevelRequest &request) {
  CheckRequest(reduced_mass, request);
  const Curve curve(potential, reduced_mass);
  const double Bc = kRotationalFactor / reduced_mass;
  LevelCount level_count(curve, Bc, request);
  CheckLevelCount(curve, request, level_count);
  LevelTable table;
  bool too_fine = false; // the given grid's step is finer than where rounding overtakes h^4
  std::map<int, double> pilot_estimates; // J = 0 levels from the grid choice
  table.reduced_mass = reduced_mass;
  table.quasibound = request.quasibound;
  table.notes = curve.Notes();
  if (request.grid) {
    table.grid = *request.grid;
    table.notes.push_back("grid: as given: " + Text(table.grid.r_min) + " to " +
                          Text(table.grid.r_max) + " angstrom, " +
                          std::to_string(table.grid.intervals) + " intervals");
    too_fine = FinerThanRoundingAllows(curve, Bc, request, table.notes);
  } else {
    GridChoice choice = ChooseGrid(curve, Bc, request);
    pilot_estimates = std::move(choice.estimates);
    table.grid = choice.grid;
    table.notes.insert(table.notes.end(), choice.notes.begin(), choice.notes.end());
  }
  const GridSpec &grid = table.grid;
  const double h = (grid.r_max - grid.r_min) / grid.intervals;
  // As many J at once as `jobs` asks, or as fit the memory budget.
  const std::size_t batch_size =
      JInFlight(request.jobs,
                BytesPerJ(static_cast<std::size_t>(grid.intervals) + 1,
                          LevelsPerJ(curve, request, level_count), request.wavefunctions),
                MemoryBudget());
  const int threads = static_cast<int>(batch_size);
  const std::vector<double> V = curve.Sample(grid.r_min, h, grid.intervals, request.cancel);
  table.asymptote = AsymptoteWithin(curve, V);
  const std::optional<std::vector<double>> thinned =
      ThinnedTableSamples(potential, grid.r_min, h, grid.intervals);
  if (curve.IsSeries())
    table.notes.push_back("asymptote: " + Text(table.asymptote) +
                          " cm-1, the lower of the series' barrier tops within the grid and the "
                          "bound above");
  table.notes.push_back(
      "constants: CODATA 2018, hbar^2/(2 u angstrom^2) = " + ExactText(kRotationalFactor) +
      " cm-1, 1 hartree = " + ExactText(kHartreeInWavenumbers) +
      " cm-1, 1 bohr = " + ExactText(kBohrInAngstrom) +
      " angstrom, 1 eV = " + ExactText(kElectronVoltInWavenumbers) + " cm-1");
  table.notes.push_back("Bv, Dv, Hv: derivatives of E in J(J+1) at each level's own J, by "
                        "perturbation theory on the grid (Hutson)");
  if (request.quasibound)
    table.notes.push_back(
        "quasibound: the levels above the asymptote below each J's barrier top, where the inner "
        "solution meets the one that is a pure outgoing wave beyond the barrier (its WKB form "
        "where |k'|/k^2 < 1e-4); width = FWHM = 2 Bc W |C|^2, the outgoing flux over the "
        "probability inside the barrier's top, 0 for bound levels");

  // J by J in batches of `batch_size`: the searches of a batch in parallel (one task per J), then
  // the description of every level of the batch (one task per level). Each task's result
  // depends on its inputs alone, so the table is the same for every thread count.
  SearchSettings settings;
  settings.tolerance = request.tolerance;
  settings.cancel = request.cancel;
  double worst_interpolation = -1; // the largest estimated interpolation error, cm-1
  std::string worst_level;         // its v and J
  int at_floor = 0;                // levels whose corrections stalled above the tolerance
  double largest_floor = 0;        // the largest of their last corrections, cm-1
  // A J's levels are estimated from those of the J kLadderStride before it (a batch holds no
  // more), the same for every thread count.
  const std::size_t batch = std::min(batch_size, kLadderStride);
  // The row n of a search's level, and its interpolation estimate (taken first: the row takes
  // the level's psi when the wave functions are kept).
  const auto write_row = [&](JSearch &search, std::size_t n, FoundLevel &level, double J,
                             std::vector<double> &buffer) {
    const double error =
        thinned ? InterpolationError(V, *thinned, level.region.lo, level.psi, h) : 0.0;
    search.levels[n] =
        Describe(curve, search.problem, level, J, table.asymptote, too_fine, request, buffer);
    search.interpolation[n] = error;
    if (thinned && error > request.tolerance)
      search.levels[n].warnings.push_back("interpolation");
  };
  std::vector<std::vector<LadderPoint>> ladder_points(request.J.size());
  std::optional<HoldingSamples> holding; // for the bound counts of missing levels' messages
  for (std::size_t first = 0; first < request.J.size(); first += batch) {
    const std::size_t count = std::min(batch, request.J.size() - first);
    std::vector<JSearch> searches(count);
    RunTasks(count, threads, [&](std::size_t k) {
      const std::size_t index = first + k;
      JSearch &search = searches[k];
      const double J = request.J[index];
      // x = J(J+1) - Omega^2 of the centrifugal term, at this J and at any other.
      const auto x_of = [&request](double of_J) {
        return of_J * (of_J + 1) - request.Omega * request.Omega;
      };
      search.problem = MakeProblem(V, grid.r_min, h, Bc, x_of(J), request.cancel);
      std::optional<std::map<int, double>> estimates;
      if (index >= kLadderStride && request.constants) {
        const std::size_t before =
            index > kLadderStride ? index - kLadderStride - 1 : index - kLadderStride;
        estimates = LadderEstimates(ladder_points[index - kLadderStride],
                                    x_of(request.J[index - kLadderStride]), ladder_points[before],
                                    x_of(request.J[before]), x_of(J));
      }
      if (!estimates && x_of(J) == 0 && !pilot_estimates.empty())
        estimates = pilot_estimates;
      // On one thread each level's row is written as soon as it is found, from the search's own
      // buffer: a wave function that is not kept then takes no memory of its own.
      SearchSettings own = settings;
      std::vector<double> buffer;
      if (threads == 1)
        own.converged = [&](FoundLevel &level) {
          search.levels.emplace_back();
          search.interpolation.emplace_back();
          write_row(search, search.levels.size() - 1, level, J, buffer);
        };
      search.ladder = FindLevels(search.problem, table.asymptote, request.v, own,
                                 estimates ? &*estimates : nullptr);
      // (Levels of several wells are rows only once all are found.)
      search.described = search.levels.size() == search.ladder.levels.size();
      search.levels.resize(search.ladder.levels.size());
      search.interpolation.resize(search.ladder.levels.size());
      const double x = search.problem.x; // J(J+1) - Omega^2
      if (request.quasibound) {
        search.quasi = FindQuasibound(curve, Bc, x, grid.r_min, h, table.asymptote,
                                      search.ladder.bound, request.v, settings);
        search.resonances.resize(search.quasi.resonances.size());
      } else if (!request.v && x > 0) {
        // "all" of the bound levels: whether quasibound ones lie behind the barrier, for a note.
        const Barrier barrier = FindBarrier(curve, Bc, x, table.asymptote);
        if (barrier.found) {
          search.unsought = barrier;
          search.behind = CountBelowBarrier(curve, Bc, x, grid.r_min, h, barrier, settings.decay) -
                          search.ladder.bound;
        }
      }
    });
    std::vector<std::pair<std::size_t, std::size_t>> found;
    for (std::size_t k = 0; k < count; ++k)
      if (!searches[k].described)
        for (std::size_t n = 0; n < searches[k].ladder.levels.size(); ++n)
          found.emplace_back(k, n);
    const std::size_t bound_found = found.size();
    for (std::size_t k = 0; k < count; ++k)
      for (std::size_t n = 0; n < searches[k].quasi.resonances.size(); ++n)
        found.emplace_back(k, n);
    RunTasks(found.size(), threads, [&](std::size_t index) {
      ThrowIfCancelled(request.cancel);
      const auto [k, n] = found[index];
      std::vector<double> buffer;
      if (index >= bound_found) {
        searches[k].resonances[n] =
            DescribeResonance(curve, searches[k].quasi, searches[k].quasi.resonances[n],
                              request.J[first + k], too_fine, request, buffer);
        return;
      }
      write_row(searches[k], n, searches[k].ladder.levels[n], request.J[first + k], buffer);
    });
    for (std::size_t k = 0; k < count; ++k) {
      table.sweeps += searches[k].ladder.sweeps;
      for (std::size_t n = 0; n < searches[k].interpolation.size(); ++n)
        if (searches[k].interpolation[n] > worst_interpolation) {
          worst_interpolation = searches[k].interpolation[n];
          worst_level = "v = " + std::to_string(searches[k].ladder.levels[n].v) +
                        ", J = " + Text(request.J[first + k]);
        }
      for (const FoundLevel &level : searches[k].ladder.levels)
        if (level.last_correction > request.tolerance) {
          ++at_floor;
          largest_floor = std::max(largest_floor, level.last_correction);
        }
      auto &levels = searches[k].levels;
      ladder_points[first + k] = LadderPoints(levels);
      std::move(levels.begin(), levels.end(), std::back_inserter(table.levels));
      auto &resonances = searches[k].resonances;
      std::move(resonances.begin(), resonances.end(), std::back_inserter(table.levels));
      const Ladder &ladder = searches[k].ladder;
      const QuasiboundLadder &quasi = searches[k].quasi;
      table.sweeps += quasi.sweeps;
      if (request.quasibound)
        table.notes.push_back(BarrierNote(quasi, request.J[first + k], curve.IsSeries()));
      if (searches[k].behind > 0)
        table.notes.push_back(
            "barrier: J = " + Text(request.J[first + k]) + ": at least " +
            std::to_string(searches[k].behind) + " quasibound level" +
            (searches[k].behind == 1 ? "" : "s") + " (from v = " + std::to_string(ladder.bound) +
            ") " + (searches[k].behind == 1 ? "lies" : "lie") +
            " above the asymptote behind the centrifugal barrier, top " +
            Text(searches[k].unsought.top) + " cm-1 at " + Text(searches[k].unsought.r) +
            " angstrom: bound levels only, ask for quasibound = true");
      std::optional<int> own; // counted once per J, and only when needed
      const auto own_count = [&] {
        if (!own)
          own = std::max(ladder.bound, OwnBoundCount(curve, Bc, searches[k].problem.x, holding));
        return *own;
      };
      for (const auto &unfound : ladder.missing) {
        std::string reason = unfound.reason;
        if (unfound.v >= ladder.bound) {
          if (std::any_of(quasi.resonances.begin(), quasi.resonances.end(),
                          [&](const Resonance &r) { return r.level.v == unfound.v; }))
            continue;
          reason = AboveTheGridsLevels(unfound.v, ladder.bound, own_count());
          if (unfound.v >= own_count())
            reason = AboveTheBound(curve, Bc, searches[k].problem, quasi, unfound.v, own_count(),
                                   request.quasibound, settings.decay)
                         .value_or(reason);
        }
        table.missing.push_back({unfound.v, request.J[first + k], reason});
      }
      // "all" on a grid given too narrow for some of the potential's levels: those are missing
      // too, not silently left out.
      if (!request.v && request.grid)
        for (int v = ladder.bound; v < own_count(); ++v)
          table.missing.push_back(
              {v, request.J[first + k], AboveTheGridsLevels(v, ladder.bound, own_count())});
    }
  }
  if (thinned && worst_interpolation >= 0)
    table.notes.push_back(
        "interpolation: the cubic spline's error in each level, estimated as its shift on the "
        "spline of every other point over 15 (the h^4 ratio of the two, less one), is at most " +
        Text(worst_interpolation, 3) + " cm-1 (" + worst_level +
        "); warning interpolation where it exceeds the tolerance");
  if (at_floor > 0)
    table.notes.push_back(
        "tolerance: " + Text(request.tolerance) +
        " cm-1 is tighter than double precision resolves for " + std::to_string(at_floor) +
        (at_floor == 1 ? " level" : " levels") +
        ": converged at the rounding floor, where the corrections stop shrinking (the largest "
        "last correction " +
        Text(largest_floor) + " cm-1)");
  return table;
}

Level ComputeLevel(const PotentialForm &potential, double reduced_mass, int v, double J,
                   LevelRequest options) {
  options.J = {J};
  options.v = std::vector<int>{v};
  LevelTable table = ComputeLevels(potential, reduced_mass, options);
  if (table.levels.empty())
    throw LevelError(
        "no level v = " + std::to_string(v) + " at J = " + Text(J) + ": " +
        (table.missing.empty() ? std::string("not found") : table.missing.front().reason));
  return std::move(table.levels.front());
}

} // namespace rovib::levels
