// The three potential forms as one curve V(r): r in angstrom, V in cm-1, checked on the way in,
// with the well, the asymptote and what is assumed outside a table.
#pragma once

#include "levels/levels.h"
#include "levels/spline.h"

#include <string>
#include <vector>

namespace rovib::levels {

// A validated potential, callable from any number of threads at once.
class Curve {
public:
  // Checks `form` and converts it to angstrom and cm-1; throws LevelError on bad data.
  explicit Curve(const PotentialForm &form);

  // V(r) in cm-1, r in angstrom.
  double operator()(double r) const;
  // V at r_min + i h for i = 0..intervals.
  std::vector<double> Sample(double r_min, double h, int intervals) const;

  // The bottom of the well (angstrom, cm-1), located to about 1e-4 angstrom.
  double RWell() const { return r_well_; }
  double VWell() const { return V_well_; }
  // The energy levels must lie below (series: the lower of its values at its well's edges).
  double Asymptote() const { return asymptote_; }
  // The well's depth below the asymptote, and whether there is a well at all.
  double Depth() const { return asymptote_ - V_well_; }
  bool HasWell() const { return Depth() > 0; }
  // How far a grid may reach (series: to its barriers, else 0.02 and Re + 20 angstrom; otherwise
  // 0 and +inf).
  double RInnerLimit() const { return r_inner_limit_; }
  double ROuterLimit() const { return r_outer_limit_; }
  bool IsSeries() const { return kind_ == Kind::Series; }
  // Whether r lies outside the points a table gives, where the curve is extended (angstrom;
  // never for the other forms).
  bool BeyondTable(double r) const {
    return kind_ == Kind::Points && (r < spline_.Front() || r > spline_.Back());
  }
  // One line each on the form, its units and what is assumed outside a table.
  const std::vector<std::string> &Notes() const { return notes_; }

private:
  enum class Kind { Morse, Series, Points };
  double SeriesValue(double r) const;
  double PointsValue(double r) const;
  void FindSeriesWell();

  Kind kind_ = Kind::Morse;
  Morse morse_;
  Series series_;
  CubicSpline spline_;
  double inner_decay_ = 0; // 1/angstrom; 0: extended linearly
  double outer_decay_ = 0; // 1/angstrom; 0: constant beyond the table
  double r_well_ = 0, V_well_ = 0, asymptote_ = 0;
  double r_inner_limit_ = 0, r_outer_limit_ = 0;
  std::vector<std::string> notes_;
};

// Where a curve stops being a well, walking from `from` by `step` (angstrom, either sign) until
// `until`: a barrier (V falls) or a turn (V's slope, having fallen past the inflection, rises
// again, as a truncated series does where it leaves the curve it came from).
struct WellEdge {
  enum class Kind { Barrier, Turn, None } kind = Kind::None;
  double r = 0;
  double V = 0;
};
WellEdge ScanForWellEdge(const Curve &V, double from, double step, double until);

} // namespace rovib::levels
