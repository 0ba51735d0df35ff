/*
 * Turns the expansion coefficients of a vibrational energy G and a rotational constant B into a
 * potential curve given point by point. RkrTurningPoints checks the constants, builds one
 * quadrature rule and, for a series of energies climbing from the well's bottom, converts the two
 * Klein integrals into an inner and an outer radius. RkrCurve calls it first and lays those pairs
 * out on either side of the minimum in increasing r. Nothing is shared between calls, and unusable
 * constants end in a LevelError.
 */
#include "levels/rkr.h"

#include "levels/note_text.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <utility>

namespace rovib::levels {
namespace {

// The nodes and weights of Gauss-Legendre quadrature on [0, 1], by Newton's method on the
// Legendre polynomial of degree n.
struct Quadrature {
  // Strictly inside (0, 1), from the largest down; weights[k] belongs to nodes[k].
  std::vector<double> nodes;
  std::vector<double> weights;
};

Quadrature GaussLegendre(int n) {
  const double pi = std::acos(-1.0);
  Quadrature rule;
  for (int i = 1; i <= n; ++i) {
    // This usual estimate of the i-th root from the top is close enough for Newton's method to
    // settle on that root and not on a neighbour.
    double x = std::cos(pi * (i - 0.25) / (n + 0.5));
    double derivative = 1;
    for (int iteration = 0; iteration < 100; ++iteration) {
      double p0 = 1, p1 = x;
      for (int k = 2; k <= n; ++k) {
        const double p2 = ((2 * k - 1) * x * p1 - (k - 1) * p0) / k;
        p0 = p1;
        p1 = p2;
      }
      // After the recurrence p1 is P_n(x) and p0 is P_(n-1)(x), which together give the derivative
      // without a second recurrence.
      derivative = n * (x * p1 - p0) / (x * x - 1);
      const double step = p1 / derivative;
      x -= step;
      // Rounding may keep the step above this limit, so the loop is capped as well.
      if (std::fabs(step) < 1e-16)
        break;
    }
    rule.nodes.push_back(0.5 * (1 + x));
    // The weight on [-1, 1] has a 2 on top; the interval of half the length halves it.
    rule.weights.push_back(1 / ((1 - x * x) * derivative * derivative));
  }
  return rule;
}

// Horner's scheme from the highest power down; `first_power` is the power that coefficients[0]
// multiplies. With {100, -1}, x = 0.5 and first power 1: (-1 * 0.5 + 100) * 0.5 = 49.75.
double Polynomial(const std::vector<double> &coefficients, double x, int first_power) {
  double sum = 0;
  for (std::size_t k = coefficients.size(); k-- > 0;)
    sum = sum * x + coefficients[k];
  return sum * std::pow(x, first_power);
}

// G and B as functions of x = v + 1/2, which keeps its digits near the bottom of the well.
double G(const RkrConstants &constants, double x) {
  return Polynomial(constants.G, x, 1);
}
double B(const RkrConstants &constants, double x) {
  return Polynomial(constants.B, x, 0);
}

// G[l] multiplies x^(l+1), hence the factor l + 1.
double GPrime(const RkrConstants &constants, double x) {
  double sum = 0;
  for (std::size_t l = constants.G.size(); l-- > 0;)
    sum = sum * x + static_cast<double>(l + 1) * constants.G[l];
  return sum;
}

// (G(x) - G(y)) / (x - y) = sum_l G_l (x^l - y^l)/(x - y), each quotient the sum of the
// x^k y^(l-1-k): no difference of nearly equal numbers.
double GSlope(const RkrConstants &constants, double x, double y) {
  double sum = 0, h = 1, y_power = 1;
  for (double coefficient : constants.G) {
    sum += coefficient * h;
    // Makes h the quotient for the next power. For x = 3, y = 2 it runs 1, 5, 19, and 19 = (27 -
    // 8) / (3 - 2). At y = x the sum becomes G'(x), so the limit needs no special case.
    y_power *= y;
    h = x * h + y_power;
  }
  return sum;
}

// The Klein integrals f (angstrom) and g (1/angstrom) at x = v + 1/2, with x' = x - t^2:
// int dv'/sqrt(G(v) - G(v')) = int_0^sqrt(x) 2 dt / sqrt((G(x) - G(x'))/t^2), whose integrand is
// smooth on the whole interval.
std::pair<double, double> Klein(const RkrConstants &constants, double Bc, double x,
                                const Quadrature &rule) {
  const double T = std::sqrt(x);
  double f = 0, g = 0;
  for (std::size_t k = 0; k < rule.nodes.size(); ++k) {
    const double t = T * rule.nodes[k];
    const double x_prime = x - t * t;
    // The root needs a positive mean slope, which is why RkrTurningPoints first checks that G
    // rises.
    const double integrand = 2 / std::sqrt(GSlope(constants, x, x_prime));
    f += rule.weights[k] * T * integrand;
    g += rule.weights[k] * T * integrand * B(constants, x_prime);
  }
  return {std::sqrt(Bc) * f, g / std::sqrt(Bc)};
}

} // namespace

std::vector<RkrPoint> RkrTurningPoints(const RkrConstants &constants, double reduced_mass,
                                       double v_max, int per_level) {
  if (constants.G.empty() || constants.B.empty())
    throw LevelError("rkr: needs G (at least the coefficient of v + 1/2) and B (at least Be)");
  for (double c : constants.G)
    if (!std::isfinite(c))
      throw LevelError("rkr: the coefficients of G must be finite numbers");
  for (double c : constants.B)
    if (!std::isfinite(c))
      throw LevelError("rkr: the coefficients of B must be finite numbers");
  if (!(std::isfinite(reduced_mass) && reduced_mass > 0))
    throw LevelError("rkr: the reduced mass must be a positive finite number of u, got " +
                     Text(reduced_mass));
  if (!(std::isfinite(v_max) && v_max >= 0 && v_max <= kMostLevelsPerJ))
    throw LevelError("rkr: v_max must lie between 0 and " + std::to_string(kMostLevelsPerJ) +
                     ", got " + Text(v_max));
  if (per_level < 2 || per_level > 1000)
    throw LevelError("rkr: the points per level must lie between 2 and 1000");
  const double Bc = kRotationalFactor / reduced_mass;
  // G must rise and B stay positive from the bottom to v_max, checked finely enough to see a
  // turn of a polynomial of the degrees that constants have.
  const int checks = 200 * (static_cast<int>(v_max) + 1);
  // k = 0 tests the bottom itself, x = 0, where B must be positive for RkrCurve to take re from
  // it. The negated comparisons also refuse a NaN.
  for (int k = 0; k <= checks; ++k) {
    const double x = (v_max + 0.5) * k / checks, v = x - 0.5;
    if (!(GPrime(constants, x) > 0))
      throw LevelError("rkr: G(v) stops rising at v = " + Text(v) + ", below v_max = " +
                       Text(v_max) + ": the constants do not describe a well up to there");
    if (!(B(constants, x) > 0))
      throw LevelError("rkr: B(v) is not positive at v = " + Text(v) +
                       ", below v_max = " + Text(v_max));
  }
  const Quadrature rule = GaussLegendre(64);
  const int count = per_level * (static_cast<int>(std::ceil(v_max + 0.5)));
  std::vector<RkrPoint> points;
  for (int k = 1; k <= count; ++k) {
    const double share = static_cast<double>(k) / count;
    // Near the bottom the radii move away from re as sqrt(x), so squaring the share spaces them
    // about evenly there. k starts at 1 because at x = 0 both integrals vanish and f / g is
    // undefined; k = count lands on v_max.
    const double x = (v_max + 0.5) * share * share, v = x - 0.5;
    const auto [f, g] = Klein(constants, Bc, x, rule);
    // 2f is the outer radius minus the inner and 2g the difference of their inverses, so f / g is
    // their product. For f = g = 0.5 the root is 1.118 and the radii are 0.618 and 1.618.
    const double root = std::sqrt(f / g + f * f);
    RkrPoint point{v, G(constants, x), root - f, root + f};
    if (!(point.r_inner > 0) || (!points.empty() && !(point.r_inner < points.back().r_inner &&
                                                      point.r_outer > points.back().r_outer)))
      throw LevelError(
          "rkr: the turning points at v = " + Text(v) + " do not enclose those below (inner " +
          Text(point.r_inner) + ", outer " + Text(point.r_outer) +
          " angstrom): the constants do not describe a well up to v_max = " + Text(v_max));
    points.push_back(point);
  }
  return points;
}

Points RkrCurve(const RkrConstants &constants, double reduced_mass, double v_max,
                std::optional<double> asymptote, int per_level) {
  const std::vector<RkrPoint> turning = RkrTurningPoints(constants, reduced_mass, v_max, per_level);
  Points curve;
  // Backwards, since the inner radii shrink as the energy rises.
  for (std::size_t k = turning.size(); k-- > 0;) {
    curve.r.push_back(turning[k].r_inner);
    curve.V.push_back(turning[k].E);
  }
  // The minimum, from Be = Bc / re^2; energies count from here, as G is 0 at x = 0.
  curve.r.push_back(std::sqrt(kRotationalFactor / (reduced_mass * B(constants, 0))));
  curve.V.push_back(0);
  for (const RkrPoint &point : turning) {
    curve.r.push_back(point.r_outer);
    curve.V.push_back(point.E);
  }
  // The turning points are already in strict order, so only re can be out of place or coincide
  // with a neighbour.
  if (!std::is_sorted(curve.r.begin(), curve.r.end()) ||
      std::adjacent_find(curve.r.begin(), curve.r.end()) != curve.r.end())
    throw LevelError("rkr: re from Be does not lie between the innermost turning points: the "
                     "constants G and B do not belong to one curve");
  curve.asymptote = asymptote;
  return curve;
}

} // namespace rovib::levels
