// A form given by one isotopologue's constants as the curve they make.
#include "levels/mass_independent.h"

#include "levels/potential_forms.h"
#include "levels/rkr.h"

#include <cmath>

namespace rovib::levels {

bool DependsOnMass(const PotentialForm &form) {
  if (const auto *morse = std::get_if<Morse>(&form))
    return morse->we.has_value();
  return std::holds_alternative<Rkr>(form);
}

PotentialForm MassIndependent(const PotentialForm &form, double reduced_mass) {
  if (!DependsOnMass(form))
    return form;
  const Curve checked(form, reduced_mass); // the form's own checks and messages
  if (const auto *morse = std::get_if<Morse>(&form)) {
    const double Bc = kRotationalFactor / reduced_mass;
    return Morse{*morse->we * *morse->we / (4 * *morse->wexe), morse->re,
                 std::sqrt(*morse->wexe / Bc)};
  }
  const Rkr &rkr = std::get<Rkr>(form);
  return RkrCurve({rkr.G, rkr.B}, reduced_mass, rkr.v_max, rkr.asymptote, rkr.points_per_level);
}

} // namespace rovib::levels
