// The scales of a potential that double precision resolves: lengths and energies beyond them
// are refused before the curve is built, where the grid's walks and sweeps could not tell
// neighbouring points or energies apart.
#pragma once

#include "levels/levels.h"

namespace rovib::levels {

// The largest length a potential may give (re, re_bohr, a table's r), angstrom: the walks that
// place the well and the grid's ends step by 1e-5 to 1e-3 angstrom, which double precision
// resolves only up to about 1e10 angstrom (the limit keeps a margin of 1e4).
inline constexpr double kLargestLength = 1e6;
// The largest energy a potential may give (De, a table's |V| and asymptote, a series
// coefficient in cm-1/bohr^(k-1)), cm-1: the grid step a level needs shrinks as 1/sqrt(De), and
// beyond this it nears the rounding of r itself.
inline constexpr double kLargestEnergy = 1e20;

// Throws LevelError naming the value and the limit when `potential` (already checked to be
// finite and positive where it must be) reaches beyond the limits above.
void CheckScaleLimits(const PotentialForm &potential);

} // namespace rovib::levels
