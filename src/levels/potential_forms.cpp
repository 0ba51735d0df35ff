// Every potential form as one curve V(r): r in angstrom, V in cm-1; the models of the forms.
#include "levels/potential_forms.h"

#include "levels/form_definitions.h"
#include "levels/note_text.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

namespace rovib::levels {
namespace {

// Where a curve stops being a well, walking from `from` by `step` (angstrom, either sign) until
// `until`: a barrier (V falls) or a turn (V's slope, having fallen past the inflection, rises
// again, as a truncated series does where it leaves the curve it came from).
struct WellEdge {
  // For a barrier or a turn, r and V are those of the last point before the change; for None,
  // those of the last point walked.
  enum class Kind { Barrier, Turn, None } kind = Kind::None;
  double r = 0;
  double V = 0;
};

// Slopes are differences per step in the walking direction, so a positive one means climbing for
// either sign of `step`, and the walk should start at the bottom of the well. Values 0, 1, 4, 6,
// 7, 9 have slopes 1, 3, 2, 1, 2: the slope fell after 3 and rises after 1, so the turn is at the
// point of value 7. Had 5 followed the 7, that point would be a barrier.
template <typename Value>
WellEdge ScanForWellEdge(const Value &V, double from, double step, double until) {
  double r = from;
  double previous = V(r);
  double previous_slope = 0;
  bool slope_fell = false;
  while ((step > 0 && r + step <= until) || (step < 0 && r + step >= until)) {
    const double value = V(r + step);
    const double slope = value - previous;
    if (slope < 0)
      return {WellEdge::Kind::Barrier, r, previous};
    if (r != from && slope < previous_slope)
      slope_fell = true;
    if (slope_fell && slope > previous_slope)
      return {WellEdge::Kind::Turn, r, previous};
    previous = value;
    previous_slope = slope;
    r += step;
  }
  return {WellEdge::Kind::None, r, previous};
}

// The model of `form`, checked by its definition first.
CurveModel ModelOf(const PotentialForm &form, double reduced_mass) {
  // The model constructors read the ends of tables and divide by parameters without testing them
  // first, so the check has to run before any of them.
  CheckPotential(form);
  return std::visit(
      [reduced_mass](const auto &alternative) -> CurveModel {
        // The form's type selects the model's type at compile time. This needs the same two
        // constructor arguments of every model, which is why those that have no use for the
        // reduced mass still accept it.
        return
            typename ModelFor<std::decay_t<decltype(alternative)>>::Type(alternative, reduced_mass);
      },
      form);
}

// A barrier found on a 1e-4 angstrom walk, its top located to 1e-7 angstrom.
template <typename Value> WellEdge RefinedBarrier(const Value &value, WellEdge edge) {
  if (edge.kind != WellEdge::Kind::Barrier)
    return edge;
  // The coarse walk leaves the top within about one step of edge.r, on either side. The 4001
  // points cover two steps each way, from edge.r - 2e-4 to edge.r + 2e-4.
  const double from = edge.r - 2e-4;
  for (int k = 0; k <= 4000; ++k) {
    const double r = from + k * 1e-7;
    const double V = value(r);
    if (V > edge.V) {
      edge.V = V;
      edge.r = r;
    }
  }
  return edge;
}

// The local minimum of `value` nearest `centre` (angstrom), walking by `step` each way down to
// 0.02 angstrom and out to centre + 20 angstrom; nullopt when the walk finds none.
template <typename Value>
std::optional<double> NearestLocalMinimum(const Value &value, double centre, double step) {
  const double at_centre = value(centre);
  // A centre with neither neighbour lower is taken at once, which includes a flat stretch.
  if (value(centre - step) >= at_centre && value(centre + step) >= at_centre)
    return centre;
  std::optional<double> nearest;
  int nearest_k = 0;
  // The inward walk goes first, and the outward one then runs only while it takes fewer steps than
  // the minimum already found. With an inward minimum at k = 3, the outward walk tests k = 1 and 2
  // and stops, so a tie goes to the inner one.
  for (const int sign : {-1, +1}) {
    double before = at_centre;
    double here = value(centre + sign * step);
    for (int k = 1;; ++k) {
      const double r = centre + sign * (k + 1) * step;
      if (r < 0.02 || r > centre + 20 || (nearest && k >= nearest_k))
        break;
      const double after = value(r);
      // The strict fall before and the non-strict rise after make the first point of a flat bottom
      // count as the minimum.
      if (before > here && here <= after) {
        nearest = centre + sign * k * step;
        nearest_k = k;
        break;
      }
      before = here;
      here = after;
    }
  }
  return nearest;
}

// Where the well of a power series in r lies and ends, with its notes. `value(r)` is the
// series in cm-1, `centre` its expansion centre (angstrom).
template <typename Value>
void FindPolynomialWell(const Value &value, double centre, const std::string &first_note,
                        ModelBase &model) {
  // The local minimum nearest the expansion centre on a 1e-3 angstrom walk each way (failing
  // one, the lowest point within 0.5 angstrom of it), then a finer look about it.
  const std::optional<double> nearest = NearestLocalMinimum(value, centre, 1e-3);
  double best_r = nearest.value_or(centre);
  double best_V = value(best_r);
  double step = 1e-3;
  // Pass 0 is the coarse search of 0.5 angstrom each way and is skipped when a local minimum was
  // found. Pass 1 then looks 2e-3 angstrom each way, two coarse steps, at a spacing of 1e-5.
  for (int pass = nearest ? 1 : 0; pass < 2; ++pass) {
    // The window is fixed by a copy, because best_r moves while the loop runs.
    const double middle = best_r;
    const double half_width = pass == 0 ? 0.5 : 2e-3;
    if (pass == 1)
      step = 1e-5;
    for (double r = std::max(middle - half_width, 0.02); r <= middle + half_width; r += step) {
      const double V = value(r);
      if (V < best_V) {
        best_V = V;
        best_r = r;
      }
    }
  }
  WellHints &hints = model.hints;
  hints.r_well = best_r;
  hints.well_V = best_V;
  hints.barrier_bounded = true;
  // Each side of the well ends at a barrier, or where the series turns away from the curve it
  // was expanded from; failing both, at Re/2 and 2 Re. Levels are counted below the lower end,
  // and only a barrier bounds the grid.
  const WellEdge outer =
      RefinedBarrier(value, ScanForWellEdge(value, hints.r_well, 1e-4, hints.r_well + 20));
  const WellEdge inner = RefinedBarrier(value, ScanForWellEdge(value, hints.r_well, -1e-4, 0.02));
  // A turn lowers the asymptote further down but leaves the grid limit at its default, since the
  // curve does not fall there.
  hints.r_outer_limit = outer.kind == WellEdge::Kind::Barrier ? outer.r : hints.r_well + 20;
  hints.r_inner_limit = inner.kind == WellEdge::Kind::Barrier ? inner.r : 0.02;
  auto end = [&](const WellEdge &edge, double fallback, const char *fallback_name) {
    switch (edge.kind) {
    case WellEdge::Kind::Barrier:
      return std::make_pair(edge.V, "its barrier at " + Text(edge.r) + " angstrom");
    case WellEdge::Kind::Turn:
      return std::make_pair(edge.V, "its turn at " + Text(edge.r) + " angstrom");
    case WellEdge::Kind::None:
      break;
    }
    // The explicit std::string keeps the pair's type the same as in the other returns, which the
    // deduced return type of the lambda requires.
    return std::make_pair(value(fallback), std::string(fallback_name));
  };
  const auto [outer_V, outer_name] = end(outer, 2 * centre, "2 Re");
  const auto [inner_V, inner_name] = end(inner, 0.5 * centre, "Re/2");
  // A level must be held on both sides, so the lower end decides: with 38000 cm-1 outside and
  // 52000 inside, levels are bound below 38000.
  hints.asymptote = std::min(outer_V, inner_V);
  model.notes.push_back(first_note);
  model.notes.push_back("potential: levels are bound below " + Text(hints.asymptote) +
                        " cm-1, the lower of the series' values at " + inner_name + " and at " +
                        outer_name +
                        " (a turn: where its slope, fallen past the inflection, rises "
                        "again)");
}

} // namespace

// De and beta of the form are kept unless both we and wexe are given, in which case they are
// replaced by derived values.
MorseModel::MorseModel(const Morse &form, double reduced_mass)
    : De_(form.De), re_(form.re), beta_(form.beta) {
  hints.r_well = re_;
  hints.well_V = 0;
  std::string origin;
  if (form.we && form.wexe) {
    if (!(std::isfinite(reduced_mass) && reduced_mass > 0))
      throw LevelError("morse potential: a curve of we and wexe needs the reduced mass");
    // Bc is the rotational constant times r^2, in cm-1 angstrom^2, so sqrt(wexe/Bc) comes out in
    // 1/angstrom: wexe = 120 and Bc = 30 give beta = 2. With we = 4400, De = 4400^2 / 480 =
    // 40333.3 cm-1.
    const double Bc = kRotationalFactor / reduced_mass;
    De_ = *form.we * *form.we / (4 * *form.wexe);
    beta_ = std::sqrt(*form.wexe / Bc);
    origin = " from we = " + Text(*form.we) + " cm-1, wexe = " + Text(*form.wexe) +
             " cm-1 and the reduced mass " + Text(reduced_mass) +
             " u (De = we^2/(4 wexe), beta = sqrt(wexe/Bc))";
  }
  hints.asymptote = De_;
  hints.one_well = true;
  notes.push_back("potential: Morse" + origin + ", De = " + Text(De_) + " cm-1, re = " + Text(re_) +
                  " angstrom, beta = " + Text(beta_) + " 1/angstrom; asymptote De");
}

SeriesModel::SeriesModel(const Series &form, double /*reduced_mass*/) : series_(form) {
  // The model passes itself both as the curve to evaluate and as the place for hints and notes.
  // That works because series_ is already set and operator() reads nothing else of the model.
  FindPolynomialWell(*this, series_.re_bohr * kBohrInAngstrom,
                     "potential: power series of " + std::to_string(series_.coefficients.size()) +
                         " terms about Re = " + Text(series_.re_bohr) +
                         " bohr (hartree, bohr; CODATA 2018), energies from the series' zero",
                     *this);
}

double SeriesModel::operator()(double r) const {
  const double d = r / kBohrInAngstrom - series_.re_bohr;
  double sum = 0;
  // Horner's scheme from the highest term down. The factor d is applied after each addition, so
  // coefficient k goes with d^(k+1) and V(Re) = 0. For coefficients 2 and 3 at d = 0.5: 3 * 0.5 =
  // 1.5, then (1.5 + 2) * 0.5 = 1.75.
  for (std::size_t k = series_.coefficients.size(); k-- > 0;)
    sum = (sum + series_.coefficients[k]) * d;
  return sum * kHartreeInWavenumbers;
}

// Sets tail_m_ and tail_C_, and asymptote_ when none was given, and returns the note on the tail.
// `r` and `V` are the converted table. The caller must have set asymptote_ beforehand, because a
// given asymptote is read from there and not from `points`, whose value is still in the table's
// own unit.
std::string PointsModel::InversePowerTail(const Points &points, const std::vector<double> &r,
                                          const std::vector<double> &V) {
  tail_m_ = points.tail_m;
  std::string terms;
  for (int m : tail_m_)
    terms += (terms.empty() ? "" : " - ") + std::string("C") + std::to_string(m) + "/r^" +
             std::to_string(m);
  if (!points.tail_C.empty()) {
    tail_C_ = points.tail_C;
    double sum = 0;
    for (std::size_t i = 0; i < tail_m_.size(); ++i)
      sum += tail_C_[i] / std::pow(r.back(), tail_m_[i]);
    std::string origin = "(given)";
    if (!points.asymptote) {
      // With C6 = 1e6 and a last point of 99 cm-1 at 10 angstrom, the sum is 1 and A becomes 100.
      asymptote_ = V.back() + sum; // the tail meets the last point
      origin = "(where the given tail meets the last point)";
    }
    std::string note = "potential: beyond the last point, A - " + terms +
                       " with the given C = " + ListText(tail_C_) +
                       " cm-1 angstrom^m, A = " + Text(asymptote_) + " cm-1 " + origin;
    // When both A and the C are given nothing is left to adjust, so the curve may jump at the last
    // point; the size of the jump goes into the note.
    const double jump = asymptote_ - sum - V.back();
    if (points.asymptote && jump != 0)
      note += "; it meets the last point " + Text(jump) + " cm-1 away from it";
    return note;
  }
  // A (unless given) and each C_m through the last points: a small linear system.
  const std::size_t unknowns = tail_m_.size() + (points.asymptote ? 0 : 1);
  std::vector<std::vector<double>> rows;
  for (std::size_t j = 0; j < unknowns; ++j) {
    const std::size_t k = r.size() - unknowns + j;
    // Each row states A - sum C_m / r^m = V at one point. The columns are the C_m and then A if it
    // is unknown; a known A moves to the right-hand side, which is stored as the last element.
    std::vector<double> row;
    for (int m : tail_m_)
      row.push_back(-1 / std::pow(r[k], m));
    double rhs = V[k];
    if (points.asymptote)
      rhs -= asymptote_;
    else
      row.push_back(1);
    row.push_back(rhs);
    rows.push_back(row);
  }
  // Gauss-Jordan elimination with row pivoting. Each column is cleared above and below its pivot,
  // so no back substitution follows and each unknown is its right-hand side over its diagonal
  // element. The pivot matters because the 1/r^m columns differ greatly in size.
  for (std::size_t c = 0; c < unknowns; ++c) {
    std::size_t pivot = c;
    for (std::size_t j = c + 1; j < unknowns; ++j)
      if (std::fabs(rows[j][c]) > std::fabs(rows[pivot][c]))
        pivot = j;
    std::swap(rows[c], rows[pivot]);
    if (rows[c][c] == 0)
      throw LevelError("points potential: the last points do not fix an inverse-power tail");
    for (std::size_t j = 0; j < unknowns; ++j) {
      if (j == c)
        continue;
      const double factor = rows[j][c] / rows[c][c];
      for (std::size_t i = c; i <= unknowns; ++i)
        rows[j][i] -= factor * rows[c][i];
    }
  }
  for (std::size_t i = 0; i < tail_m_.size(); ++i)
    tail_C_.push_back(rows[i][unknowns] / rows[i][i]);
  if (!points.asymptote)
    asymptote_ = rows[unknowns - 1][unknowns] / rows[unknowns - 1][unknowns - 1];
  // The pivot test catches only an exact zero; this one catches a system so nearly singular that a
  // coefficient overflowed or became NaN.
  for (double C : tail_C_)
    if (!std::isfinite(C))
      throw LevelError("points potential: the last points do not fix an inverse-power tail");
  return "potential: beyond the last point, A - " + terms + " through the last " +
         std::to_string(unknowns) + " points: C = " + ListText(tail_C_) +
         " cm-1 angstrom^m, A = " + Text(asymptote_) + " cm-1" +
         (points.asymptote ? " (given)" : "");
}

PointsModel::PointsModel(const Points &points, double /*reduced_mass*/) {
  const double length = LengthFactor(points.r_unit);
  const double energy = EnergyFactor(points.energy_unit);
  std::vector<double> r(points.r.size()), V(points.V.size());
  for (std::size_t i = 0; i < r.size(); ++i) {
    r[i] = points.r[i] * length;
    V[i] = points.V[i] * energy;
  }
  // This must precede InversePowerTail, which reads a given asymptote from here and may replace
  // the last point's value. The hint is therefore copied only after that call.
  asymptote_ = points.asymptote ? *points.asymptote * energy : V.back();
  std::string tail_note;
  if (points.tail == TableTail::InversePower)
    tail_note = InversePowerTail(points, r, V);
  hints.asymptote = asymptote_;
  // The well is put at the lowest given point, the first one if several are equal.
  const auto lowest = std::min_element(V.begin(), V.end());
  hints.r_well = r[static_cast<std::size_t>(lowest - V.begin())];
  hints.well_V = *lowest;
  hints.table = true;
  hints.table_front = r.front();
  hints.table_back = r.back();
  spline_ = CubicSpline(r, V);
  notes.push_back("potential: " + std::to_string(r.size()) + " points from " + Text(r.front()) +
                  " to " + Text(r.back()) +
                  " angstrom, cubic spline with end slopes from the cubic through the four end "
                  "points; asymptote " +
                  Text(asymptote_) + " cm-1" + (points.asymptote ? " (given)" : " (last point)"));
  const double front_gap = spline_.FrontValue() - asymptote_;
  if (front_gap > 0 && spline_.EndSlope(true) < 0 && points.inner_wall == InnerWall::InversePower) {
    // The wall A + gap (r_1/r)^n has the slope -n gap / r_1 at r_1, which is solved for n. A slope
    // of -300000 at r_1 = 0.5 with a gap of 50000 gives n = 3.
    inner_power_ = -spline_.EndSlope(true) * r.front() / front_gap;
    notes.push_back("potential: below the first point, an inverse-power wall (r_1/r)^" +
                    Text(inner_power_) + " above the asymptote, matching its value and slope");
  } else if (front_gap > 0 && spline_.EndSlope(true) < 0) {
    // The exponential wall has the slope -decay * gap at the first point; the same slope of
    // -300000 and gap of 50000 give a decay of 6 per angstrom.
    inner_decay_ = -spline_.EndSlope(true) / front_gap;
    notes.push_back("potential: below the first point, an exponential wall matching its value "
                    "and slope");
  } else {
    // Both walls need a first point above the asymptote and a curve that falls there; otherwise
    // the power or decay would not be positive, and a straight line is used.
    notes.push_back("potential: below the first point, the spline's end tangent");
  }
  const double back_gap = asymptote_ - spline_.BackValue();
  if (!tail_note.empty()) {
    // An inverse-power tail takes precedence over the exponential approach, as it does in
    // operator().
    notes.push_back(tail_note);
  } else if (back_gap != 0 && spline_.EndSlope(false) * back_gap > 0) {
    // The product is positive when the end slope leads towards the asymptote, from below or from
    // above, so the decay is positive. A gap of 50 cm-1 and a slope of 100 give 2 per angstrom.
    outer_decay_ = spline_.EndSlope(false) / back_gap;
    notes.push_back("potential: beyond the last point, the asymptote approached exponentially, "
                    "matching the last point's value and slope");
  } else {
    notes.push_back("potential: beyond the last point, constant at the last point's value");
  }
}

double PointsModel::operator()(double r) const {
  if (r < spline_.Front()) {
    // The constructor sets at most one of inner_power_ and inner_decay_, so these tests repeat its
    // choice; with neither set the end tangent remains.
    if (inner_power_ > 0)
      return asymptote_ +
             (spline_.FrontValue() - asymptote_) * std::pow(spline_.Front() / r, inner_power_);
    if (inner_decay_ > 0)
      return asymptote_ +
             (spline_.FrontValue() - asymptote_) * std::exp(-inner_decay_ * (r - spline_.Front()));
    return spline_.FrontValue() + spline_.EndSlope(true) * (r - spline_.Front());
  }
  if (r > spline_.Back()) {
    // tail_m_ is filled only by InversePowerTail, so a non-empty list means that the tail was
    // asked for.
    if (!tail_m_.empty()) {
      double sum = 0;
      for (std::size_t i = 0; i < tail_m_.size(); ++i)
        sum += tail_C_[i] / std::pow(r, tail_m_[i]);
      return asymptote_ - sum;
    }
    if (outer_decay_ != 0)
      return asymptote_ -
             (asymptote_ - spline_.BackValue()) * std::exp(-outer_decay_ * (r - spline_.Back()));
    return spline_.BackValue();
  }
  return spline_(r);
}

namespace {

// y_p(r; a) = (r^p - a^p)/(r^p + a^p), through (a/r)^p or (r/a)^p so that no power overflows.
double Y(double r, double a, int p) {
  // The base of the power is at most 1, so a large p can only drive x to 0 and the result to 1 or
  // -1; at r = a it is 0. For r = 2a and p = 2, x = 0.25 and y = 0.75 / 1.25 = 0.6.
  if (r >= a) {
    const double x = std::pow(a / r, p);
    return (1 - x) / (1 + x);
  }
  const double x = std::pow(r / a, p);
  return (x - 1) / (x + 1);
}

// sum_i c[i] x^i.
double Polynomial(const std::vector<double> &c, double x) {
  double sum = 0;
  for (std::size_t k = c.size(); k-- > 0;)
    sum = sum * x + c[k];
  return sum;
}

} // namespace

MlrModel::MlrModel(const Mlr &form, double /*reduced_mass*/) : mlr_(form) {
  // A q of 0 stands for the same power as p, and is replaced here so that operator() and the note
  // use the real one.
  if (mlr_.q == 0)
    mlr_.q = mlr_.p;
  r_ref_ = form.r_ref.value_or(form.re);
  u_re_ = MlrLongRange(mlr_, mlr_.re);
  // Far out y_p goes to 1 and beta to beta_inf, where exp(-beta_inf) = u_LR(re)/(2 De). The curve
  // De (1 - u_LR/(2 De))^2 is then De - u_LR to first order, which gives the tail its prescribed
  // coefficients.
  beta_inf_ = std::log(2 * mlr_.De / u_re_);
  hints.r_well = mlr_.re;
  hints.well_V = 0;
  hints.asymptote = mlr_.De;
  // The smallest power falls off slowest and so governs the curve at long range.
  hints.tail_power = *std::min_element(mlr_.m.begin(), mlr_.m.end());
  std::string tail;
  for (std::size_t i = 0; i < mlr_.m.size(); ++i)
    tail += (i == 0 ? "" : " + ") + Text(mlr_.C[i]) + "/r^" + std::to_string(mlr_.m[i]);
  notes.push_back("potential: Morse/long-range (MLR), De = " + Text(mlr_.De) +
                  " cm-1, re = " + Text(mlr_.re) + " angstrom, p = " + std::to_string(mlr_.p) +
                  ", q = " + std::to_string(mlr_.q) + ", r_ref = " + Text(r_ref_) +
                  " angstrom, beta = " + ListText(mlr_.beta) +
                  ", beta_inf = ln(2 De/u_LR(re)) = " + Text(beta_inf_) + "; asymptote De");
  notes.push_back("potential: u_LR(r) = " + tail + " (cm-1, angstrom)" +
                  (mlr_.damping == Damping::TangToennies
                       ? ", each term damped by Tang and Toennies' function of b = " +
                             Text(*mlr_.damping_b) + " 1/angstrom"
                       : ", undamped") +
                  "; De - V(r) approaches it far out");
}

double MlrModel::operator()(double r) const {
  // y_p about r_ref blends the two parts of the exponent: at r_ref it is 0 and leaves the
  // polynomial's constant term, and far out it is 1 and leaves beta_inf.
  const double yp_ref = Y(r, r_ref_, mlr_.p);
  const double beta =
      beta_inf_ * yp_ref + (1 - yp_ref) * Polynomial(mlr_.beta, Y(r, r_ref_, mlr_.q));
  // At re the long-range ratio is 1 and the exponent 0, so e = 0 and V = 0, whatever the
  // coefficients are.
  const double e = 1 - MlrLongRange(mlr_, r) / u_re_ * std::exp(-beta * Y(r, mlr_.re, mlr_.p));
  return mlr_.De * e * e;
}

EmoModel::EmoModel(const Emo &form, double /*reduced_mass*/) : emo_(form) {
  r_ref_ = form.r_ref.value_or(form.re);
  hints.r_well = emo_.re;
  hints.well_V = 0;
  hints.asymptote = emo_.De;
  notes.push_back("potential: expanded Morse oscillator (EMO), De = " + Text(emo_.De) +
                  " cm-1, re = " + Text(emo_.re) + " angstrom, p = " + std::to_string(emo_.p) +
                  ", r_ref = " + Text(r_ref_) + " angstrom, beta = " + ListText(emo_.beta) +
                  " 1/angstrom; asymptote De");
}

double EmoModel::operator()(double r) const {
  // At r_ref the variable is 0, so beta is the first coefficient there. With that single
  // coefficient the curve is a plain Morse potential.
  const double beta = Polynomial(emo_.beta, Y(r, r_ref_, emo_.p));
  const double e = 1 - std::exp(-beta * (r - emo_.re));
  return emo_.De * e * e;
}

LennardJonesModel::LennardJonesModel(const LennardJones &form, double /*reduced_mass*/)
    : lj_(form) {
  hints.r_well = lj_.re;
  hints.well_V = 0;
  hints.asymptote = lj_.De;
  hints.tail_power = lj_.m;
  hints.one_well = true;
  // The coefficient of the attractive term in operator(), quoted for the note alone. For n = 12
  // and m = 6 it is 2 De re^6. The division needs n and m to differ.
  const double C = lj_.n * lj_.De * std::pow(lj_.re, lj_.m) / (lj_.n - lj_.m);
  notes.push_back("potential: Lennard-Jones (" + std::to_string(lj_.n) + ", " +
                  std::to_string(lj_.m) + "), De = " + Text(lj_.De) +
                  " cm-1, re = " + Text(lj_.re) + " angstrom; asymptote De, approached as C/r^" +
                  std::to_string(lj_.m) + " with C = n De re^m/(n - m) = " + Text(C) +
                  " cm-1 angstrom^" + std::to_string(lj_.m));
}

double LennardJonesModel::operator()(double r) const {
  const double x = lj_.re / r;
  // At re, x = 1 and the fraction is (m - n)/(n - m) = -1, so adding De puts the minimum at 0; far
  // out both powers vanish and V goes to De.
  return lj_.De * (lj_.m * std::pow(x, lj_.n) - lj_.n * std::pow(x, lj_.m)) / (lj_.n - lj_.m) +
         lj_.De;
}

DunhamModel::DunhamModel(const Dunham &form, double reduced_mass) : dunham_(form) {
  std::string first = "potential: Dunham expansion, a0 = " + Text(dunham_.a0) +
                      " cm-1, re = " + Text(dunham_.re) +
                      " angstrom, [a1, a2, ...] = " + ListText(dunham_.a) +
                      ", energies from the minimum of a0 xi^2 (1 + a1 xi + ...)";
  // The mass serves only the constants quoted in the note; the curve is the same without it, so an
  // unknown mass is no error here, unlike for a Morse curve of we and wexe.
  if (std::isfinite(reduced_mass) && reduced_mass > 0) {
    const double Be = kRotationalFactor / (reduced_mass * dunham_.re * dunham_.re);
    const double a1 = dunham_.a.empty() ? 0 : dunham_.a[0];
    const double a2 = dunham_.a.size() < 2 ? 0 : dunham_.a[1];
    // Coefficients that are not given count as 0. With Be = 10, a1 = -2 and a2 = 3: 10 * (9 - 7) /
    // 8 = 2.5 cm-1.
    const double Y00 = Be * (3 * a2 - 7 * a1 * a1 / 4) / 8;
    first += "; Be = " + Text(Be) +
             " cm-1, we = 2 sqrt(a0 Be) = " + Text(2 * std::sqrt(dunham_.a0 * Be)) +
             " cm-1, Y00 = Be (3 a2 - 7 a1^2/4)/8 = " + Text(Y00) +
             " cm-1 (the levels lie Y00 above Dunham's G(v))";
  }
  FindPolynomialWell(*this, dunham_.re, first, *this);
}

double DunhamModel::operator()(double r) const {
  const double xi = (r - dunham_.re) / dunham_.re;
  // Polynomial starts at a1, so the extra factor xi gives a1 the first power inside the bracket.
  // For a0 = 100, a1 = -2 and xi = 0.1: 100 * 0.01 * (1 - 0.2) = 0.8 cm-1.
  return dunham_.a0 * xi * xi * (1 + xi * Polynomial(dunham_.a, xi));
}

// Hints and notes are copied out of the model once, so the accessors read them without a visit to
// the variant.
Curve::Curve(const PotentialForm &form, double reduced_mass) : model_(ModelOf(form, reduced_mass)) {
  std::visit(
      [this](const auto &model) {
        hints_ = model.hints;
        notes_ = model.notes;
      },
      model_);
}

std::vector<double> Curve::Sample(double r_min, double h, int intervals,
                                  const std::atomic<bool> *cancel) const {
  std::vector<double> V(static_cast<std::size_t>(intervals) + 1);
  // The visit is outside the loops, so the model's type is resolved once and not at each point.
  std::visit(
      [&](const auto &model) {
        for (std::size_t first = 0; first < V.size(); first += kCancelStride) {
          // The flag is read before each stretch, the first included, so a request made before the
          // call stops it with no point computed.
          ThrowIfCancelled(cancel);
          const std::size_t end = std::min(V.size(), first + kCancelStride);
          for (std::size_t i = first; i < end; ++i)
            V[i] = model(r_min + static_cast<double>(i) * h);
        }
      },
      model_);
  return V;
}

std::vector<double> Curve::Values(const std::vector<double> &r) const {
  std::vector<double> V(r.size());
  std::visit(
      [&](const auto &model) {
        for (std::size_t i = 0; i < r.size(); ++i)
          V[i] = model(r[i]);
      },
      model_);
  return V;
}

std::vector<double> EvaluatePotential(const PotentialForm &potential,
                                      const std::vector<double> &r) {
  // The curve is built with the default reduced mass of 0, so a Morse form given by we and wexe
  // throws LevelError here.
  return Curve(potential).Values(r);
}

} // namespace rovib::levels
