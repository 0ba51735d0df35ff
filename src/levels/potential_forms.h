// Every potential form as one curve V(r): r in angstrom, V in cm-1, checked on the way in, with
// the well, the asymptote and what is assumed outside a table.
#pragma once

#include "levels/form_models.h"
#include "levels/levels.h"

#include <string>
#include <variant>
#include <vector>

namespace rovib::levels {

namespace detail {
template <typename Variant> struct ModelsOf;
template <typename... Form> struct ModelsOf<std::variant<Form...>> {
  using Type = std::variant<typename ModelFor<Form>::Type...>;
};
} // namespace detail

// The model of each alternative of PotentialForm, in its order.
using CurveModel = detail::ModelsOf<PotentialForm>::Type;

// A validated potential, callable from any number of threads at once.
class Curve {
public:
  // Checks `form` and converts it to angstrom and cm-1; throws LevelError on bad data. The
  // reduced mass (u; 0 when unknown) is needed only by forms given by spectroscopic constants.
  explicit Curve(const PotentialForm &form, double reduced_mass = 0);

  // V(r) in cm-1, r in angstrom.
  double operator()(double r) const {
    return std::visit([r](const auto &model) { return model(r); }, model_);
  }
  // V at r_min + i h for i = 0..intervals; a set `cancel` stops it (Cancelled) within a stretch
  // of kCancelStride points.
  std::vector<double> Sample(double r_min, double h, int intervals,
                             const std::atomic<bool> *cancel = nullptr) const;
  // V at each of `r`.
  std::vector<double> Values(const std::vector<double> &r) const;

  // The bottom of the well (angstrom, cm-1), located to about 1e-4 angstrom.
  double RWell() const { return hints_.r_well; }
  double VWell() const { return hints_.well_V; }
  // The energy levels must lie below (series: the lower of its values at its well's edges).
  double Asymptote() const { return hints_.asymptote; }
  // The well's depth below the asymptote, and whether there is a well at all.
  double Depth() const { return hints_.asymptote - hints_.well_V; }
  bool HasWell() const { return Depth() > 0; }
  // How far a grid may reach (series: to its barriers, else 0.02 and Re + 20 angstrom; otherwise
  // 0 and +inf).
  double RInnerLimit() const { return hints_.r_inner_limit; }
  double ROuterLimit() const { return hints_.r_outer_limit; }
  // Whether the well ends at the curve's own barriers, as a series' does.
  bool IsSeries() const { return hints_.barrier_bounded; }
  // Whether the formula has one well and nothing below a level beyond its turning points.
  bool OneWell() const { return hints_.one_well; }
  // Whether r lies outside the points a table gives, where the curve is extended (angstrom;
  // never for the other forms).
  bool BeyondTable(double r) const {
    return hints_.table && (r < hints_.table_front || r > hints_.table_back);
  }
  // Everything the form's model says about its well.
  const WellHints &Hints() const { return hints_; }
  // One line each on the form, its units and what is assumed outside a table.
  const std::vector<std::string> &Notes() const { return notes_; }
  const CurveModel &Model() const { return model_; }

private:
  CurveModel model_;
  WellHints hints_;
  std::vector<std::string> notes_;
};

} // namespace rovib::levels
