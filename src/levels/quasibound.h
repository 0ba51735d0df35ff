// Quasibound (shape-resonance) levels behind the centrifugal barrier of one J: their positions by
// an outgoing-wave boundary beyond the barrier, their widths from the outgoing flux.
#pragma once

#include "levels/level_search.h"
#include "levels/numerov.h"
#include "levels/potential_forms.h"

#include <optional>
#include <string>
#include <vector>

namespace rovib::levels {

// The top of U(r) = V(r) + x Bc / r^2 beyond the well, where it rises above the asymptote.
struct Barrier {
  bool found = false;
  double r = 0;   // angstrom
  double top = 0; // cm-1
};

// The first maximum of U beyond the well's bottom that lies above `asymptote` (none for a series,
// whose own barriers bound its levels).
Barrier FindBarrier(const Curve &curve, double Bc, double x, double asymptote);

// A quasibound level: where it lies and how wide it is.
struct Resonance {
  FoundLevel level;      // on the ladder's problem, which ends at the barrier's top
  double width = 0;      // cm-1, full width at half maximum
  bool near_top = false; // within its width of the barrier's top
};

struct QuasiboundLadder {
  Barrier barrier;
  RadialProblem problem;             // r_min + i h up to the barrier's top
  std::vector<Resonance> resonances; // in increasing v
  std::vector<Unfound> missing;
  int below_top = 0; // levels of this J below the barrier's top, bound ones included
  int sweeps = 0;
};

// The number of levels below the barrier's top at J(J+1) = x on the grid r_min + i h (the
// bound count when there is no barrier): what a missing level's message needs.
int CountBelowBarrier(const Curve &curve, double Bc, double x, double r_min, double h,
                      const Barrier &barrier, double decay);

// The quasibound levels `wanted` (nullopt: every level between the `bound` ones and the barrier's
// top) at J(J+1) = x, on the step h from r_min, above the `bound` levels below `asymptote`.
QuasiboundLadder FindQuasibound(const Curve &curve, double Bc, double x, double r_min, double h,
                                double asymptote, int bound,
                                const std::optional<std::vector<int>> &wanted,
                                const SearchSettings &settings);

// Why level v, above the `own` levels bound at this J, is missing, where `barrier` is found:
// above its top (fewer than `below_top` levels lie below it), or, when quasibound levels were not
// `sought`, a quasibound level that the request left out.
std::string AboveBoundReason(int v, int own, const Barrier &barrier, int below_top, bool sought);

} // namespace rovib::levels
