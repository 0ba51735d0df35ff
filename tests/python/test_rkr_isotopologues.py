# The RKR curve in the module (callable, shown, pickled, its turning points, its levels those of
# rovib-levels to the last bit) and the levels of several isotopologues as one table, the same
# as each one's own and as rovib-levels' run of a list of atoms.
import pickle
import subprocess

import numpy as np
import pytest
import rovib

from conftest import CO_MASS, program_levels_and_curve

WE, BE = 2169.81358, 1.93128087
ROTATION = 16.857629206  # hbar^2/(2 u angstrom^2), cm-1
CO_RKR = 'form = "rkr"\nG = [2169.81358, -13.28831]\nB = [1.93128087, -0.01750441]\nv_max = 30\n'


def co_rkr():
    return rovib.Rkr(G=[2169.81358, -13.28831], B=[1.93128087, -0.01750441], v_max=30)


def test_an_rkr_curve_of_a_harmonic_g_and_a_constant_b_is_its_closed_form():
    # f = (r+ - r-)/2 = |r^2 - re^2|/(2 r) and G = we^2 mu f^2 / (4 hbar^2/2): the spline through
    # 40 points a level holds it to 1e-6 cm-1 (measured: 2e-9 cm-1 here).
    curve = rovib.Rkr([WE], [BE], 10, points_per_level=40)
    r = np.linspace(1.0, 1.35, 15)
    f = np.abs(r * r - ROTATION / (CO_MASS * BE)) / (2 * r)
    assert curve(r, reduced_mass=CO_MASS) == pytest.approx(WE * WE * CO_MASS * f * f /
                                                          (4 * ROTATION), abs=1e-6)
    points = curve.turning_points(CO_MASS)
    assert list(points) == ["v", "E", "r_inner", "r_outer"]
    assert len(points["v"]) == 40 * 11 and points["v"][-1] == 10
    assert points["E"] == pytest.approx(WE * (points["v"] + 0.5), rel=1e-14)
    with pytest.raises(rovib.LevelError, match="needs the reduced mass"):
        curve(1.1)


def test_an_rkr_curve_survives_pickle_and_shows_its_keys():
    curve = co_rkr()
    assert repr(curve) == ("rovib.Rkr(G=[2169.81358, -13.28831], B=[1.93128087, -0.01750441], "
                           "v_max=30, points_per_level=20)")
    copy = pickle.loads(pickle.dumps(curve))
    r = np.linspace(0.9, 1.7, 9)
    assert np.array_equal(copy(r, reduced_mass=CO_MASS), curve(r, reduced_mass=CO_MASS))
    assert eval(repr(curve), {"rovib": rovib})(1.2, reduced_mass=CO_MASS) == \
        curve(1.2, reduced_mass=CO_MASS)
    with pytest.raises(rovib.LevelError, match="G\\(v\\) stops rising"):
        rovib.levels(rovib.Rkr([WE, -13.28831], [BE], 90), CO_MASS, v=[0])


def test_an_rkr_curves_levels_are_rovib_levels_to_the_last_bit(rovib_levels_binary, tmp_path):
    E, r, V = program_levels_and_curve(rovib_levels_binary, tmp_path, CO_RKR, CO_MASS, [0, 2],
                                       [0, 3], "0.9,1.7,8")
    assert E == rovib.levels(co_rkr(), CO_MASS, J=[0, 2], v=[0, 3])["E"].tolist()
    assert V == co_rkr()(np.array(r), reduced_mass=CO_MASS).tolist()


ATOMS = [("12C", "16O"), ("13C", "16O"), ("12C", "18O")]


def test_the_isotopologues_table_is_each_ones_levels_one_after_the_other(co_x):
    table = rovib.isotopologues(co_x, ATOMS, J=[0, 1], v=[0, 1])
    assert list(table)[:2] == ["isotopologue", "v"]
    assert table["isotopologue"].tolist() == [name for name in ("12C16O", "13C16O", "12C18O")
                                              for _ in range(4)]
    for k, (first, second) in enumerate(ATOMS):
        own = rovib.levels(co_x, rovib.reduced_mass(first, second), J=[0, 1], v=[0, 1])
        assert table["E"][4 * k:4 * k + 4].tolist() == own["E"].tolist()
        assert table.tables[first + second]["Bv"].tolist() == own["Bv"].tolist()
        assert table.reduced_mass[first + second] == own.reduced_mass
    assert table.notes[0].startswith("12C16O: ")
    copy = pickle.loads(pickle.dumps(table))
    assert copy["isotopologue"].tolist() == table["isotopologue"].tolist()
    assert copy.reduced_mass == table.reduced_mass
    charged = rovib.isotopologues(co_x, ATOMS[:1], v=[0], charge=1)
    assert charged.reduced_mass["12C16O"] == rovib.reduced_mass("12C", "16O", 1)


def test_the_isotopologues_table_is_rovib_levels_one(co_x, rovib_levels_binary, tmp_path):
    (tmp_path / "in.toml").write_text(
        '[molecule]\natoms = [["12C", "16O"], ["13C", "16O"], ["12C", "18O"]]\n[potential]\n'
        'form = "morse"\nwe = 2169.81358\nwexe = 13.28831\nre = 1.128323\n'
        '[levels]\nJ = [0, 3]\nv = [0, 2]\n')
    done = subprocess.run([rovib_levels_binary, "in.toml", "--format", "csv"],
                          capture_output=True, text=True, cwd=tmp_path, timeout=120)
    assert done.returncode == 0, done.stderr
    rows = [line.split(",") for line in done.stdout.splitlines() if not line.startswith("#")]
    assert rows[0][:2] == ["isotopologue", "v"]
    table = rovib.isotopologues(rovib.Morse(we=2169.81358, wexe=13.28831, re=1.128323), ATOMS,
                                J=[0, 3], v=[0, 2])
    assert [row[0] for row in rows[1:]] == table["isotopologue"].tolist()
    assert [float(row[3]) for row in rows[1:]] == table["E"].tolist()
    # we and wexe are 12C16O's: its curve is every isotopologue's.
    fixed = rovib.isotopologues(rovib.Morse.from_constants(2169.81358, 13.28831, 1.128323,
                                                           rovib.reduced_mass("12C", "16O")),
                                ATOMS, J=[0, 3], v=[0, 2])
    assert fixed["E"] == pytest.approx(table["E"], abs=1e-9)


@pytest.mark.parametrize("atoms, error, message", [
    ([("12C",), ("13C", "16O")], ValueError, "must name two atoms, not 1"),
    (["12C", ("13C", "16O")], TypeError, "must be a pair of atoms"),
    ("12C16O", TypeError, "must be a list of pairs"),
    ([("12C", "16O"), ("12C", "16O")], ValueError, "names 12C16O twice"),
    ([("12C", "99O")], ValueError, "no such nuclide"),
    ([], ValueError, "at least one isotopologue"),
])
def test_a_bad_list_of_atoms_is_refused(co_x, atoms, error, message):
    with pytest.raises(error, match=message):
        rovib.isotopologues(co_x, atoms, v=[0])
