// Honl-London factors of singlet bands (Lambda = Omega): Sigma-Sigma, Pi-Sigma, Sigma-Pi, Pi-Pi
// and within one state, normalised to hold both Lambda-doublet components of a level.
#pragma once

namespace rovib::levels {

enum class Branch { P, Q, R };

// The branch of a line from J_lower to J_upper: P (J_upper = J_lower - 1), Q, R (+1).
Branch BranchOf(double J_upper, double J_lower);

// "P", "Q" or "R".
const char *BranchName(Branch branch);

// 2 - delta(0, Lambda): the number of Lambda-doublet components a level of the state holds.
int LambdaDegeneracy(int Lambda);

// The Honl-London factor S(J_upper, J_lower) of a singlet band (or of lines within one state,
// Lambda_upper = Lambda_lower), 0 for a line the selection rules forbid (|dJ| > 1, |dLambda| > 1,
// J below Lambda, a Q line of Sigma-Sigma). Both Lambda-doublet components count, so that
// summed over the branches S = (2 - delta(0, Lambda_upper + Lambda_lower)) (2 J_lower + 1); the
// Einstein A of a line is then (64 pi^4 / 3 h) nu^3 |M|^2 S / ((2 - delta(0, Lambda_upper))
// (2 J_upper + 1)).
double HonlLondon(int Lambda_upper, int Lambda_lower, double J_upper, double J_lower);

} // namespace rovib::levels
