// The partition function Q(T) = sum g (2J + 1) exp(-c2 E / T) over computed levels, with
// nuclear-spin weights by the parity of J, and how far the sum has converged.
#pragma once

#include "levels/levels.h"

#include <cstddef>
#include <string>
#include <vector>

namespace rovib::levels {

// The second radiation constant hc/k (CODATA 2018), cm K.
inline constexpr double kSecondRadiationConstant = 1.438776877;

// The nuclear-spin weight of the levels of even and of odd J (H2: 1 and 3); 1 and 1 when the
// nuclei are not alike.
struct NuclearSpinWeights {
  double even = 1;
  double odd = 1;
};

// The weight of a level: g_ns(J) (2 - delta(0, Lambda)) (2J + 1).
double LevelWeight(double J, int Lambda, const NuclearSpinWeights &weights);

// Q(T) over a set of levels, and the shares of it of the two edges of the set.
struct PartitionSum {
  double Q = 0;
  std::size_t levels = 0;     // the levels the sum holds
  double share_of_last_J = 0; // of Q, from the levels of the highest J
  double share_of_last_v = 0; // of Q, from the highest v of each J
  bool converged = false;     // both shares below kConvergedShare
};

// The share of Q below which an edge of the sum is taken as converged.
inline constexpr double kConvergedShare = 1e-6;

// The lowest E of `levels` (cm-1), 0 for none: the origin of Q(T) and of the term values.
double LowestEnergy(const std::vector<Level> &levels);

// Q(T) (T in K, above 0) of `levels` with energies E - LowestEnergy(levels) (cm-1); throws
// LevelError for a T that is not a positive finite number.
PartitionSum PartitionFunction(const std::vector<Level> &levels, double T, int Lambda,
                               const NuclearSpinWeights &weights);

// One line for the notes: T, Q, the number of levels and whether the sum has converged.
std::string PartitionNote(const PartitionSum &sum, double T);

} // namespace rovib::levels
