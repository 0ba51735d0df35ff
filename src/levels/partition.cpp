// Q(T) as a plain sum in the order of the levels, with the shares of the highest J and of the
// highest v of each J as the test of convergence.
#include "levels/partition.h"

#include "levels/honl_london.h"
#include "levels/note_text.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace rovib::levels {

// A J of 3 leaves 1 after fmod and takes the odd weight. Half-integer J leaves 0.5 or 1.5, both
// outside the open interval, and takes the even weight. For J = 1, Lambda = 0 and an odd weight of
// 3 the result is 3 * 1 * 3 = 9.
double LevelWeight(double J, int Lambda, const NuclearSpinWeights &weights) {
  const double parity = std::fmod(J, 2.0);
  const double g_ns = parity > 0.5 && parity < 1.5 ? weights.odd : weights.even;
  return g_ns * LambdaDegeneracy(Lambda) * (2 * J + 1);
}

double LowestEnergy(const std::vector<Level> &levels) {
  double lowest = levels.empty() ? 0.0 : levels.front().E;
  for (const Level &level : levels)
    lowest = std::min(lowest, level.E);
  return lowest;
}

PartitionSum PartitionFunction(const std::vector<Level> &levels, double T, int Lambda,
                               const NuclearSpinWeights &weights) {
  if (!(std::isfinite(T) && T > 0))
    throw LevelError("T must be a positive finite number of K, got " + Text(T));
  PartitionSum sum;
  sum.levels = levels.size();
  // With no levels Q stays 0 and converged stays false, so PartitionNote reports such a sum as not
  // converged.
  if (levels.empty())
    return sum;
  const double lowest_E = LowestEnergy(levels);
  double highest_J = levels.front().J;
  std::map<double, int> highest_v; // of each J
  // The edges of the set must be known before any term is added, because the levels may come in
  // any order; hence two passes.
  for (const Level &level : levels) {
    highest_J = std::max(highest_J, level.J);
    auto [at, fresh] = highest_v.emplace(level.J, level.v);
    if (!fresh)
      at->second = std::max(at->second, level.v);
  }
  double last_J = 0, last_v = 0;
  for (const Level &level : levels) {
    const double term = LevelWeight(level.J, Lambda, weights) *
                        std::exp(-kSecondRadiationConstant * (level.E - lowest_E) / T);
    sum.Q += term;
    // Exact comparison works here, since highest_J and the entries of highest_v are copies of
    // values from these same levels. One term may count towards both shares.
    if (level.J == highest_J)
      last_J += term;
    if (level.v == highest_v[level.J])
      last_v += term;
  }
  sum.share_of_last_J = sum.Q > 0 ? last_J / sum.Q : 0;
  sum.share_of_last_v = sum.Q > 0 ? last_v / sum.Q : 0;
  // A set with a single J has a share of 1 from its highest J, so it cannot pass, however many v
  // it holds.
  sum.converged = sum.share_of_last_J < kConvergedShare && sum.share_of_last_v < kConvergedShare;
  return sum;
}

std::string PartitionNote(const PartitionSum &sum, double T) {
  std::string note = "partition function: Q(" + Text(T) + " K) = " + Text(sum.Q, 17) +
                     ", the sum of g_ns (2 - delta(0, Lambda)) (2J + 1) exp(-c2 E/T) over " +
                     std::to_string(sum.levels) +
                     " levels, E above the lowest, c2 = " + Text(kSecondRadiationConstant, 10) +
                     " cm K; ";
  if (sum.converged)
    return note + "converged (the highest J adds " + Text(sum.share_of_last_J, 3) +
           " of it, the highest v of each J " + Text(sum.share_of_last_v, 3) + ")";
  return note + "warning: not converged (the highest J adds " + Text(sum.share_of_last_J, 3) +
         " of it, the highest v of each J " + Text(sum.share_of_last_v, 3) + ", more than " +
         Text(kConvergedShare) + "): ask for more J or v";
}

} // namespace rovib::levels
