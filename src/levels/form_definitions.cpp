// The keys and checks of each potential form.
#include "levels/form_definitions.h"

#include <cmath>
#include <cstddef>
#include <iterator>
#include <string>
#include <type_traits>

namespace rovib::levels {
namespace {

bool IsPositive(double value) {
  return std::isfinite(value) && value > 0;
}

double LengthFactor(LengthUnit unit) {
  return unit == LengthUnit::Bohr ? kBohrInAngstrom : 1.0;
}

template <typename Form, typename Unit, Unit Form::*Member>
ChoiceField<Form> UnitChoice(const std::string_view *names, std::size_t count) {
  return {names, count, [](const Form &form) { return static_cast<int>(form.*Member); },
          [](Form &form, int index) { form.*Member = static_cast<Unit>(index); }};
}

} // namespace

const std::vector<Key<Morse>> &FormTraits<Morse>::Keys() {
  static const std::vector<Key<Morse>> keys = {
      {"De", "the well depth (cm-1)", &Morse::De, KeyNeed::Required, KeyCheck::Positive},
      {"re", "the equilibrium distance (angstrom)", &Morse::re, KeyNeed::Required,
       KeyCheck::Positive},
      {"beta", "the range parameter (1/angstrom)", &Morse::beta, KeyNeed::Required,
       KeyCheck::Positive},
  };
  return keys;
}

void FormTraits<Morse>::Check(const Morse &morse) {
  if (!IsPositive(morse.De) || !IsPositive(morse.re) || !IsPositive(morse.beta))
    throw LevelError("morse potential: De, re and beta must be positive and finite");
}

const std::vector<Key<Series>> &FormTraits<Series>::Keys() {
  static const std::vector<Key<Series>> keys = {
      {"re_bohr", "the expansion centre (bohr)", &Series::re_bohr, KeyNeed::Required,
       KeyCheck::Positive},
      {"coefficients", "the coefficients [C2, C3, ...] (hartree/bohr^(k-1))",
       &Series::coefficients},
  };
  return keys;
}

void FormTraits<Series>::Check(const Series &series) {
  if (!IsPositive(series.re_bohr))
    throw LevelError("series potential: re_bohr must be positive and finite");
  if (series.coefficients.empty())
    throw LevelError("series potential: no coefficients");
  for (double c : series.coefficients)
    if (!std::isfinite(c))
      throw LevelError("series potential: a coefficient is not a finite number");
}

const std::vector<Key<Points>> &FormTraits<Points>::Keys() {
  static const std::vector<Key<Points>> keys = {
      {"file", "the file of the points (r V)", PointsFileField{}, KeyNeed::Required,
       KeyCheck::Finite, 0, KeyPlace::InputOnly},
      {"r", "the radii", &Points::r, KeyNeed::Required, KeyCheck::Finite, 0, KeyPlace::ModuleOnly},
      {"V", "the energies", &Points::V, KeyNeed::Required, KeyCheck::Finite, 0,
       KeyPlace::ModuleOnly},
      {"r_unit", "the unit of r, \"angstrom\" or \"bohr\"",
       UnitChoice<Points, LengthUnit, &Points::r_unit>(std::data(kLengthUnitNames),
                                                       std::size(kLengthUnitNames)),
       KeyNeed::RequiredInInput},
      {"energy_unit", "the unit of V, \"cm-1\", \"hartree\" or \"eV\"",
       UnitChoice<Points, EnergyUnit, &Points::energy_unit>(std::data(kEnergyUnitNames),
                                                            std::size(kEnergyUnitNames)),
       KeyNeed::RequiredInInput},
      {"asymptote", "the asymptote (energy_unit)", &Points::asymptote, KeyNeed::Optional},
  };
  return keys;
}

void FormTraits<Points>::Check(const Points &points) {
  if (points.r.size() != points.V.size())
    throw LevelError("points potential: " + std::to_string(points.r.size()) + " r values but " +
                     std::to_string(points.V.size()) + " energies");
  if (points.r.size() < 4)
    throw LevelError("points potential: at least 4 points are needed, got " +
                     std::to_string(points.r.size()));
  const double length = LengthFactor(points.r_unit); // r must increase in angstrom as well
  for (std::size_t i = 0; i < points.r.size(); ++i) {
    if (!std::isfinite(points.r[i]) || !std::isfinite(points.V[i]))
      throw LevelError("points potential: point " + std::to_string(i + 1) +
                       " is not a pair of finite numbers");
    if (points.r[i] <= 0)
      throw LevelError("points potential: r must be positive (point " + std::to_string(i + 1) +
                       ")");
    if (i > 0 && !(points.r[i] * length > points.r[i - 1] * length))
      throw LevelError("points potential: r must increase strictly (point " +
                       std::to_string(i + 1) + ")");
  }
  if (points.asymptote && !std::isfinite(*points.asymptote))
    throw LevelError("points potential: the asymptote is not a finite number");
}

void CheckPotential(const PotentialForm &potential) {
  std::visit([](const auto &form) { FormTraits<std::decay_t<decltype(form)>>::Check(form); },
             potential);
}

std::string_view FormName(const PotentialForm &potential) {
  return std::visit(
      [](const auto &form) { return FormTraits<std::decay_t<decltype(form)>>::kName; }, potential);
}

std::vector<std::string_view> FormNames() {
  std::vector<std::string_view> names;
  ForEachForm([&](auto tag) { names.push_back(FormTraits<typename decltype(tag)::Type>::kName); });
  return names;
}

} // namespace rovib::levels
