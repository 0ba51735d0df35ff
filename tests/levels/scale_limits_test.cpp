// Scales double precision cannot resolve are refused before the curve is built: such curves
// once sent the grid's walks and the level search round for ever.
#include "levels/levels.h"
#include "levels/reference_levels.h"
#include "levels/refusal.h"
#include "levels/scale_limits.h"

#include <gtest/gtest.h>
#include <vector>

namespace rovib::levels::testing {
namespace {

// Builds potentials with a single value out of scale and expects a refusal that names this value
// in the unit it was given in, although the limits are in cm-1 and angstrom. The refusals go
// through ComputeLevels, as a user's request would, while values exactly at the limits go to
// CheckPotential alone, so no levels are computed for them.
Points Table(LengthUnit r_unit, EnergyUnit energy_unit, double last_r, double last_V) {
  Points points;
  // The first three points form a small well with its minimum at r = 2, which leaves the fourth as
  // the one that can break a limit.
  points.r = {1.0, 2.0, 3.0, last_r};
  points.V = {5.0, 0.0, 3.0, last_V};
  points.r_unit = r_unit;
  points.energy_unit = energy_unit;
  return points;
}

TEST(LevelsScaleLimits, LengthsAndEnergiesBeyondDoublePrecisionAreRefusedNamingTheValue) {
  struct Case {
    const char *what;
    PotentialForm potential;
    const char *message;
  };
  // All four points are within the limits, so only the asymptote can cause the refusal; its sign
  // shows that the magnitude is what counts.
  Points asymptote = Table(LengthUnit::Angstrom, EnergyUnit::Wavenumber, 4.0, 4.0);
  asymptote.asymptote = -2e20;
  // The limits apply after conversion: 2e6 bohr is about 1.06e6 angstrom, just beyond 1e6, and
  // 1e16 hartree is about 2.2e21 cm-1, though the bare number is below 1e20.
  const Case cases[] = {
      {"De of 1e24", Morse{1e24, kCOMorseRe, kCOMorseBeta},
       "morse potential: De = 1e+24 cm-1 is beyond the 1e+20 cm-1"},
      {"re of 1e14", Morse{kCOMorseDe, 1e14, kCOMorseBeta},
       "morse potential: re = 1e+14 angstrom is beyond the 1000000 angstrom"},
      {"a coefficient of 1e308", Series{2.132, {0.0, 0.5, 1e308}},
       "series potential: coefficient C4 = 1e+308 hartree/bohr^3 is beyond the 1e+20 cm-1"},
      {"a negative coefficient of 1e16", Series{2.132, {-1e16}},
       "series potential: coefficient C2 = -1e+16 hartree/bohr is beyond"},
      {"re_bohr of 1e20", Series{1e20, {0.0, 0.5}},
       "series potential: re_bohr = 1e+20 bohr is beyond the 1000000 angstrom"},
      {"a table reaching 2e6 bohr", Table(LengthUnit::Bohr, EnergyUnit::Wavenumber, 2e6, 4.0),
       "points potential: point 4: r = 2000000 bohr is beyond the 1000000 angstrom"},
      {"a table value of 1e16 hartree", Table(LengthUnit::Angstrom, EnergyUnit::Hartree, 4.0, 1e16),
       "points potential: point 4: V = 1e+16 hartree is beyond the 1e+20 cm-1"},
      {"a table's asymptote of -2e20 cm-1", asymptote,
       "points potential: the asymptote = -2e+20 cm-1 is beyond"},
  };
  for (const Case &c : cases)
    ExpectRefusal(c.what, c.potential, kCOMass, LevelRequest{}, c.message);
  // The limits themselves are taken.
  EXPECT_NO_THROW(CheckPotential(Morse{kLargestEnergy, kLargestLength, 1.0}));
  // The last point sits on both limits at once, with the energy at its negative end.
  EXPECT_NO_THROW(
      CheckPotential(Table(LengthUnit::Angstrom, EnergyUnit::Wavenumber, kLargestLength, -1e20)));
}

} // namespace
} // namespace rovib::levels::testing
