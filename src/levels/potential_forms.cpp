// The three potential forms as one curve V(r): r in angstrom, V in cm-1.
#include "levels/potential_forms.h"

#include "levels/note_text.h"
#include "levels/scale_limits.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <utility>

namespace rovib::levels {
namespace {

bool IsPositive(double value) {
  return std::isfinite(value) && value > 0;
}

double EnergyFactor(EnergyUnit unit) {
  switch (unit) {
  case EnergyUnit::Wavenumber:
    return 1.0;
  case EnergyUnit::Hartree:
    return kHartreeInWavenumbers;
  case EnergyUnit::ElectronVolt:
    return kElectronVoltInWavenumbers;
  }
  return 1.0;
}

double LengthFactor(LengthUnit unit) {
  return unit == LengthUnit::Bohr ? kBohrInAngstrom : 1.0;
}

void CheckMorse(const Morse &morse) {
  if (!IsPositive(morse.De) || !IsPositive(morse.re) || !IsPositive(morse.beta))
    throw LevelError("morse potential: De, re and beta must be positive and finite");
}

void CheckSeries(const Series &series) {
  if (!IsPositive(series.re_bohr))
    throw LevelError("series potential: re_bohr must be positive and finite");
  if (series.coefficients.empty())
    throw LevelError("series potential: no coefficients");
  for (double c : series.coefficients)
    if (!std::isfinite(c))
      throw LevelError("series potential: a coefficient is not a finite number");
}

void CheckPoints(const Points &points) {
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

} // namespace

void CheckPotential(const PotentialForm &potential) {
  if (const auto *morse = std::get_if<Morse>(&potential))
    CheckMorse(*morse);
  else if (const auto *series = std::get_if<Series>(&potential))
    CheckSeries(*series);
  else
    CheckPoints(std::get<Points>(potential));
  CheckScaleLimits(potential);
}

WellEdge ScanForWellEdge(const Curve &V, double from, double step, double until) {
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

Curve::Curve(const PotentialForm &form) {
  CheckPotential(form);
  if (const auto *morse = std::get_if<Morse>(&form)) {
    kind_ = Kind::Morse;
    morse_ = *morse;
    r_well_ = morse->re;
    V_well_ = 0;
    asymptote_ = morse->De;
    r_outer_limit_ = std::numeric_limits<double>::infinity();
    notes_.push_back("potential: Morse, De = " + Text(morse->De) +
                     " cm-1, re = " + Text(morse->re) + " angstrom, beta = " + Text(morse->beta) +
                     " 1/angstrom; asymptote De");
    return;
  }
  if (const auto *series = std::get_if<Series>(&form)) {
    kind_ = Kind::Series;
    series_ = *series;
    FindSeriesWell();
    return;
  }
  const auto &points = std::get<Points>(form);
  const double length = LengthFactor(points.r_unit);
  const double energy = EnergyFactor(points.energy_unit);
  std::vector<double> r(points.r.size()), V(points.V.size());
  for (std::size_t i = 0; i < r.size(); ++i) {
    r[i] = points.r[i] * length;
    V[i] = points.V[i] * energy;
  }
  kind_ = Kind::Points;
  asymptote_ = points.asymptote ? *points.asymptote * energy : V.back();
  const auto lowest = std::min_element(V.begin(), V.end());
  r_well_ = r[static_cast<std::size_t>(lowest - V.begin())];
  V_well_ = *lowest;
  spline_ = CubicSpline(r, V);
  r_outer_limit_ = std::numeric_limits<double>::infinity();
  notes_.push_back("potential: " + std::to_string(r.size()) + " points from " + Text(r.front()) +
                   " to " + Text(r.back()) +
                   " angstrom, cubic spline with end slopes from the cubic through the four end "
                   "points; asymptote " +
                   Text(asymptote_) + " cm-1" + (points.asymptote ? " (given)" : " (last point)"));
  const double front_gap = spline_.FrontValue() - asymptote_;
  if (front_gap > 0 && spline_.EndSlope(true) < 0) {
    inner_decay_ = -spline_.EndSlope(true) / front_gap;
    notes_.push_back("potential: below the first point, an exponential wall matching its value "
                     "and slope");
  } else {
    notes_.push_back("potential: below the first point, the spline's end tangent");
  }
  const double back_gap = asymptote_ - spline_.BackValue();
  if (back_gap != 0 && spline_.EndSlope(false) * back_gap > 0) {
    outer_decay_ = spline_.EndSlope(false) / back_gap;
    notes_.push_back("potential: beyond the last point, the asymptote approached exponentially, "
                     "matching the last point's value and slope");
  } else {
    notes_.push_back("potential: beyond the last point, constant at the last point's value");
  }
}

void Curve::FindSeriesWell() {
  // The lowest point within 1 bohr of the expansion centre, then a finer look about it.
  const double centre = series_.re_bohr * kBohrInAngstrom;
  double best_r = centre;
  double best_V = SeriesValue(centre);
  double step = 1e-3;
  for (int pass = 0; pass < 2; ++pass) {
    const double middle = best_r;
    const double half_width = pass == 0 ? 0.5 : 2e-3;
    for (double r = std::max(middle - half_width, 0.02); r <= middle + half_width; r += step) {
      const double value = SeriesValue(r);
      if (value < best_V) {
        best_V = value;
        best_r = r;
      }
    }
    step = 1e-5;
  }
  r_well_ = best_r;
  V_well_ = best_V;
  // Each side of the well ends at a barrier, or where the series turns away from the curve it
  // was expanded from; failing both, at Re/2 and 2 Re. Levels are counted below the lower end,
  // and only a barrier bounds the grid.
  const WellEdge outer = ScanForWellEdge(*this, r_well_, 1e-4, r_well_ + 20);
  const WellEdge inner = ScanForWellEdge(*this, r_well_, -1e-4, 0.02);
  r_outer_limit_ = outer.kind == WellEdge::Kind::Barrier ? outer.r : r_well_ + 20;
  r_inner_limit_ = inner.kind == WellEdge::Kind::Barrier ? inner.r : 0.02;
  auto end = [&](const WellEdge &edge, double fallback, const char *fallback_name) {
    switch (edge.kind) {
    case WellEdge::Kind::Barrier:
      return std::make_pair(edge.V, "its barrier at " + Text(edge.r) + " angstrom");
    case WellEdge::Kind::Turn:
      return std::make_pair(edge.V, "its turn at " + Text(edge.r) + " angstrom");
    case WellEdge::Kind::None:
      break;
    }
    return std::make_pair(SeriesValue(fallback), std::string(fallback_name));
  };
  const auto [outer_V, outer_name] = end(outer, 2 * centre, "2 Re");
  const auto [inner_V, inner_name] = end(inner, 0.5 * centre, "Re/2");
  asymptote_ = std::min(outer_V, inner_V);
  notes_.push_back("potential: power series of " + std::to_string(series_.coefficients.size()) +
                   " terms about Re = " + Text(series_.re_bohr) +
                   " bohr (hartree, bohr; CODATA 2018), energies from the series' zero");
  notes_.push_back("potential: levels are bound below " + Text(asymptote_) +
                   " cm-1, the lower of the series' values at " + inner_name + " and at " +
                   outer_name +
                   " (a turn: where its slope, fallen past the inflection, rises "
                   "again)");
}

double Curve::SeriesValue(double r) const {
  const double d = r / kBohrInAngstrom - series_.re_bohr;
  double sum = 0;
  for (std::size_t k = series_.coefficients.size(); k-- > 0;)
    sum = (sum + series_.coefficients[k]) * d;
  return sum * kHartreeInWavenumbers;
}

double Curve::PointsValue(double r) const {
  if (r < spline_.Front()) {
    if (inner_decay_ > 0)
      return asymptote_ +
             (spline_.FrontValue() - asymptote_) * std::exp(-inner_decay_ * (r - spline_.Front()));
    return spline_.FrontValue() + spline_.EndSlope(true) * (r - spline_.Front());
  }
  if (r > spline_.Back()) {
    if (outer_decay_ != 0)
      return asymptote_ -
             (asymptote_ - spline_.BackValue()) * std::exp(-outer_decay_ * (r - spline_.Back()));
    return spline_.BackValue();
  }
  return spline_(r);
}

double Curve::operator()(double r) const {
  switch (kind_) {
  case Kind::Morse: {
    const double e = 1 - std::exp(-morse_.beta * (r - morse_.re));
    return morse_.De * e * e;
  }
  case Kind::Series:
    return SeriesValue(r);
  case Kind::Points:
    return PointsValue(r);
  }
  return 0;
}

std::vector<double> Curve::Sample(double r_min, double h, int intervals) const {
  std::vector<double> V(static_cast<std::size_t>(intervals) + 1);
  for (std::size_t i = 0; i < V.size(); ++i)
    V[i] = (*this)(r_min + static_cast<double>(i) * h);
  return V;
}

std::vector<double> EvaluatePotential(const PotentialForm &potential,
                                      const std::vector<double> &r) {
  const Curve curve(potential);
  std::vector<double> V(r.size());
  for (std::size_t i = 0; i < r.size(); ++i)
    V[i] = curve(r[i]);
  return V;
}

} // namespace rovib::levels
