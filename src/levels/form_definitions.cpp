// The keys and checks of each potential form.
#include "levels/form_definitions.h"

#include "levels/scale_limits.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <type_traits>

namespace rovib::levels {
namespace {

// Describes, for each potential form, the keys a reader may accept and the conditions its values
// must meet together. The key tables are data: each entry ties a name to a member of the form with
// its need, limits and place, so generic code can fill a form without knowing its type. The Check
// functions then judge a filled form as a whole and throw LevelError at the first condition that
// fails. CheckPotential is the common way in: it dispatches on the form held, then applies the
// scale limits. Within a Check the order matters, since later tests use values that earlier ones
// have validated.
bool IsPositive(double value) {
  return std::isfinite(value) && value > 0;
}

// True for an empty list, so a form that needs at least one coefficient tests for emptiness
// separately.
bool AllFinite(const std::vector<double> &values) {
  return std::all_of(values.begin(), values.end(), [](double x) { return std::isfinite(x); });
}

// The key of the enumeration `Member` of a form, named by `names` in the enumerators' order.
template <typename Form, typename Enum, Enum Form::*Member, std::size_t Count>
ChoiceField<Form> EnumChoice(const std::string_view (&names)[Count]) {
  // Member is a template argument, so the lambdas capture nothing and convert to the plain
  // function pointers ChoiceField holds. The index is the enumerator's value, which is why the
  // names must stand in the enumerators' order.
  return {names, Count, [](const Form &form) { return static_cast<int>(form.*Member); },
          [](Form &form, int index) { form.*Member = static_cast<Enum>(index); }};
}

} // namespace

// Two parameter sets share this table: we can stand in for De, and wexe for beta. The table alone
// can't demand that we and wexe come as a pair; Check does that. It is built on the first call and
// returned by reference afterwards.
const std::vector<Key<Morse>> &FormTraits<Morse>::Keys() {
  static const std::vector<Key<Morse>> keys = {
      {"De", "the well depth (cm-1)", &Morse::De, KeyNeed::RequiredUnless, KeyCheck::Positive, 0,
       KeyPlace::Both, "we"},
      {"re", "the equilibrium distance (angstrom)", &Morse::re, KeyNeed::Required,
       KeyCheck::Positive},
      {"beta", "the range parameter (1/angstrom)", &Morse::beta, KeyNeed::RequiredUnless,
       KeyCheck::Positive, 0, KeyPlace::Both, "wexe"},
      {"we", "the harmonic constant omega_e (cm-1)", &Morse::we, KeyNeed::Optional,
       KeyCheck::Positive},
      {"wexe", "the anharmonic constant omega_e x_e (cm-1)", &Morse::wexe, KeyNeed::Optional,
       KeyCheck::Positive},
  };
  return keys;
}

void FormTraits<Morse>::Check(const Morse &morse) {
  // These are tests for presence, not for value: a we of 0 still enters this branch and is then
  // refused as not positive. One of the pair without the other is refused too.
  if (morse.we || morse.wexe) {
    if (!morse.we || !morse.wexe || !IsPositive(*morse.we) || !IsPositive(*morse.wexe) ||
        !IsPositive(morse.re))
      throw LevelError("morse potential: we, wexe and re must be positive and finite");
    // De and beta are plain numbers with no "absent" state, so 0 counts as not given here.
    if (morse.De != 0 || morse.beta != 0)
      throw LevelError("morse potential: give De and beta, or we and wexe, not both");
    // Leaving here is necessary: with we and wexe given, De and beta are 0 and would fail the test
    // below.
    return;
  }
  if (!IsPositive(morse.De) || !IsPositive(morse.re) || !IsPositive(morse.beta))
    throw LevelError("morse potential: De, re and beta must be positive and finite");
}

// The list starts at C2, the coefficient of the first power of r - re_bohr, so the entry at
// position i belongs to C(i + 2) and the power i + 1.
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
  if (!AllFinite(series.coefficients))
    throw LevelError("series potential: a coefficient is not a finite number");
}

