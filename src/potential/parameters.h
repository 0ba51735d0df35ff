// The run's 23 input parameters and the constants derived from them with the conversion of the
// potential's atomic units to Angstrom and cm-1: plain data that every phase reads.
#pragma once

#include "textio/working_precision.h"

#include <array>

namespace rovib::potential {

/// cm-1 per hartree, Angstrom per bohr, and the factor of FK: 2 mu / hbar^2 in Angstrom^-2 per
/// cm-1 for a reduced mass of one atomic mass unit.
constexpr textio::WorkingConstant kHartree{219474.64f, 219474.64};
constexpr textio::WorkingConstant kBohr{0.5291771f, 0.5291771};
constexpr textio::WorkingConstant kFKPerMass{0.05932032f, 0.05932032};

/// The 23 input values in reading order; Re, EV and C2..C15 are converted in place.
struct RunParameters {
  double R1 = 0;   // left end of the grid, Angstrom
  double R2 = 0;   // right end of the grid, Angstrom
  double SN = 0;   // number of grid intervals, as read
  double SJ1 = 0;  // rotational quantum number J, as read
  double ENER = 0; // energy estimate, cm-1; the energy loop updates it
  double TRE = 0;  // threshold of the energy correction, cm-1
  double RM = 0;   // reduced mass, atomic mass units
  double Re = 0;   // centre of the power series: bohr as read, Angstrom after conversion
  double EV = 0;   // energy of the valley: hartree as read, cm-1 after conversion
  /// C[k] is Ck, the coefficient of (X - Re)^(k-1), for k = 2..15 (C[0], C[1] unused).
  std::array<double, 16> C{};
};

/// The constants computed once from the parameters; `Real` is the working precision, float
/// in the default mode.
template <typename Real> struct DerivedConstants {
  double FK = 0;    // 2 mu / hbar^2: cm-1 to Angstrom^-2
  Real H = 0;       // grid step, Angstrom
  Real H2K = 0;     // H^2 FK
  Real H2K12 = 0;   // H^2 FK / 12
  Real AL = 0;      // projection quantum number Lambda, always 0
  Real HARTREE = 0; // cm-1 per hartree
  Real BOHR = 0;    // Angstrom per bohr
};

/// Fills `derived` and converts Re, EV and C2..C15 of `params` in place.
template <typename Real>
void DeriveConstants(RunParameters &params, DerivedConstants<Real> &derived);

} // namespace rovib::potential
