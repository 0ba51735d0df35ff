// Honl-London factors from Herzberg's formulas for singlets, scaled to count both
// Lambda-doublet components (the convention of Whiting et al. and of Hansson and Watson).
#include "levels/honl_london.h"

#include <algorithm>
#include <cmath>

namespace rovib::levels {

Branch BranchOf(double upper_J, double lower_J) {
  if (upper_J > lower_J + 0.5)
    return Branch::R;
  if (upper_J < lower_J - 0.5)
    return Branch::P;
  return Branch::Q;
}

const char *BranchName(Branch branch) {
  switch (branch) {
  case Branch::P:
    return "P";
  case Branch::Q:
    return "Q";
  case Branch::R:
    return "R";
  }
  return "?";
}

int LambdaDegeneracy(int Lambda) {
  return Lambda == 0 ? 1 : 2;
}

double HonlLondon(int upper_Lambda, int lower_Lambda, double upper_J, double lower_J) {
  const double dJ = upper_J - lower_J;
  const int dLambda = upper_Lambda - lower_Lambda;
  if (std::fabs(std::fabs(dJ) - std::round(std::fabs(dJ))) > 1e-9 || std::fabs(dJ) > 1.5 ||
      std::abs(dLambda) > 1 || upper_J < upper_Lambda || lower_J < lower_Lambda)
    return 0;
  const Branch branch = BranchOf(upper_J, lower_J);
  const double J = lower_J;
  const double L = lower_Lambda;
  double S = 0;
  if (dLambda == 0) {
    // Herzberg's factors, which sum to 2J + 1; both components of a Lambda > 0 level: twice.
    switch (branch) {
    case Branch::R:
      S = (J + 1 + L) * (J + 1 - L) / (J + 1);
      break;
    case Branch::Q:
      S = L == 0 ? 0.0 : (2 * J + 1) * L * L / (J * (J + 1));
      break;
    case Branch::P:
      S = J == 0 ? 0.0 : (J + L) * (J - L) / J;
      break;
    }
    S *= LambdaDegeneracy(lower_Lambda);
  } else {
    // Herzberg's factors times 4 (his sum (2J + 1)/2 becomes 2 (2J + 1)); d = +1 or -1.
    const double d = dLambda;
    switch (branch) {
    case Branch::R:
      S = (J + 2 + d * L) * (J + 1 + d * L) / (J + 1);
      break;
    case Branch::Q:
      S = J == 0 ? 0.0 : (J + 1 + d * L) * (J - d * L) * (2 * J + 1) / (J * (J + 1));
      break;
    case Branch::P:
      S = J == 0 ? 0.0 : (J - 1 - d * L) * (J - d * L) / J;
      break;
    }
  }
  return std::max(S, 0.0);
}

} // namespace rovib::levels
