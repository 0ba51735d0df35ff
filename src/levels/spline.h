// A cubic spline through a table of points, with end slopes taken from the cubic through the four
// points at each end (fourth-order accurate up to the ends, where a natural spline is second).
#pragma once

#include <cstddef>
#include <vector>

namespace rovib::levels {

// The interpolant of y(x) through strictly increasing x; evaluating outside [x.front(), x.back()]
// is the caller's business (see Slope for the ends).
class CubicSpline {
public:
  CubicSpline() = default;
  CubicSpline(std::vector<double> x, std::vector<double> y);

  // The spline's value at `at`, which must lie within the table.
  double operator()(double at) const;
  // The spline's slope at the first (`front`) or last end of the table.
  double EndSlope(bool front) const { return front ? slope_front_ : slope_back_; }
  double Front() const { return x_.front(); }
  double Back() const { return x_.back(); }
  double FrontValue() const { return y_.front(); }
  double BackValue() const { return y_.back(); }

private:
  // The index i of the interval x_[i]..x_[i + 1] that holds `at` (the first or last for a point
  // beyond the table).
  std::size_t Interval(double at) const;

  std::vector<double> x_, y_, second_; // second: y'' at every knot
  double slope_front_ = 0, slope_back_ = 0;
  double points_per_length_ = 0; // intervals per unit of x, for the first guess of an interval
};

} // namespace rovib::levels
