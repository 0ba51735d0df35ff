// The dipole (or transition) moment function M(r) of a molecule: a constant, a polynomial in
// r - r_ref, or a table of points interpolated by the potential's cubic spline.
#pragma once

#include "levels/levels.h"
#include "levels/spline.h"

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace rovib::levels {

// The atomic unit of the electric dipole, e a0 = 8.4783536255e-30 C m, in debye (1 D = 1e-21/c
// C m): CODATA 2018.
inline constexpr double kAtomicDipoleInDebye = 2.5417464731818566;

enum class MomentUnit { Debye, AtomicUnit };
// The names an input gives the units of M, in the order of the enumerators.
inline constexpr std::string_view kMomentUnitNames[] = {"debye", "au"};

// M(r) = value (debye) everywhere.
struct DipoleConstant {
  double value = 0;
};

// M(r) = sum_k coefficients[k] (r - r_ref)^k: r_ref in angstrom, coefficient k in debye/angstrom^k.
struct DipolePolynomial {
  double r_ref = 0;
  std::vector<double> coefficients;
};

// M given point by point (r strictly increasing, at least 4 points, every value finite),
// interpolated by the cubic spline of a pointwise potential; beyond the first and the last point
// M keeps the end's value.
struct DipolePoints {
  std::vector<double> r;
  std::vector<double> M;
  LengthUnit r_unit = LengthUnit::Angstrom;
  MomentUnit moment_unit = MomentUnit::Debye;
};

using DipoleForm = std::variant<DipoleConstant, DipolePolynomial, DipolePoints>;

// Checks `form` (finite numbers; points: as many moments as radii, at least 4, r positive and
// strictly increasing); throws LevelError naming what is wrong.
void CheckDipole(const DipoleForm &form);

// M(r) in debye at r in angstrom, built once from a checked form.
class DipoleFunction {
public:
  // Checks `form` as CheckDipole does; throws LevelError.
  explicit DipoleFunction(DipoleForm form);

  // M(r) in debye.
  double operator()(double r) const;
  // One line saying what M(r) is, for the notes of a line list.
  std::string Note() const;
  const DipoleForm &Form() const { return form_; }

private:
  DipoleForm form_;
  std::optional<CubicSpline> spline_; // r in angstrom, M in debye: a form given by points
};

} // namespace rovib::levels