// The same two arrays can arrive in two ways: the input names a file, while the module passes r
// and V directly. The three tail keys are flat names in the module but sit in the input's table
// "tail" as form, m and C.
const std::vector<Key<Points>> &FormTraits<Points>::Keys() {
  static const std::vector<Key<Points>> keys = {
      {"file", "the file of the points (r V)", PointsFileField{}, KeyNeed::Required,
       KeyCheck::Finite, 0, KeyPlace::InputOnly},
      {"r", "the radii", &Points::r, KeyNeed::Required, KeyCheck::Finite, 0, KeyPlace::ModuleOnly},
      {"V", "the energies", &Points::V, KeyNeed::Required, KeyCheck::Finite, 0,
       KeyPlace::ModuleOnly},
      {"r_unit", "the unit of r, \"angstrom\" or \"bohr\"",
       EnumChoice<Points, LengthUnit, &Points::r_unit>(kLengthUnitNames), KeyNeed::RequiredInInput},
      {"energy_unit", "the unit of V, \"cm-1\", \"hartree\" or \"eV\"",
       EnumChoice<Points, EnergyUnit, &Points::energy_unit>(kEnergyUnitNames),
       KeyNeed::RequiredInInput},
      {"asymptote", "the asymptote (energy_unit)", &Points::asymptote, KeyNeed::Optional},
      {"tail",
       "the tail beyond the last point, \"exponential\" or \"inverse-power\"",
       EnumChoice<Points, TableTail, &Points::tail>(kTableTailNames),
       KeyNeed::Optional,
       KeyCheck::Finite,
       0,
       KeyPlace::Both,
       {},
       "tail",
       "form"},
      {"tail_m",
       "the powers m of the inverse-power tail, as [6, 8]",
       &Points::tail_m,
       KeyNeed::Optional,
       KeyCheck::Finite,
       1,
       KeyPlace::Both,
       {},
       "tail",
       "m"},
      {"tail_C",
       "the C_m of the inverse-power tail (cm-1 angstrom^m), one for each m",
       &Points::tail_C,
       KeyNeed::Optional,
       KeyCheck::Finite,
       0,
       KeyPlace::Both,
       {},
       "tail",
       "C"},
      {"inner_wall", "the wall below the first point, \"exponential\" or \"inverse-power\"",
       EnumChoice<Points, InnerWall, &Points::inner_wall>(kInnerWallNames), KeyNeed::Optional},
  };
  return keys;
}

// The sizes are compared first because the loop reads V at the positions of r. The tail rules come
// last and depend on which tail is chosen.
void FormTraits<Points>::Check(const Points &points) {
  if (points.r.size() != points.V.size())
    throw LevelError("points potential: " + std::to_string(points.r.size()) + " r values but " +
                     std::to_string(points.V.size()) + " energies");
  if (points.r.size() < 4)
    throw LevelError("points potential: at least 4 points are needed, got " +
                     std::to_string(points.r.size()));
  // Neighbouring radii that differ in bohr can round to the same product in angstrom, so the
  // comparison below is made on the converted values and not on the raw ones.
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
  // Powers or coefficients given with the exponential tail are refused rather than silently
  // ignored.
  if (points.tail == TableTail::Exponential && !(points.tail_m.empty() && points.tail_C.empty()))
    throw LevelError("points potential: m and C belong to the tail form \"inverse-power\"");
  if (points.tail == TableTail::InversePower) {
    if (points.tail_m.empty())
      throw LevelError("points potential: an inverse-power tail needs its powers m");
    for (int m : points.tail_m)
      if (m < 1)
        throw LevelError("points potential: each power m of the tail must be 1 or more");
    // An empty C is allowed and means that the coefficients are to be fitted; a list that is only
    // partly filled is not.
    if (!points.tail_C.empty() && points.tail_C.size() != points.tail_m.size())
      throw LevelError("points potential: " + std::to_string(points.tail_m.size()) +
                       " tail powers m but " + std::to_string(points.tail_C.size()) +
                       " coefficients C: give one C for each m, or none to fit them");
    if (!AllFinite(points.tail_C))
      throw LevelError("points potential: a tail coefficient C is not a finite number");
    // Counts what the fit must determine: one C for each power, plus the asymptote if none was
    // given. Powers [6, 8] alone give 2 + 1 = 3 unknowns, or 2 with an asymptote; given
    // coefficients make it 0. As at least 4 points are present by now, the limit is first exceeded
    // by four powers without an asymptote, 5 unknowns against 4 points.
    const std::size_t fitted =
        points.tail_C.empty() ? points.tail_m.size() + (points.asymptote ? 0 : 1) : 0;
    if (fitted > points.r.size())
      throw LevelError("points potential: the tail's " + std::to_string(fitted) +
                       " unknowns need as many points");
  }
}

