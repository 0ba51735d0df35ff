# The module's levels are rovib-levels' levels, bit for bit; a level's object carries the same
# numbers and its normalised wave function; bad input raises instead of crashing.
import math
import pickle
import subprocess
import warnings

import numpy as np
import pytest
import rovib

from conftest import CO_MASS, CO_MORSE, CO_X

COLUMNS = ["v", "J", "E", "Bv", "Dv", "Hv", "r_mean", "r_inner", "r_outer", "passes", "warnings"]


def run_cli(binary, directory, toml):
    path = directory / "input.toml"
    path.write_text(toml)
    done = subprocess.run([binary, str(path), "--jobs", "2"], capture_output=True, text=True,
                          timeout=120)
    assert done.returncode == 0, done.stderr
    lines = [line for line in done.stdout.splitlines() if not line.startswith("#")]
    assert lines[0].split("\t") == COLUMNS
    return [line.split("\t") for line in lines[1:]]


def points_curve():
    # A Morse curve of CO sampled every 0.01 angstrom, as a CSV and as arrays.
    De, re, beta = CO_MORSE
    r = np.round(np.arange(0.8, 4.0, 0.01), 10)
    return r, De * (1 - np.exp(-beta * (r - re))) ** 2


CASES = {
    "morse": (
        'form = "morse"\nDe = 88575.80407050287\nre = 1.128323\nbeta = 2.324762756737991\n',
        lambda: rovib.Morse(*CO_MORSE),
        {"J": [0, 7], "v": [0, 1, 5, 20]},
    ),
    "series": (
        'form = "series"\nre_bohr = 2.1322\ncoefficients = [0.0, 0.5, -0.8, 0.7]\n',
        lambda: rovib.Series(2.1322, [0.0, 0.5, -0.8, 0.7]),
        {"J": [0], "v": [0, 1, 2]},
    ),
    "points": (
        'form = "points"\nfile = "curve.csv"\nr_unit = "angstrom"\nenergy_unit = "cm-1"\n',
        lambda: rovib.Points(*points_curve()),
        {"J": [2.5], "v": [0, 3]},
    ),
}


@pytest.mark.parametrize("form", CASES)
def test_the_table_is_rovib_levels_table_to_the_last_bit(form, rovib_levels_binary, tmp_path):
    potential_toml, potential, request = CASES[form]
    r, V = points_curve()
    with open(tmp_path / "curve.csv", "w") as out:
        out.write("# r (angstrom), V (cm-1)\n")
        out.writelines(f"{a!r}, {b!r}\n" for a, b in zip(r, V))
    toml = (f"[molecule]\nreduced_mass = {CO_MASS!r}\n[potential]\n{potential_toml}"
            f"[levels]\nJ = {request['J']}\nv = {request['v']}\n")
    rows = run_cli(rovib_levels_binary, tmp_path, toml)
    table = rovib.levels(potential(), CO_MASS, **request, jobs=3)
    assert list(table) == COLUMNS
    assert len(rows) == len(table["E"]) == len(request["J"]) * len(request["v"])
    for k, name in enumerate(COLUMNS):
        cli = [row[k] for row in rows]
        if name == "warnings":
            assert cli == list(table[name])
        else:
            # The program prints shortest round-trip texts: they read back as the same doubles.
            assert [float(text) for text in cli] == table[name].tolist(), name


