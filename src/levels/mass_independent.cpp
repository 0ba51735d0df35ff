// A form given by one isotopologue's constants as the curve they make.
#include "levels/mass_independent.h"

#include "levels/potential_forms.h"

#include <variant>

namespace rovib::levels {

bool DependsOnMass(const PotentialForm &form) {
  if (const auto *morse = std::get_if<Morse>(&form))
    return morse->we.has_value();
  return std::holds_alternative<Rkr>(form);
}

PotentialForm MassIndependent(const PotentialForm &form, double reduced_mass) {
  if (!DependsOnMass(form))
    return form;
  // The form's own checks and messages, and the curve its models build for the reduced mass.
  const Curve curve(form, reduced_mass);
  if (std::holds_alternative<Morse>(form))
    return std::get<MorseModel>(curve.Model()).MassFree();
  return std::get<RkrModel>(curve.Model()).TurningPoints();
}

} // namespace rovib::levels