// The limit of 1 on m applies to each entry of the list. Conditions that link keys, such as equal
// lengths of m and C or the need for damping_b, can't be expressed in this table and are left to
// Check.
const std::vector<Key<Mlr>> &FormTraits<Mlr>::Keys() {
  static const std::vector<Key<Mlr>> keys = {
      {"De", "the well depth (cm-1)", &Mlr::De, KeyNeed::Required, KeyCheck::Positive},
      {"re", "the equilibrium distance (angstrom)", &Mlr::re, KeyNeed::Required,
       KeyCheck::Positive},
      {"p", "the power p of y_p (an integer)", &Mlr::p, KeyNeed::Required, KeyCheck::Finite, 1},
      {"beta", "the exponent coefficients [beta_0, beta_1, ...]", &Mlr::beta},
      {"m", "the powers of the long-range terms, as [6, 8, ...]", &Mlr::m, KeyNeed::Required,
       KeyCheck::Finite, 1},
      {"C", "the long-range coefficients C_m (cm-1 angstrom^m), one for each m", &Mlr::C},
      {"q", "the power q of y_q in the sum (an integer; default p)", &Mlr::q, KeyNeed::Optional,
       KeyCheck::Finite, 1},
      {"r_ref", "the reference distance of y_p and y_q (angstrom; default re)", &Mlr::r_ref,
       KeyNeed::Optional, KeyCheck::Positive},
      {"damping", "the damping of u_LR, \"none\" or \"tang-toennies\"",
       EnumChoice<Mlr, Damping, &Mlr::damping>(kDampingNames), KeyNeed::Optional},
      {"damping_b", "the range of the Tang-Toennies damping (1/angstrom)", &Mlr::damping_b,
       KeyNeed::Optional, KeyCheck::Positive},
  };
  return keys;
}

// Adds the terms C/r^m, each multiplied by its own damping factor when Tang-Toennies damping is
// on. The loop stops at the shorter of m and C, so lists of unequal length are not read past their
// ends. r must not be 0, since it is divided by.
double MlrLongRange(const Mlr &mlr, double r) {
  double sum = 0;
  for (std::size_t i = 0; i < mlr.m.size() && i < mlr.C.size(); ++i) {
    double damping = 1;
    if (mlr.damping == Damping::TangToennies && mlr.damping_b) {
      const double x = *mlr.damping_b * r;
      // The damping is 1 - exp(-x) times the sum of x^k/k! for k from 0 to m; both variables start
      // at 1, the k = 0 term.
      double term = 1, partial = 1;
      for (int k = 1; k <= mlr.m[i]; ++k) {
        // Each term follows from the one before, so no factorial or power is computed on its own:
        // for x = 2 the terms run 2, 2, 1.333 and the partial sums 3, 5, 6.333.
        term *= x / k;
        partial += term;
      }
      damping = 1 - std::exp(-x) * partial;
    }
    sum += damping * mlr.C[i] / std::pow(r, mlr.m[i]);
  }
  return sum;
}

void FormTraits<Mlr>::Check(const Mlr &mlr) {
  if (!IsPositive(mlr.De) || !IsPositive(mlr.re))
    throw LevelError("mlr potential: De and re must be positive and finite");
  if (mlr.p < 1 || mlr.q < 0)
    throw LevelError("mlr potential: p must be a whole number of 1 or more, and so q");
  if (mlr.r_ref && !IsPositive(*mlr.r_ref))
    throw LevelError("mlr potential: r_ref must be positive and finite");
  if (mlr.beta.empty())
    throw LevelError("mlr potential: no beta coefficients");
  if (!AllFinite(mlr.beta))
    throw LevelError("mlr potential: a beta coefficient is not a finite number");
  if (mlr.m.empty() || mlr.m.size() != mlr.C.size())
    throw LevelError("mlr potential: " + std::to_string(mlr.m.size()) + " powers m but " +
                     std::to_string(mlr.C.size()) + " coefficients C: give one C for each m");
  for (std::size_t i = 0; i < mlr.m.size(); ++i)
    if (mlr.m[i] < 1 || !std::isfinite(mlr.C[i]))
      throw LevelError("mlr potential: each m must be 1 or more and each C finite");
  // Each power is compared with its predecessor, so repeated powers are refused as well as falling
  // ones: [6, 8, 8] fails at the third entry.
  for (std::size_t i = 1; i < mlr.m.size(); ++i)
    if (mlr.m[i] <= mlr.m[i - 1])
      throw LevelError("mlr potential: the powers m must increase: m = " +
                       std::to_string(mlr.m[i]) + " follows m = " + std::to_string(mlr.m[i - 1]));
  // Without this test a missing damping_b would go unnoticed, because MlrLongRange falls back to a
  // factor of 1 when it has no range.
  if (mlr.damping == Damping::TangToennies && !(mlr.damping_b && IsPositive(*mlr.damping_b)))
    throw LevelError("mlr potential: the tang-toennies damping needs damping_b (1/angstrom)");
  // This must follow the other tests, as it evaluates the sum with re, m, C and the damping. The
  // curve divides by u_LR(re), so it is the total that must be positive, not each C. Undamped C =
  // [-100, 1000] with m = [6, 8] gives -1.5625 + 3.90625 = 2.34375 at re = 2 and passes, but about
  // -0.009 at re = 4 and fails.
  const double at_re = MlrLongRange(mlr, mlr.re);
  // Written as a negated condition, so that a sum that is not a number is refused too.
  if (!(at_re > 0 && std::isfinite(at_re)))
    throw LevelError("mlr potential: u_LR(re) = sum C_m/re^m must be positive");
}

