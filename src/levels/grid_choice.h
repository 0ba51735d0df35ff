// The grid when the caller gives none: its ends from the WKB decay of the highest level's tails,
// its step from Numerov's h^4 error measured on two coarse grids.
#pragma once

#include "levels/levels.h"
#include "levels/potential_forms.h"

#include <map>
#include <string>
#include <vector>

namespace rovib::levels {

struct GridChoice {
  GridSpec grid;
  std::vector<std::string> notes;
  double least_step = 0;      // angstrom: finer, rounding overtakes the h^4 error (0: unknown)
  double h4_coefficient = 0;  // the largest c of the sample levels' errors c h^4, cm-1/angstrom^4
  double rounding_growth = 0; // a of the rounding error a / h^2, cm-1 angstrom^2
  // The sample levels' energies at J = 0 on the grid chosen, by v: the finer pilot's moved by
  // their own c h^4 to the grid's step (first estimates for the search).
  std::map<int, double> estimates;
};

// A grid on which every level `request` asks for (J as asked) has decayed tails and an energy
// error below 25 times the request's tolerance; Bc = hbar^2/(2 mu) in cm-1 angstrom^2.
GridChoice ChooseGrid(const Curve &curve, double Bc, const LevelRequest &request);

// The coarse grid that holds every level bound by more than kUnfittedBindingFraction of the well
// depth: the first of the two pilot grids ChooseGrid measures on. The curve must have a well.
GridSpec HoldingGrid(const Curve &curve, double Bc);

// The grid's ends for levels up to E (cm-1): each turning point of V widened until the tail's
// WKB action reaches `decay`, within the curve's limits.
void GridEnds(const Curve &curve, double Bc, double E, double decay, double &r_min, double &r_max);

// About the number of levels below the asymptote at J(J+1) = x, by WKB: the phase integral of
// the well at the asymptote over pi, plus a half, on `samples` samples of the curve (the
// default: the count to about 1e-5; a fortieth of them gives a first look, to a level or so).
inline constexpr int kWkbSamples = 200000;
int WkbBoundCount(const Curve &curve, double Bc, double x, int samples = kWkbSamples);

// The energy up to which "all" levels are sought when choosing a grid: the levels bound by less
// than this fraction of the well depth need not fit.
inline constexpr double kUnfittedBindingFraction = 1e-4;

} // namespace rovib::levels
