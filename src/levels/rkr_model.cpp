// The rkr form's model: the turning points of its G(v) and B(v), built once by RkrCurve for the
// molecule's reduced mass, then a points curve.
#include "levels/form_models.h"
#include "levels/note_text.h"
#include "levels/rkr.h"

#include <cmath>
#include <cstddef>
#include <string>

namespace rovib::levels {
namespace {

// Called while the delegating constructor's arguments are evaluated, so a bad mass or an RKR
// failure throws before any member exists.
Points TurningPointsOf(const Rkr &form, double reduced_mass) {
  if (!(std::isfinite(reduced_mass) && reduced_mass > 0))
    throw LevelError("rkr potential: a curve of G and B needs the reduced mass");
  try {
    return RkrCurve({form.G, form.B}, reduced_mass, form.v_max, form.asymptote,
                    form.points_per_level);
  } catch (const LevelError &error) {
    // Swaps the method's prefix for the form's, so "rkr: X" reads "rkr potential: X" and not "rkr
    // potential: rkr: X". rfind from position 0 matches only at the very start; a message without
    // the prefix is kept whole.
    const std::string what = error.what(), prefix = "rkr: ";
    throw LevelError("rkr potential: " +
                     (what.rfind(prefix, 0) == 0 ? what.substr(prefix.size()) : what));
  }
}

} // namespace

RkrModel::RkrModel(const Rkr &form, double reduced_mass)
    : RkrModel(form, reduced_mass, TurningPointsOf(form, reduced_mass)) {}

// Both members take the same computed curve, so the Klein integrals run once for each model.
RkrModel::RkrModel(const Rkr &form, double reduced_mass, const Points &curve)
    : points_(curve, reduced_mass), turning_points_(curve) {
  // The points run from the innermost turning point (v_max) through (re, 0) to the outermost.
  const std::size_t pairs = curve.r.size() / 2;
  hints = points_.hints;
  // The table has an odd number of points with re in the middle. With 41 points pairs is 20: r[20]
  // is re, r[19] and r[21] are the pair nearest the bottom, and front and back are the pair at
  // v_max. A change of the order in RkrCurve would break these indices.
  notes.push_back(
      "potential: RKR curve (first-order Rydberg-Klein-Rees) of G(v) = sum_l G_l (v + 1/2)^l, "
      "G = " +
      ListText(form.G) + " cm-1, and B(v) = sum_l B_l (v + 1/2)^l, B = " + ListText(form.B) +
      " cm-1, for the reduced mass " + Text(reduced_mass) + " u: " + std::to_string(pairs) +
      " pairs of turning points (" + std::to_string(form.points_per_level) +
      " for each unit of v), from " + Text(curve.V[pairs - 1]) + " cm-1 at " +
      Text(curve.r[pairs - 1]) + " and " + Text(curve.r[pairs + 1]) +
      " angstrom to G(v_max = " + std::to_string(form.v_max) + ") = " + Text(curve.V.front()) +
      " cm-1 at " + Text(curve.r.front()) + " and " + Text(curve.r.back()) +
      " angstrom, through re = sqrt(hbar^2/(2 mu B0)) = " + Text(curve.r[pairs]) +
      " angstrom; every point: the module's Rkr.turning_points(reduced_mass), the curve "
      "through them: --curve");
  notes.push_back("potential: the levels worth trusting lie below v_max, where the turning "
                  "points end; first-order RKR levels lie about Dunham's Y00 above G(v)");
  // The points model's own notes follow the two above, so the RKR origin is read first.
  notes.insert(notes.end(), points_.notes.begin(), points_.notes.end());
}

} // namespace rovib::levels
