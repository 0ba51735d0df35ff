# The module's line lists are rovib-levels --transitions' lines, bit for bit: the same columns,
# lifetimes and partition function; rovib.Dipole's three forms; the lock released while the
# lines are computed; bad input raises.
import json
import pickle
import subprocess
import threading

import numpy as np
import pytest
import rovib

from conftest import CO_MASS, CO_MORSE, CO_X

COLUMNS = ["v_upper", "J_upper", "v_lower", "J_lower", "E_upper", "E_lower", "wavenumber",
           "branch", "moment", "honl_london", "A", "intensity"]

TOML = """[molecule]
name = "CO"
reduced_mass = 6.856208638
[potential]
form = "morse"
De = 88575.80407050287
re = 1.128323
beta = 2.324762756737991
[levels]
J = "0..15"
v = "0..4"
energy_origin = "lowest"
[dipole]
form = "polynomial"
r_ref = 1.128323
coefficients = [0.1098, 3.2, -0.5]
[transitions]
T = 500
dv_max = 3
"""


def co_lines(**extra):
    return rovib.transitions(rovib.Morse(*CO_MORSE), CO_MASS,
                             rovib.Dipole(coefficients=[0.1098, 3.2, -0.5], r_ref=1.128323),
                             J="0..15", v=range(5), T=500, energy_origin="lowest", dv_max=3,
                             jobs=2, **extra)


def test_the_lines_are_rovib_levels_lines_to_the_last_bit(rovib_levels_binary, tmp_path):
    (tmp_path / "co.toml").write_text(TOML)
    done = subprocess.run([rovib_levels_binary, "co.toml", "--transitions", "--format", "json"],
                          cwd=tmp_path, capture_output=True, text=True, timeout=120)
    assert done.returncode == 0, done.stderr
    printed = json.loads(done.stdout)
    lines = co_lines()
    assert list(lines) == COLUMNS
    assert len(printed["transitions"]) == len(lines["A"]) > 300
    for k, row in enumerate(printed["transitions"]):
        for column in COLUMNS:
            assert row[column] == lines[column][k], (k, column)
    # The lifetimes and Q(T) as well.
    lifetimes = rovib.lifetimes(rovib.Morse(*CO_MORSE), CO_MASS,
                                rovib.Dipole(coefficients=[0.1098, 3.2, -0.5], r_ref=1.128323),
                                J="0..15", v=range(5), energy_origin="lowest")
    for k, row in enumerate(printed["lifetimes"]):
        assert (row["v"], row["J"], row["E"]) == (lifetimes["v"][k], lifetimes["J"][k],
                                                  lifetimes["E"][k])
        expected = lifetimes["lifetime"][k]
        assert row["lifetime"] == (None if np.isinf(expected) else expected)
    table = rovib.levels(rovib.Morse(*CO_MORSE), CO_MASS, J="0..15", v=range(5))
    assert printed["partition_function"]["Q"] == rovib.partition_function(table, 500)
    assert printed["partition_function"]["levels"] == 80


def test_cut_offs_and_branches_choose_the_lines():
    everything = co_lines()
    strong = co_lines(min_A=1.0, branches="R")
    assert 0 < len(strong["A"]) < len(everything["A"])
    assert set(strong["branch"]) == {"R"} and strong["A"].min() >= 1.0
    assert np.all(np.abs(everything["v_upper"] - everything["v_lower"]) <= 3)
    # The one line of v = 1, J = 0 sets its lifetime, about 30 ms.
    lifetimes = rovib.lifetimes(rovib.Morse(*CO_MORSE), CO_MASS, rovib.Dipole(
        coefficients=[0.1098, 3.2, -0.5], r_ref=1.128323), J=[0, 1], v=[0, 1])
    at = [k for k in range(4) if lifetimes["v"][k] == 1 and lifetimes["J"][k] == 0][0]
    assert 0.026 < lifetimes["lifetime"][at] < 0.030
    assert np.isinf(lifetimes["lifetime"][0])


def test_partition_function_takes_tables_levels_and_arrays_of_T():
    table = rovib.levels(rovib.Morse(*CO_MORSE), CO_MASS, J="0..60", v=[0, 1, 2])
    ladder = rovib.ladder(rovib.Morse(*CO_MORSE), CO_MASS, J="0..60", v=[0, 1, 2])
    T = np.array([10.0, 100.0, 296.0])
    Q = rovib.partition_function(table, T)
    assert list(Q) == [rovib.partition_function(ladder, t) for t in T]
    # Near the rigid rotor's kT/(hcB) + 1/3 for CO (B0 = 1.9229 cm-1).
    assert Q[2] == pytest.approx(296.0 / (1.438776877 * 1.9229) + 1 / 3, rel=2e-3)
    # H2-like weights: odd J three times.
    weighted = rovib.partition_function(table, 296.0, nuclear_spin_weights=[1, 3])
    assert 1.9 * Q[2] < weighted < 2.1 * Q[2]