def test_a_level_carries_the_table_row_and_its_normalised_wave_function(co_x):
    table = rovib.levels(co_x, CO_MASS, J=[3], v=[4])
    level = rovib.level(co_x, CO_MASS, v=4, J=3)
    for name in ["v", "J", "E", "Bv", "Dv", "Hv", "r_mean", "r_inner", "r_outer", "passes"]:
        assert getattr(level, name) == table[name][0], name
    assert level.turning_points == (level.r_inner, level.r_outer)
    r, psi = level.r, level.psi
    assert r.shape == psi.shape and r.size > 100
    h = r[1] - r[0]
    assert np.sum(psi * psi) * h == pytest.approx(1, abs=1e-12)
    assert np.sum(psi * psi * r) * h == pytest.approx(level.r_mean, rel=1e-10)
    # Four nodes inside the turning points' neighbourhood, none in the tails.
    core = np.abs(psi) > 1e-8 * np.abs(psi).max()
    assert np.count_nonzero(np.diff(np.sign(psi[core])) != 0) == 4
    with pytest.raises(ValueError):
        psi[0] = 1  # a read-only view of the level's own values
    copy = pickle.loads(pickle.dumps(level))
    assert (copy.E, copy.v, copy.warnings) == (level.E, level.v, level.warnings)
    assert np.array_equal(copy.psi, psi)


def test_results_do_not_depend_on_the_number_of_threads(co_x):
    one = rovib.levels(co_x, CO_MASS, J="0..3", v=[0, 2, 9], jobs=1)
    four = rovib.levels(co_x, CO_MASS, J="0..3", v=[0, 2, 9], jobs=4)
    assert one["J"].tolist() == [0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3]
    for name in one:
        assert np.array_equal(one[name], four[name]), name


def test_the_table_makes_a_data_frame(co_x):
    pandas = pytest.importorskip("pandas")
    frame = pandas.DataFrame(rovib.levels(co_x, CO_MASS, v=[0, 1, 2]))
    assert list(frame.v) == [0, 1, 2]
    we, wexe, _ = CO_X
    exact = [we * (v + 0.5) - wexe * (v + 0.5) ** 2 for v in range(3)]
    assert frame.E.tolist() == pytest.approx(exact, abs=1e-6)


def curve(n=20):
    r = np.linspace(0.8, 3.0, n)
    return r, 40000 * (1 - np.exp(-2.3 * (r - 1.13))) ** 2


BAD = {
    "negative mass": lambda m: rovib.levels(m, -1.0),
    "zero mass": lambda m: rovib.levels(m, 0.0),
    "NaN mass": lambda m: rovib.levels(m, math.nan),
    "empty points": lambda m: rovib.levels(rovib.Points([], []), CO_MASS),
    "NaN in V": lambda m: rovib.levels(
        rovib.Points(curve()[0], np.where(np.arange(20) == 7, np.nan, curve()[1])), CO_MASS),
    "unsorted r": lambda m: rovib.levels(rovib.Points(curve()[0][::-1], curve()[1]), CO_MASS),
    "lengths differ": lambda m: rovib.levels(rovib.Points(curve()[0], curve()[1][:-1]), CO_MASS),
    "two-dimensional r": lambda m: rovib.Points(np.ones((3, 4)), np.ones(12)),
    "unknown r unit": lambda m: rovib.Points(*curve(), r_unit="nm"),
    "unknown energy unit": lambda m: rovib.Points(*curve(), energy_unit="kcal"),
    "negative De": lambda m: rovib.levels(rovib.Morse(-5.0, 1.1, 2.0), CO_MASS),
    "empty series": lambda m: rovib.levels(rovib.Series(2.1, []), CO_MASS),
    "bad v": lambda m: rovib.levels(m, CO_MASS, v="some"),
    "bad J range": lambda m: rovib.levels(m, CO_MASS, J="3..1"),
    "negative J": lambda m: rovib.levels(m, CO_MASS, J=-1),
    "inverted grid": lambda m: rovib.levels(m, CO_MASS, grid=(3.0, 0.7, 1000)),
    "grid key": lambda m: rovib.levels(m, CO_MASS, grid={"r_min": 0.7, "r_max": 3, "n": 9}),
    "no jobs": lambda m: rovib.levels(m, CO_MASS, jobs=0),
    "bad tolerance": lambda m: rovib.levels(m, CO_MASS, tolerance=-1.0),
}


