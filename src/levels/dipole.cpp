// M(r) from its three forms; a table of points goes through the cubic spline of the potentials.
#include "levels/dipole.h"

#include "levels/note_text.h"
#include "levels/spline.h"

#include <cmath>
#include <utility>

namespace rovib::levels {
namespace {

// Evaluates a molecule's dipole moment in debye at a distance in angstrom. Construction checks the
// form first and then, for a table, converts copies of the radii and moments and builds the spline
// from them. The call operator picks its branch from the same stored form and reaches for the
// spline only when that form is a table, so it relies on the constructor having filled it. The
// one-line note is written from the form as it was given.
constexpr std::size_t kFewestDipolePoints = 4;

void CheckFinite(double value, const std::string &what) {
  if (!std::isfinite(value))
    throw LevelError("dipole: " + what + " must be a finite number, got " + Text(value));
}

// The multiplier that turns a moment into debye: 2 au becomes 2 * 2.5417... = 5.083... debye,
// while a value in debye is unchanged.
double MomentFactor(MomentUnit unit) {
  return unit == MomentUnit::AtomicUnit ? kAtomicDipoleInDebye : 1.0;
}

} // namespace

void CheckDipole(const DipoleForm &form) {
  if (const auto *constant = std::get_if<DipoleConstant>(&form)) {
    CheckFinite(constant->value, "the value");
  } else if (const auto *polynomial = std::get_if<DipolePolynomial>(&form)) {
    CheckFinite(polynomial->r_ref, "r_ref");
    if (polynomial->coefficients.empty())
      throw LevelError("dipole: a polynomial needs at least one coefficient");
    for (std::size_t k = 0; k < polynomial->coefficients.size(); ++k)
      CheckFinite(polynomial->coefficients[k], "coefficient " + std::to_string(k));
  } else {
    const auto &points = std::get<DipolePoints>(form);
    // The loop below indexes M with the positions of r, so equal lengths must be settled first.
    if (points.r.size() != points.M.size())
      throw LevelError("dipole: " + std::to_string(points.r.size()) + " radii but " +
                       std::to_string(points.M.size()) + " moments");
    if (points.r.size() < kFewestDipolePoints)
      throw LevelError("dipole: " + std::to_string(points.r.size()) + " points, fewer than " +
                       std::to_string(kFewestDipolePoints));
    for (std::size_t k = 0; k < points.r.size(); ++k) {
      CheckFinite(points.r[k], "r of point " + std::to_string(k + 1));
      CheckFinite(points.M[k], "M of point " + std::to_string(k + 1));
      if (!(points.r[k] > 0))
        throw LevelError("dipole: r of point " + std::to_string(k + 1) + " must be above 0, got " +
                         Text(points.r[k]));
      // Strict increase also refuses duplicates, which would leave the spline an interval of zero
      // width. Messages count points from 1: radii 1.0, 1.5, 1.5, 2.0 fail at k = 2, reported as
      // point 3.
      if (k > 0 && !(points.r[k] > points.r[k - 1]))
        throw LevelError("dipole: r of point " + std::to_string(k + 1) + " (" + Text(points.r[k]) +
                         ") is not above the one before it");
    }
  }
}

DipoleFunction::DipoleFunction(DipoleForm form) : form_(std::move(form)) {
  // The member is checked, not the argument, which has already been moved from.
  CheckDipole(form_);
  if (const auto *points = std::get_if<DipolePoints>(&form_)) {
    // Copies are scaled so that form_ keeps the caller's units, which Form() and Note() report.
    std::vector<double> r = points->r, M = points->M;
    for (double &value : r)
      value *= LengthFactor(points->r_unit);
    for (double &value : M)
      value *= MomentFactor(points->moment_unit);
    spline_ = CubicSpline(std::move(r), std::move(M));
  }
}

double DipoleFunction::operator()(double r) const {
  if (const auto *constant = std::get_if<DipoleConstant>(&form_))
    return constant->value;
  if (const auto *polynomial = std::get_if<DipolePolynomial>(&form_)) {
    const double x = r - polynomial->r_ref;
    double sum = 0;
    // Horner's scheme from the highest power down: coefficients 1, 2, 3 at x = 2 give 3, then 3 *
    // 2 + 2 = 8, then 8 * 2 + 1 = 17, which is 1 + 2 * 2 + 3 * 4.
    for (auto k = polynomial->coefficients.rbegin(); k != polynomial->coefficients.rend(); ++k)
      sum = sum * x + *k;
    return sum;
  }
  const CubicSpline &spline = *spline_;
  // Outside the table the end value is held, so the spline's cubics are never extrapolated.
  if (r <= spline.Front())
    return spline.FrontValue();
  if (r >= spline.Back())
    return spline.BackValue();
  return spline(r);
}

std::string DipoleFunction::Note() const {
  if (const auto *constant = std::get_if<DipoleConstant>(&form_))
    return "dipole: constant, M = " + ExactText(constant->value) + " debye";
  if (const auto *polynomial = std::get_if<DipolePolynomial>(&form_)) {
    return "dipole: polynomial M = sum_k c_k (r - " + ExactText(polynomial->r_ref) +
           ")^k, c = " + ListText(polynomial->coefficients, true) + " (debye/angstrom^k)";
  }
  const auto &points = std::get<DipolePoints>(form_);
  return "dipole: " + std::to_string(points.r.size()) +
         " points, a cubic spline with end slopes from the cubic through the last four points; "
         "beyond the first and the last point M keeps the end's value" +
         (points.moment_unit == MomentUnit::AtomicUnit
              ? ", 1 au = " + ExactText(kAtomicDipoleInDebye) + " debye"
              : std::string());
}

} // namespace rovib::levels
