// Honl-London factors of singlet bands (Lambda = Omega): Sigma-Sigma, Pi-Sigma, Sigma-Pi, Pi-Pi
// and within one state, normalised to hold both Lambda-doublet components of a level.
#pragma once

namespace rovib::levels {

enum class Branch { P, Q, R };

// The branch of a line from lower_J to upper_J: P (upper_J = lower_J - 1), Q, R (+1).
Branch BranchOf(double upper_J, double lower_J);

// "P", "Q" or "R".
const char *BranchName(Branch branch);

// 2 - delta(0, Lambda): the number of Lambda-doublet components a level of the state holds.
int LambdaDegeneracy(int Lambda);

// The Honl-London factor S(upper_J, lower_J) of a singlet band (or of lines within one state,
// upper_Lambda = lower_Lambda), 0 for a line the selection rules forbid (|dJ| > 1, |dLambda| > 1,
// J below Lambda, a Q line of Sigma-Sigma). Both Lambda-doublet components count, so that
// summed over the branches S = (2 - delta(0, upper_Lambda + lower_Lambda)) (2 lower_J + 1); the
// Einstein A of a line is then (64 pi^4 / 3 h) nu^3 |M|^2 S / ((2 - delta(0, upper_Lambda))
// (2 upper_J + 1)).
double HonlLondon(int upper_Lambda, int lower_Lambda, double upper_J, double lower_J);

} // namespace rovib::levels
