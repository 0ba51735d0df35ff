// The levels of one J without an energy estimate: node counts bracket each v, Cooley's
// correction converges it, and the converged wave function's nodes confirm it.
#pragma once

#include "levels/numerov.h"

#include <atomic>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace rovib::levels {

struct FoundLevel;

struct SearchSettings {
  double tolerance = 1e-8; // cm-1, on the last correction
  double decay = 22;       // WKB decay of each tail, in units of the action integral
  int max_passes = 60;     // matched sweeps per level before giving up
  const std::atomic<bool> *cancel = nullptr; // checked before each sweep (throws Cancelled)
  bool wavefunctions = true; // keep each level's psi (false: psi is left empty, E alone wanted)
  // Where set (and the curve has one well on the grid), called with each level as it converges,
  // before the next is sought: what it leaves of the level's psi becomes the search's buffer
  // again, so that a level used and dropped at once costs no memory of its own.
  std::function<void(FoundLevel &)> converged;
};

// A converged level on the problem's grid.
struct FoundLevel {
  int v = 0;
  double E = 0;               // cm-1, the energy of the sweep plus its last correction
  double Esweep = 0;          // cm-1, the energy psi belongs to
  double last_correction = 0; // cm-1, its size: above the tolerance only at the rounding floor
  int passes = 0;             // matched sweeps
  bool degenerate = false;    // one of levels no node count tells apart (the same E for each)
  Region region;
  std::vector<double> psi; // on region.lo..hi, sum psi^2 h = 1
};

struct Unfound {
  int v = 0;
  std::string reason;
};

struct Ladder {
  std::vector<FoundLevel> levels; // in increasing v
  std::vector<Unfound> missing;
  int bound = 0; // levels below the asymptote on this grid
  int sweeps = 0;
};

// Finds the levels `wanted` (nullopt: all below `asymptote`) of `problem`, each from its energy in
// `estimates` where that has one.
Ladder FindLevels(const RadialProblem &problem, double asymptote,
                  const std::optional<std::vector<int>> &wanted, const SearchSettings &settings,
                  const std::map<int, double> *estimates = nullptr);

// The highest level below `asymptote` of `problem` (none when none lies below it), found on one
// node count of the asymptote.
Ladder FindHighestLevel(const RadialProblem &problem, double asymptote,
                        const SearchSettings &settings);

} // namespace rovib::levels
