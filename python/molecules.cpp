// The module's table of nuclides: atomic masses and the reduced mass of a molecule named by its
// atoms.
#include "molecules.h"

#include "levels/isotopes.h"

#include <pybind11/stl.h>
#include <string>

namespace py = pybind11;
using namespace py::literals;

namespace rovib::python {

// Registers functions that look an atom up by name through levels::FindIsotope and pass the entry
// to the library for its mass, its name or a reduced mass. Nothing is kept here between calls.
void DefineMolecules(py::module_ &m) {
  m.def(
      "atomic_mass", [](const std::string &atom) { return levels::FindIsotope(atom).mass; },
      "atom"_a,
      R"(The mass of a neutral atom, electrons included, from the table of nuclides.

Parameters
----------
atom : str
    The mass number and the element's symbol ("12C", "35Cl"), "D" or "T", or a bare symbol
    ("H", "Cl") for the element's most abundant nuclide.

Returns
-------
float
    The mass in u.

Raises
------
ValueError
    When the name is not one of a nuclide of the table.

Examples
--------
>>> rovib.atomic_mass("16O")
15.99491461957
)");
  // The name is built from the entry found, not from the text given, so different names of one
  // nuclide give the same answer.
  m.def(
      "isotope_name",
      [](const std::string &atom) { return levels::IsotopeName(levels::FindIsotope(atom)); },
      "atom"_a,
      "The name of the nuclide an atom's name gives, as the notes write it (\"D\": \"2H\").");
  m.def(
      "reduced_mass",
      [](const std::string &first, const std::string &second, int charge) {
        // Both atoms are looked up as neutral ones; the charge enters only here. With charge 0 the
        // formula is m1 m2 / (m1 + m2): for 12C and 16O, 12 * 15.99491461957 / 27.99491461957 =
        // 6.856208638.
        return levels::ReducedMassOf(levels::FindIsotope(first), levels::FindIsotope(second),
                                     charge);
      },
      "first"_a, "second"_a, "charge"_a = 0,
      R"(The reduced mass of a diatomic molecule named by its atoms.

Parameters
----------
first, second : str
    The atoms, named as for `atomic_mass`.
charge : int, optional
    The molecule's charge in units of e (positive for a cation): the reduced mass is then
    Watson's m1 m2 / (m1 + m2 - charge m_e).

Returns
-------
float
    The reduced mass in u.

Raises
------
ValueError
    When a name is not one of a nuclide of the table.

Examples
--------
>>> round(rovib.reduced_mass("12C", "16O"), 9)
6.856208638
>>> round(rovib.reduced_mass("13C", "16O"), 9)
7.172412501
)");
}

} // namespace rovib::python
