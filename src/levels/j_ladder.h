// A ladder of J continued from an earlier J: each level's energy estimated from the earlier
// level's E, Bv, Dv and Hv, which are the Taylor coefficients of E in x = J(J+1).
#pragma once

#include "levels/levels.h"

#include <cstddef>
#include <map>
#include <vector>

namespace rovib::levels {

// The J asked for are searched in batches of at most this many, and the J at index i is
// continued from the one at i - kLadderStride: always in an earlier batch, so that every J's
// estimates, and so its levels, are the same for every number of threads.
inline constexpr std::size_t kLadderStride = 8;

// What a later J needs of one level.
struct LadderPoint {
  int v = 0;
  double E = 0, Bv = 0, Dv = 0, Hv = 0;
};

std::vector<LadderPoint> LadderPoints(const std::vector<Level> &levels);

// The estimates E + Bv s - Dv s^2 + Hv s^3 + L s^4, s = x - x_earlier, of the levels of `earlier`
// at J(J+1) = x, by v, with L = dHv/dx / 4 from the Hv of `before` (the levels of a J before
// the earlier one, at x_before; none: L = 0). A level whose series does not fall fast there (its
// quadratic and cubic terms not small against its linear one) gets none.
std::map<int, double> LadderEstimates(const std::vector<LadderPoint> &earlier, double x_earlier,
                                      const std::vector<LadderPoint> &before, double x_before,
                                      double x);

} // namespace rovib::levels