# A potential the library would refuse is refused when it is built, with the library's message.
BAD_POTENTIALS = {
    "negative De": (lambda: rovib.Morse(-1, 1, 1), "De, re and beta must be positive"),
    "NaN De": (lambda: rovib.Morse(math.nan, 1, 1), "De, re and beta must be positive"),
    "constants of a negative re": (lambda: rovib.Morse.from_constants(2000, 10, -1, 7),
                                   "De, re and beta must be positive"),
    "lengths differ": (lambda: rovib.Points(curve()[0], curve()[1][:-1]),
                       "20 r values but 19 energies"),
    "NaN in r": (lambda: rovib.Points(np.where(np.arange(20) == 3, np.nan, curve()[0]),
                                      curve()[1]), "point 4 is not a pair of finite numbers"),
    "unsorted r": (lambda: rovib.Points(curve()[0][::-1], curve()[1]),
                   "r must increase strictly \\(point 2\\)"),
    "repeated r": (lambda: rovib.Points(np.repeat(curve()[0], 2), np.repeat(curve()[1], 2)),
                   "r must increase strictly \\(point 2\\)"),
    "three points": (lambda: rovib.Points([1, 2, 3], [3, 1, 2]), "at least 4 points"),
    "NaN asymptote": (lambda: rovib.Points(*curve(), asymptote=math.nan),
                      "asymptote is not a finite number"),
    "series without terms": (lambda: rovib.Series(2.0, []), "no coefficients"),
    "series about a negative Re": (lambda: rovib.Series(-2.0, [0, 0.5]),
                                   "re_bohr must be positive"),
}


@pytest.mark.parametrize("case", BAD_POTENTIALS)
def test_a_bad_potential_is_refused_when_built(case):
    build, message = BAD_POTENTIALS[case]
    with pytest.raises(ValueError, match=message):
        build()


def test_a_pickled_potential_is_checked_when_restored():
    # What pickle.loads does with a Morse's state, here one that was never a valid curve.
    restored = rovib.Morse.__new__(rovib.Morse)
    with pytest.raises(ValueError, match="De, re and beta must be positive"):
        restored.__setstate__((-1000.0, 1.1, 2.0))


@pytest.mark.parametrize("case", BAD)
def test_bad_input_raises_value_error_with_a_message(case, co_x):
    with pytest.raises(ValueError) as raised:
        BAD[case](co_x)
    assert len(str(raised.value)) > 10


def test_numpy_arrays_and_scalars_are_taken_as_lists_and_numbers(co_x):
    listed = rovib.levels(co_x, CO_MASS, J=[0, 1], v=[0, 1, 2], grid=(0.7, 3.0, 20000), jobs=2,
                          tolerance=1e-8)
    for arguments in [
        dict(J=np.array([0, 1]), v=np.arange(3), grid=(0.7, 3.0, 20000)),
        dict(J=np.arange(2.0), v=range(3), grid=np.array([0.7, 3.0, 20000.0]), jobs=np.int32(2)),
        dict(J=[np.float64(0), np.int64(1)], v=[0, 1.0, np.uint8(2)],
             grid={"r_min": np.float64(0.7), "r_max": 3, "intervals": np.int64(20000)},
             tolerance=np.float64(1e-8)),
    ]:
        table = rovib.levels(co_x, CO_MASS, **{"jobs": 2, **arguments})
        for name in listed:
            assert np.array_equal(table[name], listed[name]), (arguments, name)
    level = rovib.level(co_x, CO_MASS, v=np.int64(2), J=np.float64(1), grid=(0.7, 3.0, 20000))
    assert level.E == rovib.level(co_x, CO_MASS, v=2, J=1, grid=(0.7, 3.0, 20000)).E


def levels_with(**arguments):
    return lambda m: rovib.levels(m, CO_MASS, **arguments)


