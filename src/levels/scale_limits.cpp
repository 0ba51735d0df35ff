// The scales of a potential that double precision resolves.
#include "levels/scale_limits.h"

#include "levels/note_text.h"

#include <cmath>
#include <cstddef>
#include <string>
#include <variant>

namespace rovib::levels {
namespace {

// Whether `value` (`factor` times the unit of the limit) lies beyond `limit`.
bool Beyond(double value, double factor, double limit) {
  return std::fabs(value * factor) > limit;
}

// Refuses `value` (in `unit`, `factor` times the unit of the limit) beyond `limit`.
void CheckScale(const std::string &what, double value, double factor, const std::string &unit,
                double limit, const char *limit_unit) {
  if (Beyond(value, factor, limit))
    throw LevelError(what + " = " + Text(value) + " " + unit + " is beyond the " + Text(limit) +
                     " " + limit_unit + " the level search resolves in double precision");
}

void CheckLength(const std::string &what, double value, double factor, const std::string &unit) {
  CheckScale(what, value, factor, unit, kLargestLength, "angstrom");
}

void CheckEnergy(const std::string &what, double value, double factor, const std::string &unit) {
  CheckScale(what, value, factor, unit, kLargestEnergy, "cm-1");
}

void CheckScalesOf(const Morse &morse) {
  CheckEnergy("morse potential: De", morse.De, 1.0, "cm-1");
  CheckLength("morse potential: re", morse.re, 1.0, "angstrom");
  if (morse.we)
    CheckEnergy("morse potential: we", *morse.we, 1.0, "cm-1");
  if (morse.wexe)
    CheckEnergy("morse potential: wexe", *morse.wexe, 1.0, "cm-1");
}

void CheckScalesOf(const Series &series) {
  CheckLength("series potential: re_bohr", series.re_bohr, kBohrInAngstrom, "bohr");
  for (std::size_t k = 0; k < series.coefficients.size(); ++k)
    CheckEnergy("series potential: coefficient C" + std::to_string(k + 2), series.coefficients[k],
                kHartreeInWavenumbers,
                k == 0 ? std::string("hartree/bohr") : "hartree/bohr^" + std::to_string(k + 1));
}

void CheckScalesOf(const Points &points) {
  const double length = LengthFactor(points.r_unit);
  const std::string length_unit(kLengthUnitNames[static_cast<std::size_t>(points.r_unit)]);
  const double energy = EnergyFactor(points.energy_unit);
  const std::string energy_unit(kEnergyUnitNames[static_cast<std::size_t>(points.energy_unit)]);
  for (std::size_t i = 0; i < points.r.size(); ++i) {
    // A table holds thousands of points: the point's name is written only for its message.
    if (!Beyond(points.r[i], length, kLargestLength) &&
        !Beyond(points.V[i], energy, kLargestEnergy))
      continue;
    const std::string where = "points potential: point " + std::to_string(i + 1);
    CheckLength(where + ": r", points.r[i], length, length_unit);
    CheckEnergy(where + ": V", points.V[i], energy, energy_unit);
  }
  if (points.asymptote)
    CheckEnergy("points potential: the asymptote", *points.asymptote, energy, energy_unit);
}

// The depth and the equilibrium distance of the forms that have both, and a reference radius.
template <typename Form> void CheckWell(const char *name, const Form &form) {
  CheckEnergy(std::string(name) + " potential: De", form.De, 1.0, "cm-1");
  CheckLength(std::string(name) + " potential: re", form.re, 1.0, "angstrom");
}

void CheckScalesOf(const Mlr &mlr) {
  CheckWell("mlr", mlr);
  if (mlr.r_ref)
    CheckLength("mlr potential: r_ref", *mlr.r_ref, 1.0, "angstrom");
}

void CheckScalesOf(const Emo &emo) {
  CheckWell("emo", emo);
  if (emo.r_ref)
    CheckLength("emo potential: r_ref", *emo.r_ref, 1.0, "angstrom");
}

void CheckScalesOf(const LennardJones &lj) {
  CheckWell("lennard_jones", lj);
}

void CheckScalesOf(const Dunham &dunham) {
  CheckEnergy("dunham potential: a0", dunham.a0, 1.0, "cm-1");
  CheckLength("dunham potential: re", dunham.re, 1.0, "angstrom");
}

void CheckScalesOf(const Rkr &rkr) {
  for (std::size_t l = 0; l < rkr.G.size(); ++l)
    CheckEnergy("rkr potential: G" + std::to_string(l + 1), rkr.G[l], 1.0, "cm-1");
  for (std::size_t l = 0; l < rkr.B.size(); ++l)
    CheckEnergy("rkr potential: B" + std::to_string(l), rkr.B[l], 1.0, "cm-1");
  if (rkr.asymptote)
    CheckEnergy("rkr potential: the asymptote", *rkr.asymptote, 1.0, "cm-1");
}

} // namespace

// One overload a form: a form without one fails to compile here.
void CheckScaleLimits(const PotentialForm &potential) {
  std::visit([](const auto &form) { CheckScalesOf(form); }, potential);
}

} // namespace rovib::levels
