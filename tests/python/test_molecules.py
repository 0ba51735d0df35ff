"""The table of nuclides in the module: the masses of atoms and the reduced masses they give."""

import pytest
import rovib


@pytest.mark.parametrize("atom, mass", [("H", 1.00782503223), ("D", 2.01410177812),
                                        ("16O", 15.99491461957), ("Cl", 34.968852682)])
def test_atomic_masses(atom, mass):
    assert rovib.atomic_mass(atom) == mass


def test_reduced_masses_of_isotopologues_and_ions():
    assert rovib.reduced_mass("12C", "16O") == pytest.approx(6.856208638, abs=5e-10)
    assert rovib.reduced_mass("12C", "18O") == pytest.approx(7.1998655343, abs=1e-10)
    cation = rovib.reduced_mass("12C", "16O", charge=1)
    assert cation == pytest.approx(12 * 15.99491461957 / (27.99491461957 - 5.48579909065e-4),
                                   rel=1e-15)


@pytest.mark.parametrize("atom, part", [("14O", "no such nuclide"), ("Xx", "no element"),
                                        ("12c", "mass number")])
def test_bad_names_raise(atom, part):
    with pytest.raises(ValueError, match=part):
        rovib.atomic_mass(atom)