// Only De, re, p and the beta list are needed; the reference distance may be left out, in which
// case re takes its place.
const std::vector<Key<Emo>> &FormTraits<Emo>::Keys() {
  static const std::vector<Key<Emo>> keys = {
      {"De", "the well depth (cm-1)", &Emo::De, KeyNeed::Required, KeyCheck::Positive},
      {"re", "the equilibrium distance (angstrom)", &Emo::re, KeyNeed::Required,
       KeyCheck::Positive},
      {"p", "the power p of y_p (an integer)", &Emo::p, KeyNeed::Required, KeyCheck::Finite, 1},
      {"beta", "the exponent coefficients [beta_0, beta_1, ...] (1/angstrom)", &Emo::beta},
      {"r_ref", "the reference distance of y_p (angstrom; default re)", &Emo::r_ref,
       KeyNeed::Optional, KeyCheck::Positive},
  };
  return keys;
}

void FormTraits<Emo>::Check(const Emo &emo) {
  if (!IsPositive(emo.De) || !IsPositive(emo.re))
    throw LevelError("emo potential: De and re must be positive and finite");
  if (emo.p < 1)
    throw LevelError("emo potential: p must be a whole number of 1 or more");
  if (emo.r_ref && !IsPositive(*emo.r_ref))
    throw LevelError("emo potential: r_ref must be positive and finite");
  if (emo.beta.empty())
    throw LevelError("emo potential: no beta coefficients");
  if (!AllFinite(emo.beta))
    throw LevelError("emo potential: a beta coefficient is not a finite number");
  // Reading the front is valid only because an empty list was refused above. Just the first
  // coefficient is bound to be positive; the later ones may have either sign.
  if (!(emo.beta.front() > 0))
    throw LevelError("emo potential: beta_0 must be positive");
}

// The least values 2 and 1 are the smallest pair that can satisfy n > m >= 1; the relation between
// the two is tested in Check.
const std::vector<Key<LennardJones>> &FormTraits<LennardJones>::Keys() {
  static const std::vector<Key<LennardJones>> keys = {
      {"De", "the well depth (cm-1)", &LennardJones::De, KeyNeed::Required, KeyCheck::Positive},
      {"re", "the equilibrium distance (angstrom)", &LennardJones::re, KeyNeed::Required,
       KeyCheck::Positive},
      {"n", "the power of the wall (default 12)", &LennardJones::n, KeyNeed::Optional,
       KeyCheck::Finite, 2},
      {"m", "the power of the attraction (default 6)", &LennardJones::m, KeyNeed::Optional,
       KeyCheck::Finite, 1},
  };
  return keys;
}

void FormTraits<LennardJones>::Check(const LennardJones &lj) {
  if (!IsPositive(lj.De) || !IsPositive(lj.re))
    throw LevelError("lennard_jones potential: De and re must be positive and finite");
  // The formula divides by n - m, so equal powers such as 6 and 6 would divide by zero. With m at
  // least 1, the second condition also puts n at 2 or more.
  if (!(lj.m >= 1 && lj.n > lj.m))
    throw LevelError("lennard_jones potential: need n > m >= 1, got n = " + std::to_string(lj.n) +
                     " and m = " + std::to_string(lj.m));
}

const std::vector<Key<Dunham>> &FormTraits<Dunham>::Keys() {
  static const std::vector<Key<Dunham>> keys = {
      {"re", "the equilibrium distance (angstrom)", &Dunham::re, KeyNeed::Required,
       KeyCheck::Positive},
      {"a0", "Dunham's a0 (cm-1)", &Dunham::a0, KeyNeed::Required, KeyCheck::Positive},
      {"a", "Dunham's [a1, a2, ...]", &Dunham::a, KeyNeed::Optional},
  };
  return keys;
}

