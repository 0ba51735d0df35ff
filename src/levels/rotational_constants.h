// Bv, Dv and Hv of a converged level by perturbation theory in x = J(J+1) (Hutson's method),
// written for the Numerov equations themselves so that they are the derivatives of the grid's
// own E(x): E(x0 + s) = E + Bv s - Dv s^2 + Hv s^3 + ...
#pragma once

#include "levels/level_search.h"
#include "levels/numerov.h"

#include <atomic>
#include <vector>

namespace rovib::levels {

struct RotationalConstants {
  double Bv = 0, Dv = 0, Hv = 0;
  // |psi1| / |psi0|: about 1 / (2 rho) for a level whose series in J(J+1) has radius rho, set by
  // the nearest level the rotation couples to it divided by that coupling.
  double first_order_size = 0;
};

// The constants of `level`, found on `problem`; `psi1` is a buffer reused from call to call. A
// set `cancel` stops it (Cancelled) between its passes over the level.
RotationalConstants ComputeRotationalConstants(const RadialProblem &problem,
                                               const FoundLevel &level, std::vector<double> &psi1,
                                               const std::atomic<bool> *cancel = nullptr);

} // namespace rovib::levels