# A wrong value raises ValueError, a wrong type TypeError, each naming the argument.
WRONG_ARGUMENTS = {
    "fractional v": (levels_with(v=[1.5]), ValueError, "v must be whole numbers, not 1.5"),
    "fractional numpy v": (levels_with(v=np.array([0, 2.5])), ValueError,
                           "v must be whole numbers, not 2.5"),
    "NaN v": (levels_with(v=[math.nan]), ValueError, "v must be whole numbers, not nan"),
    "huge v": (levels_with(v=[2 ** 40]), ValueError, "v must be whole numbers .* 1099511627776"),
    "v of None": (levels_with(v=[0, None]), TypeError, "v must be whole numbers, not None"),
    "v a boolean": (levels_with(v=True), TypeError, 'v must be "all", a whole number'),
    "two-dimensional v": (levels_with(v=np.zeros((2, 2), dtype=int)), ValueError,
                          "v must be one-dimensional"),
    "two-dimensional J": (levels_with(J=np.zeros((2, 2))), ValueError,
                          "J must be one-dimensional"),
    "J of text": (levels_with(J=[0, "1"]), TypeError, "J must be numbers, not '1'"),
    "J None": (levels_with(J=None), TypeError, "J must be a number, a sequence"),
    "fractional intervals": (levels_with(grid=(0.7, 3.0, 20000.5)), ValueError,
                             "grid's intervals must be a whole number, not 20000.5"),
    "r_min of text": (levels_with(grid={"r_min": "0.7", "r_max": 3, "intervals": 100}),
                      TypeError, "grid's r_min must be a number"),
    "grid of two": (levels_with(grid=(0.7, 3.0)), ValueError,
                    r"grid must be \(r_min, r_max, intervals\)"),
    "grid a number": (levels_with(grid=5), TypeError, "grid must be"),
    "fractional jobs": (levels_with(jobs=1.5), ValueError, "jobs must be a whole number, not 1.5"),
    "tolerance of text": (levels_with(tolerance="small"), TypeError, "tolerance must be a number"),
    "level's fractional v": (lambda m: rovib.level(m, CO_MASS, v=1.5), ValueError,
                             "v must be a whole number, not 1.5"),
}


@pytest.mark.parametrize("case", WRONG_ARGUMENTS)
def test_a_wrong_argument_is_named(case, co_x):
    call, error, message = WRONG_ARGUMENTS[case]
    with pytest.raises(error, match=message):
        call(co_x)


def test_a_level_the_potential_lacks(co_x):
    with pytest.raises(RuntimeError, match="500"):
        rovib.level(co_x, CO_MASS, v=500)
    with pytest.warns(RuntimeWarning, match="500"):
        table = rovib.levels(co_x, CO_MASS, v=[1, 500])
    assert table["v"].tolist() == [1]
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        with pytest.raises(RuntimeWarning):
            rovib.levels(co_x, CO_MASS, v=[500])
    with pytest.raises(TypeError):
        rovib.levels("morse", CO_MASS)


def test_rovib_levels_prints_the_franck_condon_table_of_two_inputs(rovib_levels_binary, tmp_path,
                                                                   co_x, co_a):
    def toml(curve, v):
        return (f"[molecule]\nreduced_mass = {CO_MASS!r}\n[potential]\nform = \"morse\"\n"
                f"De = {curve.De!r}\nre = {curve.re!r}\nbeta = {curve.beta!r}\n"
                f"[levels]\nJ = [0]\nv = {v}\n")
    (tmp_path / "x.toml").write_text(toml(co_x, [0, 1]))
    (tmp_path / "a.toml").write_text(toml(co_a, [0, 1, 2]))
    done = subprocess.run([rovib_levels_binary, "x.toml", "--franck-condon", "a.toml"],
                          capture_output=True, text=True, cwd=tmp_path, timeout=120)
    assert done.returncode == 0, done.stderr
    lines = [line.split("\t") for line in done.stdout.splitlines() if not line.startswith("#")]
    assert lines[0] == ["v''", "v'", "J''", "J'", "overlap", "FCF"]
    rows = [[float(cell) for cell in line] for line in lines[1:]]
    assert [row[:2] for row in rows] == [[i, j] for i in range(2) for j in range(3)]
    lower = rovib.ladder(co_x, CO_MASS, v=[0, 1])
    upper = rovib.ladder(co_a, CO_MASS, v=[0, 1, 2])
    assert [row[5] for row in rows] == rovib.franck_condon(lower, upper).ravel().tolist()
    # The table shares each grid's interpolation weights among its levels: an entry is the
    # pair's own overlap to rounding.
    assert [row[4] for row in rows] == pytest.approx(
        [rovib.overlap(a, b) for a in lower for b in upper], rel=0, abs=1e-14)
    missing = subprocess.run([rovib_levels_binary, "x.toml", "--franck-condon", "none.toml"],
                             capture_output=True, text=True, cwd=tmp_path, timeout=120)
    assert missing.returncode == 1 and missing.stdout == "" and "none.toml" in missing.stderr


