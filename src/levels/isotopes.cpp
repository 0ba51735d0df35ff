/*
 * Turns an atom's name into an entry of the isotope table, and two entries plus a charge into a
 * reduced mass. A name is split into leading digits and a symbol, and the symbol is checked before
 * the number, so the error thrown names the first part that fails. Lookups scan the table linearly
 * and return references into it, not copies. Input that fails a check ends in a LevelError.
 */
#include "levels/isotopes.h"

#include "levels/levels.h"

#include <cctype>
#include <string>

namespace rovib::levels {
namespace {

bool IsDigit(char c) {
  // The cast matters: std::isdigit is undefined for a negative char, which a non-ASCII byte can
  // be.
  return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

// Null when the symbol is absent or its nuclides all have abundance 0; on a tie the earlier table
// entry wins.
const Isotope *MostAbundant(std::string_view symbol) {
  const Isotope *best = nullptr;
  for (const Isotope &isotope : IsotopeTable())
    if (isotope.symbol == symbol && (best == nullptr || isotope.abundance > best->abundance))
      best = &isotope;
  return best != nullptr && best->abundance > 0 ? best : nullptr;
}

bool KnownSymbol(std::string_view symbol) {
  for (const Isotope &isotope : IsotopeTable())
    if (isotope.symbol == symbol)
      return true;
  return false;
}

} // namespace

const Isotope &FindIsotope(std::string_view name) {
  const std::string quoted = "atom \"" + std::string(name) + "\"";
  if (name == "D" || name == "T")
    return FindIsotope(name == "D" ? "2H" : "3H");
  std::size_t digits = 0;
  while (digits < name.size() && IsDigit(name[digits]))
    ++digits;
  // "35Cl" gives digits = 2 and "Cl"; "C12" gives digits = 0 and "C12", too long to pass as a
  // symbol.
  const std::string_view symbol = name.substr(digits);
  if (symbol.empty() || symbol.size() > 2 || !std::isupper(static_cast<unsigned char>(symbol[0])) ||
      (symbol.size() == 2 && !std::islower(static_cast<unsigned char>(symbol[1]))))
    throw LevelError(quoted +
                     ": write the mass number and the element's symbol, as \"12C\" or \"35Cl\" "
                     "(or \"H\", \"D\", \"T\", or a bare symbol for the most abundant nuclide)");
  if (!KnownSymbol(symbol))
    throw LevelError(quoted + ": no element has the symbol \"" + std::string(symbol) + "\"");
  if (digits == 0) {
    if (const Isotope *isotope = MostAbundant(symbol))
      return *isotope;
    throw LevelError(quoted + ": the element has no stable nuclide: give its mass number");
  }
  // At most three digits also keeps std::stoi below from overflowing.
  if (digits > 3 || name[0] == '0')
    throw LevelError(quoted + ": the mass number must be a whole number from 1 to 999");
  const int A = std::stoi(std::string(name.substr(0, digits)));
  for (const Isotope &isotope : IsotopeTable())
    if (isotope.symbol == symbol && isotope.A == A)
      return isotope;
  // Lists the element's nuclides for the message; KnownSymbol has already ensured there is at
  // least one.
  std::string known;
  for (const Isotope &isotope : IsotopeTable())
    if (isotope.symbol == symbol)
      known += (known.empty() ? "" : ", ") + IsotopeName(isotope);
  throw LevelError(quoted + ": the table of masses has no such nuclide (it has " + known +
                   "); give the masses instead");
}

std::string IsotopeName(const Isotope &isotope) {
  return std::to_string(isotope.A) + std::string(isotope.symbol);
}

double ReducedMassOf(const Isotope &first, const Isotope &second, int charge) {
  // Beyond ten electrons the charge is no molecular ion's (and far beyond, m1 + m2 - charge m_e
  // falls to zero and below).
  if (charge < -kMostIonCharge || charge > kMostIonCharge)
    throw LevelError("charge: must lie between -" + std::to_string(kMostIonCharge) + " and " +
                     std::to_string(kMostIonCharge) + ", not " + std::to_string(charge));
  // Two masses of 1 u with charge +1 give 1 / (2 - 0.00054858) = 0.500137 u, against 0.5 when
  // neutral.
  return first.mass * second.mass / (first.mass + second.mass - charge * kElectronMass);
}

} // namespace rovib::levels