void FormTraits<Dunham>::Check(const Dunham &dunham) {
  if (!IsPositive(dunham.re) || !IsPositive(dunham.a0))
    throw LevelError("dunham potential: re and a0 must be positive and finite");
  // An empty list passes: the curve is then the bare a0 xi^2, which is why the key is optional.
  if (!AllFinite(dunham.a))
    throw LevelError("dunham potential: a coefficient is not a finite number");
}

// The two lists start at different powers of v + 1/2: the first entry of G belongs to power 1, the
// first of B to power 0. G = [2000, -10] therefore means 2000 (v + 1/2) - 10 (v + 1/2)^2, and B =
// [10, -0.2] means 10 - 0.2 (v + 1/2).
const std::vector<Key<Rkr>> &FormTraits<Rkr>::Keys() {
  static const std::vector<Key<Rkr>> keys = {
      {"G", "the coefficients [G1, G2, ...] of (v + 1/2)^l in G(v), Dunham's Y_l0 (cm-1)", &Rkr::G},
      {"B", "the coefficients [B0, B1, ...] of (v + 1/2)^l in B(v), Dunham's Y_l1 (cm-1)", &Rkr::B},
      {"v_max", "the highest v of the turning points (an integer)", &Rkr::v_max, KeyNeed::Required,
       KeyCheck::Finite, 0},
      {"asymptote", "the asymptote above the bottom of the well (cm-1; default G(v_max))",
       &Rkr::asymptote, KeyNeed::Optional},
      {"points_per_level", "the turning points for each unit of v (default 20)",
       &Rkr::points_per_level, KeyNeed::Optional, KeyCheck::Finite, 2},
  };
  return keys;
}

// Emptiness is tested before anything else because the sign test further down reads the first
// entry of both lists.
void FormTraits<Rkr>::Check(const Rkr &rkr) {
  if (rkr.G.empty() || rkr.B.empty())
    throw LevelError("rkr potential: needs G (at least the coefficient of v + 1/2, omega_e) and B "
                     "(at least Be)");
  if (!AllFinite(rkr.G))
    throw LevelError("rkr potential: a coefficient of G is not a finite number");
  if (!AllFinite(rkr.B))
    throw LevelError("rkr potential: a coefficient of B is not a finite number");
  // Only the leading coefficients must be positive; higher ones may be negative, as anharmonic
  // corrections often are.
  if (!(rkr.G.front() > 0 && rkr.B.front() > 0))
    throw LevelError("rkr potential: G1 (omega_e) and B0 (Be) must be positive");
  // Both ends are allowed: v_max = 0 passes, and so does kMostLevelsPerJ itself.
  if (rkr.v_max < 0 || rkr.v_max > kMostLevelsPerJ)
    throw LevelError("rkr potential: v_max must lie between 0 and " +
                     std::to_string(kMostLevelsPerJ) + ", not " + std::to_string(rkr.v_max));
  // The key table sets only the lower limit of 2; the upper one is enforced here. Together with
  // the cap on v_max it bounds how many turning points a curve can ask for.
  if (rkr.points_per_level < 2 || rkr.points_per_level > 1000)
    throw LevelError("rkr potential: points_per_level must lie between 2 and 1000, not " +
                     std::to_string(rkr.points_per_level));
  if (rkr.asymptote && !IsPositive(*rkr.asymptote))
    throw LevelError("rkr potential: the asymptote must be a positive finite number of cm-1 above "
                     "the bottom of the well");
}

// The visitor picks the FormTraits of whichever form is held, so a new form takes part once its
// traits exist. The scale limits come second and therefore see only forms that have passed their
// own check.
void CheckPotential(const PotentialForm &potential) {
  std::visit([](const auto &form) { FormTraits<std::decay_t<decltype(form)>>::Check(form); },
             potential);
  CheckScaleLimits(potential);
}

std::string_view FormName(const PotentialForm &potential) {
  return std::visit(
      [](const auto &form) { return FormTraits<std::decay_t<decltype(form)>>::kName; }, potential);
}

std::vector<std::string_view> FormNames() {
  std::vector<std::string_view> names;
  // The tag is an empty object whose type carries the form, so the name is read at compile time
  // and no potential has to be constructed.
  ForEachForm([&](auto tag) { names.push_back(FormTraits<typename decltype(tag)::Type>::kName); });
  return names;
}

} // namespace rovib::levels
