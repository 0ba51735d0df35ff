// A cubic spline through a table of points, with end slopes taken from the cubic through the four
// points at each end.
#include "levels/spline.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace rovib::levels {
namespace {

// The slope at x[at] of the cubic through the four points x[first..first+3].
double FourPointSlope(const std::vector<double> &x, const std::vector<double> &y, std::size_t first,
                      std::size_t at) {
  const double t = x[at];
  double slope = 0;
  for (std::size_t j = first; j < first + 4; ++j) {
    // d/dt of the Lagrange basis polynomial of node j.
    double denominator = 1;
    for (std::size_t k = first; k < first + 4; ++k)
      if (k != j)
        denominator *= x[j] - x[k];
    double numerator = 0;
    for (std::size_t skip = first; skip < first + 4; ++skip) {
      if (skip == j)
        continue;
      double product = 1;
      for (std::size_t k = first; k < first + 4; ++k)
        if (k != j && k != skip)
          product *= t - x[k];
      numerator += product;
    }
    slope += y[j] * numerator / denominator;
  }
  return slope;
}

} // namespace

CubicSpline::CubicSpline(std::vector<double> x, std::vector<double> y)
    : x_(std::move(x)), y_(std::move(y)), second_(x_.size(), 0.0) {
  const std::size_t n = x_.size();
  points_per_length_ = static_cast<double>(n - 1) / (x_.back() - x_.front());
  slope_front_ = FourPointSlope(x_, y_, 0, 0);
  slope_back_ = FourPointSlope(x_, y_, n - 4, n - 1);
  // The clamped spline's tridiagonal system for the second derivatives, by elimination.
  std::vector<double> diagonal(n), upper(n), rhs(n);
  const double h0 = x_[1] - x_[0];
  diagonal[0] = 2 * h0;
  upper[0] = h0;
  rhs[0] = 6 * ((y_[1] - y_[0]) / h0 - slope_front_);
  for (std::size_t i = 1; i + 1 < n; ++i) {
    const double left = x_[i] - x_[i - 1];
    const double right = x_[i + 1] - x_[i];
    diagonal[i] = 2 * (left + right);
    upper[i] = right;
    rhs[i] = 6 * ((y_[i + 1] - y_[i]) / right - (y_[i] - y_[i - 1]) / left);
    const double factor = left / diagonal[i - 1];
    diagonal[i] -= factor * upper[i - 1];
    rhs[i] -= factor * rhs[i - 1];
  }
  const double last = x_[n - 1] - x_[n - 2];
  diagonal[n - 1] = 2 * last;
  rhs[n - 1] = 6 * (slope_back_ - (y_[n - 1] - y_[n - 2]) / last);
  const double factor = last / diagonal[n - 2];
  diagonal[n - 1] -= factor * upper[n - 2];
  rhs[n - 1] -= factor * rhs[n - 2];
  second_[n - 1] = rhs[n - 1] / diagonal[n - 1];
  for (std::size_t i = n - 1; i-- > 0;)
    second_[i] = (rhs[i] - upper[i] * second_[i + 1]) / diagonal[i];
}

std::size_t CubicSpline::Interval(double at) const {
  // Most tables are spaced nearly evenly: the interval the mean spacing points to, or one a few
  // steps from it. Each step goes one way only, towards the interval.
  const std::size_t last = x_.size() - 2;
  const double guess = (at - x_.front()) * points_per_length_;
  std::size_t i = 0;
  if (guess > 0) // and not NaN
    i = guess < static_cast<double>(last) ? static_cast<std::size_t>(guess) : last;
  for (int step = 0; step < 4; ++step) {
    if (i > 0 && at < x_[i])
      --i;
    else if (i < last && !(at < x_[i + 1]))
      ++i;
    else
      return i;
  }
  // Further off (a table of uneven spacing): the last knot at or below `at` among the inner ones.
  const auto above = std::upper_bound(x_.begin() + 1, x_.end() - 1, at);
  return static_cast<std::size_t>(above - x_.begin()) - 1;
}

double CubicSpline::operator()(double at) const {
  const std::size_t i = Interval(at);
  const double h = x_[i + 1] - x_[i];
  const double a = (x_[i + 1] - at) / h;
  const double b = 1 - a;
  return a * y_[i] + b * y_[i + 1] +
         ((a * a * a - a) * second_[i] + (b * b * b - b) * second_[i + 1]) * h * h / 6;
}

} // namespace rovib::levels