def test_quasibound_levels_carry_rovib_levels_widths_to_the_last_bit(rovib_levels_binary, tmp_path):
    morse = 'form = "morse"\nDe = 39913.14898232094\nre = 0.74144\nbeta = 1.9044230222853424\n'
    path = tmp_path / "input.toml"
    path.write_text("[molecule]\nreduced_mass = 0.503912516\n[potential]\n" + morse +
                    "[levels]\nJ = [26]\nquasibound = true\n")
    done = subprocess.run([rovib_levels_binary, str(path)], capture_output=True, text=True,
                          timeout=120)
    assert done.returncode == 0, done.stderr
    lines = [line.split("\t") for line in done.stdout.splitlines() if not line.startswith("#")]
    assert lines[0][-3:] == ["width", "quasibound", "warnings"]
    table = rovib.levels(rovib.Morse(39913.14898232094, 0.74144, 1.9044230222853424), 0.503912516,
                         J=[26], quasibound=True)
    assert [float(row[-3]) for row in lines[1:]] == list(table["width"])
    assert [row[-2] == "1" for row in lines[1:]] == list(table["quasibound"])
    assert list(table["v"][table["quasibound"]]) == [5, 6]
    level = rovib.ladder(rovib.Morse(39913.14898232094, 0.74144, 1.9044230222853424), 0.503912516,
                         J=[26])[-1]
    assert level.width == 0 and not level.quasibound
    behind = rovib.ladder(rovib.Morse(39913.14898232094, 0.74144, 1.9044230222853424), 0.503912516,
                          J=[26], quasibound=True)
    assert [lv.width for lv in behind] == list(table["width"])
    assert [lv.v for lv in behind if lv.quasibound] == [5, 6]
    one = rovib.level(rovib.Morse(39913.14898232094, 0.74144, 1.9044230222853424), 0.503912516,
                      v=6, J=26, quasibound=True)
    # Alone, its grid is its own: the same level to the tolerance.
    assert one.quasibound and one.width == pytest.approx(table["width"][6], rel=1e-6)
    assert one.E == pytest.approx(table["E"][6], abs=1e-6)
    with pytest.raises(RuntimeError):
        rovib.level(rovib.Morse(39913.14898232094, 0.74144, 1.9044230222853424), 0.503912516,
                    v=6, J=26)


def test_lambda_lowers_each_levels_centrifugal_term_by_omega_squared():
    # At Omega = 1, J's term J(J+1) - 1 is that of the J' with J'(J'+1) = J(J+1) - 1.
    co = rovib.Morse.from_constants(*CO_X, CO_MASS)
    mass = CO_MASS
    omega = rovib.levels(co, mass, J=[1, 2], v=[0, 3], Lambda=1)
    same = rovib.levels(co, mass, J=[(math.sqrt(5) - 1) / 2, (math.sqrt(21) - 1) / 2], v=[0, 3])
    assert omega["E"] == pytest.approx(same["E"], abs=1e-8)
    with pytest.raises(rovib.LevelError, match="J = 0 is below Omega = 1"):
        rovib.levels(co, mass, J=0, Lambda=1)
    with pytest.raises(ValueError, match="Lambda must be 0 or above"):
        rovib.levels(co, mass, Lambda=-1)
