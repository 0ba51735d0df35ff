// Quasibound levels: node counts on the grid up to the barrier's top label and bracket them; each
// one then meets, at the well's outer turning point, the solution that is a pure outgoing wave
// beyond the barrier (started from its WKB form where that is exact to 1e-4 or better), and its
// width is the outgoing flux over the probability inside, Gamma = 2 Bc W |C|^2.
#include "levels/quasibound.h"

#include "levels/note_text.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <set>

namespace rovib::levels {
namespace {

constexpr double kBarrierStep = 1e-3;     // angstrom, of the walk to the barrier
constexpr double kFurthestBarrier = 200;  // angstrom beyond the well, at most
constexpr int kMostOuterPoints = 2000000; // grid points beyond the barrier's top, at most
constexpr double kAdiabatic = 1e-4;       // |k'| / k^2 where the outgoing wave starts
constexpr int kMostRefinements = 60;      // secant steps on the matching condition
constexpr double kRescale = 1e100;        // the outer solutions are scaled down past this
constexpr double kPi = 3.14159265358979323846;

double UAt(const Curve &curve, double Bc, double x, double r) {
  return curve(r) + x * Bc / (r * r);
}

// Golden-section search for the maximum of U on [a, b].
double Peak(const Curve &curve, double Bc, double x, double a, double b) {
  const double ratio = 0.5 * (std::sqrt(5.0) - 1);
  double c = b - ratio * (b - a), d = a + ratio * (b - a);
  for (int step = 0; step < 80 && b - a > 1e-12 * b; ++step) {
    if (UAt(curve, Bc, x, c) > UAt(curve, Bc, x, d)) {
      b = d;
      d = c;
      c = b - ratio * (b - a);
    } else {
      a = c;
      c = d;
      d = a + ratio * (b - a);
    }
  }
  return 0.5 * (a + b);
}

// What one trial energy gives: the mismatch of the inner solution's ratio psi(m+1)/psi(m) and the
// outgoing solution's, the inner solution's nodes, and the width there.
struct Trial {
  double mismatch = 0;
  int nodes = 0;
  double width = 0;
  Region region;
  std::vector<double> psi; // lo..hi of `region`, normalised, the outgoing part's real part beyond m
};

// The level's own samples of U beyond the grid's first point: indices first..last of the grid
// r_min + j h, reaching past the third turning point to where the outgoing wave's WKB form holds.
struct Outer {
  int first = 0;
  int last = 0;
  std::vector<double> U; // U[j - first]
  bool reached = false;  // the third turning point lies within kMostOuterPoints of the top
  int third = 0;         // the first index beyond the barrier where U < E
};

Outer OuterSamples(const Curve &curve, const RadialProblem &problem, double E) {
  Outer outer;
  const int top = problem.Last();
  outer.first =
      static_cast<int>(std::min_element(problem.U.begin(), problem.U.end()) - problem.U.begin());
  outer.U.assign(problem.U.begin() + outer.first, problem.U.end());
  const double Bc = problem.Bc, h = problem.h;
  auto u = [&](int j) { return UAt(curve, Bc, problem.x, problem.R(j)); };
  int j = top;
  double here = problem.U.back();
  while (here >= E && j - top < kMostOuterPoints) {
    here = u(++j);
    outer.U.push_back(here);
  }
  if (here >= E)
    return outer;
  outer.reached = true;
  // Beyond the third turning point: on until |k'| / k^2 < kAdiabatic, two wavelengths at least.
  const int third = j;
  outer.third = third;
  for (; j - top < kMostOuterPoints; ++j) {
    outer.U.push_back(u(j + 1));
    const std::size_t at = static_cast<std::size_t>(j - outer.first);
    const double k2 = (E - outer.U[at]) / Bc;
    if (!(k2 > 0))
      continue;
    const double k = std::sqrt(k2);
    const double slope = std::fabs(outer.U[at + 1] - outer.U[at - 1]) / (2 * h);
    if (slope / (2 * Bc * k * k2) < kAdiabatic && (j - third) * h * k > 4 * kPi)
      break;
  }
  outer.last = static_cast<int>(outer.U.size()) - 1 + outer.first;
  return outer;
}

Trial Evaluate(const RadialProblem &problem, const Outer &outer, double E, double decay) {
  Trial trial;
  Region region = RegionAt(problem, E, decay);
  const int lo = region.lo, m = region.matching, top = problem.Last();
  const double scale = problem.scale;
  if (region.hi <= region.lo || m < outer.first || m + 1 >= top || outer.last - 2 <= top) {
    return trial;
  }
  auto numerov_t = [&](int j) {
    return scale * (E - outer.U[static_cast<std::size_t>(j - outer.first)]);
  };
  // Outward from psi(lo) = 0 to m + 1.
  std::vector<double> psi(static_cast<std::size_t>(top - lo + 1), 0.0);
  double Fprevious = 0, F = 1e-20;
  double norm = 0;
  for (int i = lo + 1; i <= m + 1; ++i) {
    const double T = problem.T(i, E);
    psi[static_cast<std::size_t>(i - lo)] = F / (1 + T);
    const double Fnext = (2 - 10 * T) / (1 + T) * F - Fprevious;
    Fprevious = F;
    F = Fnext;
  }
  const double psi_m = psi[static_cast<std::size_t>(m - lo)];
  for (int i = lo; i <= m + 1; ++i) {
    double &value = psi[static_cast<std::size_t>(i - lo)];
    value /= psi_m;
    if (i <= m)
      norm += value * value;
    if (i > lo + 1 && i <= m && (value < 0) != (psi[static_cast<std::size_t>(i - 1 - lo)] < 0) &&
        value != 0)
      ++trial.nodes;
  }
  const double ratio_in = psi[static_cast<std::size_t>(m + 1 - lo)];
  // Inward from the outgoing wave k^(-1/2) exp(i S) at the last two points.
  const int last = outer.last;
  auto k_of = [&](int j) {
    return std::sqrt(std::max(E - outer.U[static_cast<std::size_t>(j - outer.first)], 0.0) /
                     problem.Bc);
  };
  const double k1 = k_of(last), k0 = k_of(last - 1);
  const double S0 = -0.5 * problem.h * (k0 + k1);
  double Gr1 = (1 + numerov_t(last)) / std::sqrt(k1), Gi1 = 0;
  double Gr0 = (1 + numerov_t(last - 1)) * std::cos(S0) / std::sqrt(k0);
  double Gi0 = (1 + numerov_t(last - 1)) * std::sin(S0) / std::sqrt(k0);
  const double casoratian = std::fabs(Gr0 * Gi1 - Gi0 * Gr1);
  double log_scale = 0;  // the solutions are exp(log_scale) times the values carried
  double outer_norm = 0; // sum of |phi|^2 over m+1..top, in the carried scale
  double phi_r_m = 0, phi_i_m = 0, phi_r_next = 0, phi_i_next = 0;
  const int stored = std::max(top, outer.third);
  std::vector<double> re(static_cast<std::size_t>(stored - m + 2), 0.0),
      im(static_cast<std::size_t>(stored - m + 2), 0.0);
  std::vector<double> scale_at(static_cast<std::size_t>(stored - m + 2), 0.0);
  for (int j = last - 1; j > m; --j) {
    // (Gr0, Gi0) at j, (Gr1, Gi1) at j + 1: step to j - 1.
    const double T = numerov_t(j);
    const double u = (2 - 10 * T) / (1 + T);
    const double Gr = u * Gr0 - Gr1, Gi = u * Gi0 - Gi1;
    Gr1 = Gr0;
    Gi1 = Gi0;
    Gr0 = Gr;
    Gi0 = Gi;
    const int at = j - 1; // where (Gr0, Gi0) now lie
    const double g = 1 + numerov_t(at);
    if (at <= stored && at >= m) {
      re[static_cast<std::size_t>(at - m)] = Gr0 / g;
      im[static_cast<std::size_t>(at - m)] = Gi0 / g;
      scale_at[static_cast<std::size_t>(at - m)] = log_scale;
    }
    if (std::fabs(Gr0) + std::fabs(Gi0) > kRescale) {
      Gr0 /= kRescale;
      Gi0 /= kRescale;
      Gr1 /= kRescale;
      Gi1 /= kRescale;
      log_scale += std::log(kRescale);
    }
  }
  phi_r_m = re[0];
  phi_i_m = im[0];
  const double size_m = phi_r_m * phi_r_m + phi_i_m * phi_i_m;
  const double log_size_m = std::log(size_m) + 2 * scale_at[0];
  phi_r_next = re[1] * std::exp(scale_at[1] - scale_at[0]);
  phi_i_next = im[1] * std::exp(scale_at[1] - scale_at[0]);
  const double ratio_out = (phi_r_next * phi_r_m + phi_i_next * phi_i_m) / size_m;
  trial.mismatch = ratio_in - ratio_out;
  // Beyond m the level is C phi with C phi(m) = 1: its real part, and |phi|^2 in the norm.
  for (int j = m + 1; j <= stored; ++j) {
    const std::size_t at = static_cast<std::size_t>(j - m);
    const double factor = std::exp(scale_at[at] - scale_at[0]);
    const double r = re[at] * factor, i = im[at] * factor;
    if (j <= top)
      psi[static_cast<std::size_t>(j - lo)] = (r * phi_r_m + i * phi_i_m) / size_m;
    outer_norm += (r * r + i * i) / size_m;
  }
  const double N = (norm + outer_norm) * problem.h;
  // Gamma = 2 Bc W |C|^2, W = casoratian / h, |C|^2 = 1 / (N |phi(m)|^2).
  trial.width =
      2 * problem.Bc * std::exp(std::log(casoratian / problem.h) - log_size_m - std::log(N));
  const double normaliser = 1 / std::sqrt(N);
  for (double &value : psi)
    value *= normaliser;
  region.hi = top;
  region.clipped_hi = false;
  trial.region = region;
  trial.psi = std::move(psi);
  return trial;
}

// The uniform semiclassical width (hbar omega / 2 pi) ln(1 + exp(-2 theta)) of a level at E whose
// third turning point lies beyond the samples: theta from the curve itself, hbar omega from the
// phase integral of the well.
double SemiclassicalWidth(const Curve &curve, const RadialProblem &problem, double E) {
  const double Bc = problem.Bc;
  auto phase = [&](double energy) {
    double sum = 0;
    for (int i = 0; i <= problem.Last(); ++i)
      sum += std::sqrt(std::max(energy - problem.U[static_cast<std::size_t>(i)], 0.0) / Bc);
    return sum * problem.h;
  };
  const double delta = 1e-4 * (problem.U.back() - E) + 1e-9 * std::fabs(E);
  const double omega = kPi * 2 * delta / (phase(E + delta) - phase(E - delta));
  double theta = 0;
  int i = problem.Last();
  while (i > 0 && problem.U[static_cast<std::size_t>(i)] > E)
    theta += std::sqrt((problem.U[static_cast<std::size_t>(i--)] - E) / Bc) * problem.h;
  for (double r = problem.R(problem.Last()), step = problem.h;; r += step) {
    const double U = UAt(curve, Bc, problem.x, r);
    if (!(U > E) || theta > 400)
      break;
    theta += std::sqrt((U - E) / Bc) * step;
    step = std::min(step * 1.01, 0.05 * r);
  }
  return omega / (2 * kPi) * std::log1p(std::exp(-2 * theta));
}

// The level v from E by secant steps on the matching condition; nullopt unless it converges
// between the asymptote and the barrier's top with v nodes inside.
std::optional<Resonance> Refine(const RadialProblem &problem, const Outer &outer, double E, int v,
                                double asymptote, double top, const SearchSettings &settings) {
  double Ea = E;
  Trial a = Evaluate(problem, outer, Ea, settings.decay);
  double Eb = Ea + std::max(10 * settings.tolerance, 1e-10 * std::fabs(Ea));
  Trial b = Evaluate(problem, outer, Eb, settings.decay);
  int passes = 2;
  double last_step = 0;
  for (; passes < kMostRefinements; ++passes) {
    if (b.mismatch == a.mismatch || !std::isfinite(b.mismatch) || !std::isfinite(a.mismatch))
      return std::nullopt;
    const double Ec = Eb - b.mismatch * (Eb - Ea) / (b.mismatch - a.mismatch);
    if (!(Ec > asymptote && Ec < top))
      return std::nullopt;
    last_step = std::fabs(Ec - Eb);
    Ea = Eb;
    a = std::move(b);
    Eb = Ec;
    b = Evaluate(problem, outer, Eb, settings.decay);
    if (last_step <= settings.tolerance || last_step <= 1e-13 * std::fabs(Eb))
      break;
  }
  if (passes >= kMostRefinements || b.nodes != v)
    return std::nullopt;
  Resonance resonance;
  resonance.level.v = v;
  resonance.level.E = Eb;
  resonance.level.Esweep = Eb;
  resonance.level.last_correction = last_step;
  resonance.level.passes = passes;
  resonance.level.region = b.region;
  resonance.level.psi = std::move(b.psi);
  resonance.width = b.width;
  return resonance;
}

} // namespace

Barrier FindBarrier(const Curve &curve, double Bc, double x, double asymptote) {
  Barrier barrier;
  if (curve.IsSeries() || !(x > 0) || !curve.HasWell())
    return barrier;
  const double limit = std::min(curve.ROuterLimit(), curve.RWell() + kFurthestBarrier);
  const double start = curve.RWell();
  const auto steps = static_cast<long>(std::max(0.0, (limit - start) / kBarrierStep));
  double previous = UAt(curve, Bc, x, start);
  bool rising = false;
  for (long k = 1; k <= steps; ++k) {
    const double r = start + static_cast<double>(k) * kBarrierStep;
    const double here = UAt(curve, Bc, x, r);
    if (here > previous) {
      rising = true;
    } else if (rising && here < previous) {
      // A maximum within the last two steps.
      rising = false;
      const double peak = Peak(curve, Bc, x, r - 2 * kBarrierStep, r);
      const double top = UAt(curve, Bc, x, peak);
      if (top > asymptote) {
        barrier.found = true;
        barrier.r = peak;
        barrier.top = top;
        return barrier;
      }
    }
    previous = here;
  }
  return barrier;
}

namespace {

// The problem of J(J+1) = x on r_min + i h up to the barrier's top.
RadialProblem ProblemToTop(const Curve &curve, double Bc, double x, double r_min, double h,
                           const Barrier &barrier) {
  const int intervals = static_cast<int>(std::floor((barrier.r - r_min) / h));
  return MakeProblem(curve.Sample(r_min, h, intervals), r_min, h, Bc, x);
}

bool Searchable(const Barrier &barrier, double r_min, double h) {
  return barrier.found && barrier.r - r_min > (kFewestIntervals + 4) * h &&
         barrier.r - r_min < kMostGridIntervals * h;
}

} // namespace

int CountBelowBarrier(const Curve &curve, double Bc, double x, double r_min, double h,
                      const Barrier &barrier, double decay) {
  if (!Searchable(barrier, r_min, h))
    return 0;
  return LevelsBelow(ProblemToTop(curve, Bc, x, r_min, h, barrier), barrier.top, decay);
}

QuasiboundLadder FindQuasibound(const Curve &curve, double Bc, double x, double r_min, double h,
                                double asymptote, int bound,
                                const std::optional<std::vector<int>> &wanted,
                                const SearchSettings &settings) {
  QuasiboundLadder ladder;
  ladder.barrier = FindBarrier(curve, Bc, x, asymptote);
  ladder.below_top = bound;
  if (!Searchable(ladder.barrier, r_min, h))
    return ladder;
  ladder.problem = ProblemToTop(curve, Bc, x, r_min, h, ladder.barrier);
  const RadialProblem &problem = ladder.problem;
  ladder.below_top = std::max(bound, LevelsBelow(problem, ladder.barrier.top, settings.decay));
  std::vector<int> targets;
  if (wanted) {
    const std::set<int> above(wanted->begin(), wanted->end());
    for (int v : above)
      if (v >= bound)
        targets.push_back(v);
  } else {
    for (int v = bound; v < ladder.below_top; ++v)
      targets.push_back(v);
  }
  // Positions with psi = 0 at the barrier's top: the labels, and the start of each refinement.
  const Ladder start =
      targets.empty() ? Ladder{} : FindLevels(problem, ladder.barrier.top, targets, settings);
  ladder.sweeps += start.sweeps;
  for (const Unfound &unfound : start.missing)
    ladder.missing.push_back(unfound);
  for (const FoundLevel &level : start.levels) {
    Resonance resonance;
    const Outer outer = OuterSamples(curve, problem, level.E);
    if (!outer.reached) {
      // So far under the barrier that its outer side lies beyond reach: the zero at the top
      // moves it by far less than its width, which only the semiclassical formula can give.
      resonance.level = level;
      resonance.width = SemiclassicalWidth(curve, problem, level.E);
      ladder.resonances.push_back(std::move(resonance));
      continue;
    }
    std::optional<Resonance> refined =
        Refine(problem, outer, level.E, level.v, asymptote, ladder.barrier.top, settings);
    if (!refined) {
      ladder.missing.push_back(
          {level.v, "quasibound: the outgoing-wave condition did not converge within " +
                        std::to_string(kMostRefinements) + " steps"});
      continue;
    }
    refined->level.passes += level.passes;
    ladder.sweeps += refined->level.passes;
    ladder.resonances.push_back(std::move(*refined));
  }
  // The zero at the barrier's top lifts a broad level close under it above the top: one more
  // level is sought there by the outgoing-wave condition alone.
  const int next = ladder.below_top;
  const bool asked = !wanted || std::find(wanted->begin(), wanted->end(), next) != wanted->end();
  if (asked) {
    const double from =
        std::max(ladder.resonances.empty() ? asymptote : ladder.resonances.back().level.E,
                 problem.prefix_min.back());
    const double E = ladder.barrier.top - 0.25 * (ladder.barrier.top - from);
    const Outer outer = OuterSamples(curve, problem, E);
    std::optional<Resonance> refined;
    if (outer.reached)
      refined = Refine(problem, outer, E, next, asymptote, ladder.barrier.top, settings);
    if (refined) {
      ladder.sweeps += refined->level.passes;
      ladder.resonances.push_back(std::move(*refined));
      ++ladder.below_top;
      ladder.missing.erase(std::remove_if(ladder.missing.begin(), ladder.missing.end(),
                                          [&](const Unfound &u) { return u.v == next; }),
                           ladder.missing.end());
    }
  }
  for (Resonance &resonance : ladder.resonances)
    resonance.near_top = ladder.barrier.top - resonance.level.E < resonance.width;
  return ladder;
}

std::string AboveBoundReason(int v, int own, const Barrier &barrier, int below_top, bool sought) {
  const std::string where = "the top of the centrifugal barrier, " + Text(barrier.top) +
                            " cm-1 at " + Text(barrier.r) + " angstrom";
  if (v >= below_top && below_top <= own)
    return "above " + where + ": the potential has " + std::to_string(own) +
           " bound levels at this J" +
           (own > 0 ? " (v = 0.." + std::to_string(own - 1) + ")" : std::string()) +
           " and none behind the barrier";
  if (v >= below_top)
    return "above " + where + ": the potential has " + std::to_string(below_top) +
           " levels below it at this J (v = 0.." + std::to_string(below_top - 1) +
           "): " + std::to_string(own) + " bound levels and " + std::to_string(below_top - own) +
           " quasibound";
  if (!sought)
    return "bound levels only: ask for quasibound = true (level v = " + std::to_string(v) +
           " lies above the asymptote, below " + where + ")";
  return "quasibound: not found below " + where;
}

} // namespace rovib::levels
