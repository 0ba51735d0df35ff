// The atomic masses of the nuclides, and the reduced mass of a diatomic molecule named by its
// atoms ("12C", "16O", "H", "D", "35Cl", ...).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace rovib::levels {

// The electron's mass in u (CODATA 2018).
inline constexpr double kElectronMass = 5.48579909065e-4;

// One nuclide: the mass of its neutral atom (u, electrons included) and its natural abundance
// (percent; 0 for a nuclide not found in nature).
struct Isotope {
  int Z = 0;
  int A = 0;
  std::string_view symbol;
  double mass = 0;
  double abundance = 0;
};

// Every nuclide of the table, in the order of Z, then A.
const std::vector<Isotope> &IsotopeTable();

// The nuclide an atom's name gives: the mass number before the symbol ("12C", "35Cl"), "D" and
// "T" for 2H and 3H, or a bare symbol ("H", "Cl") for the element's most abundant nuclide; throws
// LevelError naming what is wrong.
const Isotope &FindIsotope(std::string_view name);

// The name of a nuclide as it is written in notes ("12C", "1H").
std::string IsotopeName(const Isotope &isotope);

// The reduced mass (u) of the molecule of two atoms, of total charge `charge` (in units of e;
// positive for a cation): m1 m2 / (m1 + m2 - charge m_e), Watson's charge-modified reduced mass,
// which is the plain one for a neutral molecule.
// A charge beyond kMostIonCharge either way throws LevelError.
double ReducedMassOf(const Isotope &first, const Isotope &second, int charge = 0);

// The largest charge (in units of e, either sign) ReducedMassOf takes.
inline constexpr int kMostIonCharge = 10;

} // namespace rovib::levels