def test_the_dipole_has_three_forms():
    assert rovib.Dipole(0.5)(1.7) == 0.5
    polynomial = rovib.Dipole(coefficients=[1, 2, 3], r_ref=1.0)
    assert polynomial(1.5) == 1 + 2 * 0.5 + 3 * 0.25
    r = np.linspace(1.0, 3.0, 21)
    points = rovib.Dipole(r=r, M=0.2 * r - 0.03 * r ** 2, r_unit="bohr", moment_unit="au")
    at = np.array([0.6, 1.0, 1.5])
    expected = 2.5417464731818566 * (0.2 * (at / 0.529177210903) - 0.03 * (at / 0.529177210903) ** 2)
    assert np.allclose(points(at), expected, rtol=1e-12, atol=0)
    for dipole in (rovib.Dipole(0.5), polynomial, points):
        again = pickle.loads(pickle.dumps(dipole))
        assert np.array_equal(again(at), dipole(at)) and repr(again) == repr(dipole)
    with pytest.raises(ValueError, match="one form"):
        rovib.Dipole(0.5, coefficients=[1])
    with pytest.raises(ValueError, match="finite"):
        rovib.Dipole(r=r, M=np.where(r > 2, np.nan, r))
    with pytest.raises(ValueError, match="moment_unit"):
        rovib.Dipole(r=r, M=r, moment_unit="esu")
    with pytest.raises(ValueError, match="below Omega"):
        rovib.transitions(rovib.Morse(*CO_MORSE), CO_MASS, rovib.Dipole(0.1), J=[0, 1], Lambda=1)


def test_the_lock_is_released_while_the_lines_are_computed():
    # A thread counts while the lines are computed: with the lock held it could not count at all
    # between the two readings, which the calling thread takes without giving the lock away.
    counter = [0]
    done = threading.Event()

    def count():
        while not done.is_set():
            counter[0] += 1

    thread = threading.Thread(target=count)
    thread.start()
    try:
        before = counter[0]
        lines = rovib.transitions(rovib.Morse(*CO_MORSE), CO_MASS, rovib.Dipole(0.1), J="0..60",
                                  v=range(10), jobs=1)
        after = counter[0]
    finally:
        done.set()
        thread.join()
    assert len(lines["A"]) > 1000
    assert after - before > 100000


def test_levels_behind_the_barrier_and_every_form_take_part():
    h2 = rovib.Morse(39913.14898232094, 0.74144, 1.9044230222853424)
    mass = 0.503912516
    behind = rovib.levels(h2, mass, J=[25, 26], quasibound=True)
    quasi = set(behind["E"][behind["quasibound"]].tolist())
    assert quasi
    lines = rovib.transitions(h2, mass, 0.1, J=[25, 26], quasibound=True)
    assert quasi <= set(lines["E_upper"].tolist()) | set(lines["E_lower"].tolist())
    bound = rovib.transitions(h2, mass, 0.1, J=[25, 26])
    assert not quasi & (set(bound["E_upper"].tolist()) | set(bound["E_lower"].tolist()))
    dunham = rovib.Dunham(re=1.27455, a0=211115.98881125788,
                          a=[-2.364519093869018, 3.664699016998417])
    assert len(rovib.transitions(dunham, 0.979593, 1.0, J=[0, 1], v=[0, 1])["A"]) == 4


def test_the_arguments_are_read_as_levels_reads_them():
    co = rovib.Morse.from_constants(*CO_X, CO_MASS)
    with pytest.raises(rovib.LevelError, match="J asks for 1 twice"):
        rovib.transitions(co, CO_MASS, 0.1, J=[1, 1])
    with pytest.raises(TypeError, match="v must be \"all\", a whole number"):
        rovib.transitions(co, CO_MASS, 0.1, v=True)
    with pytest.raises(ValueError, match="grid has no key"):
        rovib.transitions(co, CO_MASS, 0.1, grid={"r_min": 0.5, "r_max": 3, "n": 10})


def two_levels_lines(dipole=0.1, call=rovib.transitions, **extra):
    return call(rovib.Morse(*CO_MORSE), CO_MASS, dipole, J=[0, 1], v=[0, 1], **extra)


# Every number of the line-list calls is read as levels reads one: a numpy scalar is a number, a
# boolean is none.
NUMBER_ARGUMENTS = {
    "dipole": lambda x: two_levels_lines(x),
    "T": lambda x: two_levels_lines(T=x),
    "abundance": lambda x: two_levels_lines(abundance=x),
    "min_A": lambda x: two_levels_lines(min_A=x),
    "dv_max": lambda x: two_levels_lines(dv_max=x),
    "lifetimes' dipole": lambda x: two_levels_lines(x, call=rovib.lifetimes),
    "Dipole value": lambda x: rovib.Dipole(x)(1.1),
    "Dipole r_ref": lambda x: rovib.Dipole(coefficients=[0.1, 3.2], r_ref=x)(1.1),
    "Dipole at r": lambda x: rovib.Dipole(0.1)(x),
    "partition_function's T": lambda x: rovib.partition_function(
        rovib.levels(rovib.Morse(*CO_MORSE), CO_MASS, J="0..5", v=[0]), x),
}


@pytest.mark.parametrize("argument", NUMBER_ARGUMENTS)
def test_numpy_scalars_are_numbers_and_booleans_are_not(argument):
    call = NUMBER_ARGUMENTS[argument]
    plain = call(1)
    for scalar in (np.int64(1), np.float64(1.0), np.float32(1.0)):
        same = call(scalar)
        if isinstance(plain, dict):
            assert all(np.array_equal(same[key], plain[key]) for key in plain), scalar
        else:
            assert same == plain, scalar
    for boolean in (True, np.bool_(True)):
        with pytest.raises(TypeError, match="must be a"):
            call(boolean)
