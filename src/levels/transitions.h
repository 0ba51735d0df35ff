// Line lists: every allowed transition between computed levels of one state or of two, with the
// matrix element of M(r) between each level's own wave functions, the Honl-London factor, the
// Einstein A, the intensity at T and the lifetimes of the upper levels.
#pragma once

#include "levels/dipole.h"
#include "levels/honl_london.h"
#include "levels/levels.h"
#include "levels/partition.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace rovib::levels {

// (64 pi^4 / 3h) with h in erg s and the moment in debye (1e-18 esu cm): A in s-1 is this times
// nu^3 (cm-1) |M|^2 (debye) S / (degeneracy (2J' + 1)).
inline constexpr double kPlanckConstantCgs = 6.62607015e-27; // erg s, exact
inline constexpr double kSpeedOfLightCgs = 2.99792458e10;    // cm/s, exact
inline constexpr double kPi = 3.14159265358979323846;
inline constexpr double kEinsteinFactor =
    64 * kPi * kPi * kPi * kPi * 1e-36 / (3 * kPlanckConstantCgs); // 3.1361891e-7

// The scale of the term values: the potential's own (plus Te for an upper state), or above the
// lowest level of the lower state.
enum class EnergyOrigin { Potential, Lowest };

// What a state adds to its levels: Lambda (= Omega for singlets), its offset Te (cm-1, added to
// the levels of an upper state) and the nuclear-spin weights.
struct StateInfo {
  int Lambda = 0;
  double Te = 0;
  NuclearSpinWeights weights;
};

// Which lines to keep (every line still counts in the lifetimes) and the temperature.
struct TransitionRequest {
  std::optional<double> min_J, max_J; // of both levels of a line
  std::optional<int> v_min, v_max;    // of both levels of a line
  std::optional<int> dv_max;          // |v' - v''|
  double min_A = 0;                   // s-1
  double min_intensity = 0;           // cm/molecule
  double T = 296;                     // K
  bool P = true, Q = true, R = true;  // the branches kept
  double abundance = 1;               // the isotopologue's share, in the intensities
  EnergyOrigin origin = EnergyOrigin::Potential;
  int jobs = 1;
};

// One line: the indices of its levels in the upper and the lower table.
struct Line {
  std::size_t upper = 0, lower = 0;
  Branch branch = Branch::P;
  double wavenumber = 0; // cm-1
  double moment = 0;     // |<upper|M|lower>|, debye
  double honl_london = 0;
  double A = 0;         // s-1
  double intensity = 0; // cm/molecule at T
};

// A line list and what its notes need.
struct LineList {
  std::vector<Line> lines;        // kept lines, by upper level then lower level
  std::vector<double> upper_term; // cm-1: each level of the upper table on the term scale
  std::vector<double> lower_term; // cm-1: each level of the lower table
  std::vector<double> lifetime;   // s: each level of the upper table; inf without a lower one
  double lowest_E = 0;            // the lowest level of the lower table, its potential's scale
  double T = 0;                   // K, of the intensities
  PartitionSum partition;         // of the lower state at T
  std::size_t computed = 0;       // lines computed (all in the lifetimes)
  std::vector<std::string> notes;
};

// The lines of one state: between the levels of `table`, upward in energy, dJ = +-1 and (where
// Lambda != 0) 0, with M the permanent dipole. The levels must hold their wave functions; throws
// LevelError.
LineList ComputeLineList(const LevelTable &table, const StateInfo &state,
                         const DipoleFunction &dipole, const TransitionRequest &request);

// The lines of a band from every level of `upper` (levels E + upper_state.Te) to every level of
// `lower`, with M the transition moment; throws LevelError.
LineList ComputeBand(const LevelTable &lower, const StateInfo &lower_state, const LevelTable &upper,
                     const StateInfo &upper_state, const DipoleFunction &dipole,
                     const TransitionRequest &request);

// |<a|M|b>| in debye, as the line lists compute it (a and b holding their wave functions).
double TransitionMoment(const Level &a, const GridSpec &grid_a, const Level &b,
                        const GridSpec &grid_b, const DipoleFunction &dipole);

} // namespace rovib::levels
