// The curve of a form given by one isotopologue's constants, as a form that needs no mass: the
// Born-Oppenheimer curve every isotopologue shares.
#pragma once

#include "levels/levels.h"

namespace rovib::levels {

// Whether the curve of `form` depends on the molecule's reduced mass (a Morse curve of we and
// wexe, an RKR curve), as constants of one isotopologue make it.
bool DependsOnMass(const PotentialForm &form);

// The curve of `form` for the reduced mass `reduced_mass` (u) as a form of its own that needs no
// mass: a Morse curve of we and wexe as De and beta, an RKR curve as its points; any other form
// as it is. Throws LevelError as Curve does.
PotentialForm MassIndependent(const PotentialForm &form, double reduced_mass);

} // namespace rovib::levels
