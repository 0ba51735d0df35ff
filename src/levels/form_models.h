// The curve of each potential form, in angstrom and cm-1: its V(r), its hints about the well
// and its notes. Curve (potential_forms.h) holds one of these and dispatches to it.
#pragma once

#include "levels/levels.h"
#include "levels/spline.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace rovib::levels {

// What the level search is told about a curve's well.
struct WellHints {
  double r_well = 0;    // the bottom of the well, angstrom (to about 1e-4 angstrom)
  double well_V = 0;    // cm-1
  double asymptote = 0; // the levels must lie below, cm-1
  // How far a grid may reach (angstrom).
  double r_inner_limit = 0;
  double r_outer_limit = std::numeric_limits<double>::infinity();
  // Whether the well ends at barriers of the curve itself (a series), so that the levels of a
  // grid are bounded by the top within the grid.
  bool barrier_bounded = false;
  // A table's first and last radius, outside which the curve is an extension (angstrom).
  bool table = false;
  double table_front = 0, table_back = 0;
  // How the curve approaches its asymptote: as -C/r^tail_power (0: exponentially, or not at all).
  int tail_power = 0;
  // The curve falls to r_well and rises from it, as its formula shows for any parameters: beyond
  // a turning point no second well can lie.
  bool one_well = false;
};

// The parts every model has: the hints and the notes.
struct ModelBase {
  WellHints hints;
  std::vector<std::string> notes; // one line each on the form, its units, its extensions
};

class MorseModel : public ModelBase {
public:
  MorseModel(const Morse &form, double reduced_mass);
  double operator()(double r) const {
    const double e = 1 - std::exp(-beta_ * (r - re_));
    return De_ * e * e;
  }
  // The curve as De, re and beta (those a curve of we and wexe takes for its reduced mass).
  Morse MassFree() const { return Morse{De_, re_, beta_}; }

private:
  double De_ = 0, re_ = 0, beta_ = 0;
};

class SeriesModel : public ModelBase {
public:
  SeriesModel(const Series &form, double reduced_mass);
  double operator()(double r) const;

private:
  Series series_;
};

class PointsModel : public ModelBase {
public:
  PointsModel(const Points &form, double reduced_mass);
  double operator()(double r) const;

private:
  // Sets the inverse-power tail (and the asymptote when it follows) from the points `r`, `V`
  // (angstrom, cm-1); returns its note.
  std::string InversePowerTail(const Points &points, const std::vector<double> &r,
                               const std::vector<double> &V);

  CubicSpline spline_;
  double asymptote_ = 0;
  double inner_decay_ = 0; // 1/angstrom; 0: extended linearly
  double inner_power_ = 0; // the inverse power of the wall, when it is one
  double outer_decay_ = 0; // 1/angstrom; 0: constant beyond the table
  // An inverse-power tail beyond the table: asymptote_ - sum tail_C_[i]/r^tail_m_[i].
  std::vector<int> tail_m_;
  std::vector<double> tail_C_;
};

class MlrModel : public ModelBase {
public:
  MlrModel(const Mlr &form, double reduced_mass);
  double operator()(double r) const;

private:
  Mlr mlr_;
  double r_ref_ = 0, u_re_ = 0, beta_inf_ = 0;
};

class EmoModel : public ModelBase {
public:
  EmoModel(const Emo &form, double reduced_mass);
  double operator()(double r) const;

private:
  Emo emo_;
  double r_ref_ = 0;
};

class LennardJonesModel : public ModelBase {
public:
  LennardJonesModel(const LennardJones &form, double reduced_mass);
  double operator()(double r) const;

private:
  LennardJones lj_;
};

class DunhamModel : public ModelBase {
public:
  DunhamModel(const Dunham &form, double reduced_mass);
  double operator()(double r) const;

private:
  Dunham dunham_;
};

// The turning points of an RKR curve, built once, acting as a points curve.
class RkrModel : public ModelBase {
public:
  RkrModel(const Rkr &form, double reduced_mass);
  double operator()(double r) const { return points_(r); }
  const Points &TurningPoints() const { return turning_points_; }

private:
  RkrModel(const Rkr &form, double reduced_mass, const Points &curve);

  PointsModel points_;
  Points turning_points_;
};

// The model of each form; a form without one fails to compile in Curve.
template <typename Form> struct ModelFor;
template <> struct ModelFor<Morse> { using Type = MorseModel; };
template <> struct ModelFor<Series> { using Type = SeriesModel; };
template <> struct ModelFor<Points> { using Type = PointsModel; };
template <> struct ModelFor<Mlr> { using Type = MlrModel; };
template <> struct ModelFor<Emo> { using Type = EmoModel; };
template <> struct ModelFor<LennardJones> { using Type = LennardJonesModel; };
template <> struct ModelFor<Dunham> { using Type = DunhamModel; };
template <> struct ModelFor<Rkr> { using Type = RkrModel; };

} // namespace rovib::levels
