// Overlaps of two levels, <a|f(r)|b>, each possibly of another potential and another grid, and
// the Franck-Condon factors of two lists of levels.
#pragma once

#include "levels/levels.h"

#include <cstddef>
#include <functional>
#include <vector>

namespace rovib::levels {

// The radii (angstrom) on which <a|f|b> is summed: the points of the finer of the two levels'
// grids over the range both grids cover; throws LevelError if a level has no wave function.
std::vector<double> OverlapPoints(const Level &a, const Level &b);

// <a|b>: the sum of psi_a psi_b h over OverlapPoints(a, b). Where the two grids differ, the
// level of the coarser grid is interpolated onto the finer by the local polynomial through ten
// neighbouring points, whose error is at most about 2.4e-4 (k h)^10 of the amplitude for a local
// wavelength 2 pi / k and the coarser step h: 2e-9 at 20 points per wavelength, 2e-12 at 40.
double Overlap(const Level &a, const Level &b);

// <a|f|b> with f given at each of OverlapPoints(a, b).
double Overlap(const Level &a, const Level &b, const std::vector<double> &f_at_points);

// <a|f|b> for a function f of r in angstrom.
double Overlap(const Level &a, const Level &b, const std::function<double(double)> &f);

// The overlaps of every pair of a lower and an upper level.
struct FranckCondonTable {
  std::size_t rows = 0;        // lower levels
  std::size_t columns = 0;     // upper levels
  std::vector<double> overlap; // <lower i|upper j> at i * columns + j

  // The Franck-Condon factor |<lower i|upper j>|^2.
  double Factor(std::size_t i, std::size_t j) const {
    const double value = overlap[i * columns + j];
    return value * value;
  }
};

// The overlap of each level of `lower` with each level of `upper`.
FranckCondonTable FranckCondon(const std::vector<Level> &lower, const std::vector<Level> &upper);

} // namespace rovib::levels
