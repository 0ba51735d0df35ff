# Every potential class of the module: built from its keywords, callable on numpy arrays as its
# closed form (with the centrifugal term of a J), shown and pickled, and its levels the same, bit
# for bit, as rovib-levels' on the same curve written as an input.
import math
import pickle

import numpy as np
import pytest
import rovib

from conftest import CO_MASS, CO_X, program_levels_and_curve

LI2_MASS = 3.5080017183
ROTATION = 16.857629206  # hbar^2/(2 u angstrom^2), cm-1


def y(r, a, p):
    return (r ** p - a ** p) / (r ** p + a ** p)


def mlr_closed(r):
    De, re, b0 = 8516.78, 2.67299, -3.3872182862280455

    def u(x):
        return 6.7190e6 / x ** 6 + 1.1263e8 / x ** 8

    binf = math.log(2 * De / u(re))
    yp = y(r, re, 3)
    return De * (1 - u(r) / u(re) * np.exp(-(binf * yp + (1 - yp) * b0) * yp)) ** 2


# name: (the class built, the [potential] table, the closed form, the reduced mass, J and v)
FORMS = {
    "morse of we and wexe": (
        lambda: rovib.Morse(we=CO_X[0], wexe=CO_X[1], re=CO_X[2]),
        'form = "morse"\nwe = 2169.81358\nwexe = 13.28831\nre = 1.128323\n',
        lambda r: (CO_X[0] ** 2 / (4 * CO_X[1]))
        * (1 - np.exp(-math.sqrt(CO_X[1] * CO_MASS / ROTATION) * (r - CO_X[2]))) ** 2,
        CO_MASS, {"J": [0, 3], "v": [0, 4]}),
    "mlr": (
        lambda: rovib.Mlr(De=8516.78, re=2.67299, p=3, q=3, beta=[-3.3872182862280455],
                          m=[6, 8], C=[6.7190e6, 1.1263e8]),
        'form = "mlr"\nDe = 8516.78\nre = 2.67299\np = 3\nq = 3\nbeta = [-3.3872182862280455]\n'
        'm = [6, 8]\nC = [6.7190e6, 1.1263e8]\n',
        mlr_closed, LI2_MASS, {"J": [0, 5], "v": [0, 3]}),
    "emo": (
        lambda: rovib.Emo(8516.78, 2.67299, 3, [0.8684917486573343, 0.1]),
        'form = "emo"\nDe = 8516.78\nre = 2.67299\np = 3\nbeta = [0.8684917486573343, 0.1]\n',
        lambda r: 8516.78 * (1 - np.exp(-(0.8684917486573343 + 0.1 * y(r, 2.67299, 3))
                                        * (r - 2.67299))) ** 2,
        LI2_MASS, {"J": [0], "v": [0, 1, 2]}),
    "lennard_jones": (
        lambda: rovib.LennardJones(De=99.5, re=3.757),
        'form = "lennard_jones"\nDe = 99.5\nre = 3.757\n',
        lambda r: 99.5 * ((3.757 / r) ** 12 - 2 * (3.757 / r) ** 6) + 99.5,
        19.981191562, {"J": [0, 2], "v": [0, 1]}),
    "dunham": (
        lambda: rovib.Dunham(re=1.27455, a0=211115.98881125788,
                             a=[-2.364519093869018, 3.664699016998417]),
        'form = "dunham"\nre = 1.27455\na0 = 211115.98881125788\n'
        'a = [-2.364519093869018, 3.664699016998417]\n',
        lambda r: 211115.98881125788 * ((r - 1.27455) / 1.27455) ** 2
        * (1 - 2.364519093869018 * (r - 1.27455) / 1.27455
           + 3.664699016998417 * ((r - 1.27455) / 1.27455) ** 2),
        0.979593, {"J": [0], "v": [0, 2]}),
}


@pytest.mark.parametrize("name", FORMS)
def test_a_potential_is_its_closed_form_on_an_array(name):
    build, _, closed, mass, _ = FORMS[name]
    potential = build()
    r = np.linspace(0.8, 3.0, 23).reshape(23) * (2.0 if name == "lennard_jones" else 1.0)
    kept = np.array([closed(x) for x in r])
    V = potential(r, reduced_mass=mass)
    assert V.shape == r.shape
    assert V == pytest.approx(kept, rel=1e-10, abs=1e-9)
    assert potential(float(r[5]), reduced_mass=mass) == V[5]
    with_J = potential(r, J=4, reduced_mass=mass)
    assert with_J == pytest.approx(V + 20 * ROTATION / (mass * r * r), rel=1e-14)
    two_d = potential(r.reshape(1, 23), reduced_mass=mass)
    assert two_d.shape == (1, 23)


@pytest.mark.parametrize("name", FORMS)
def test_a_potential_survives_pickle_and_shows_its_keys(name):
    potential = FORMS[name][0]()
    copy = pickle.loads(pickle.dumps(potential))
    r = np.linspace(1.0, 6.0, 11)
    mass = FORMS[name][3]
    assert np.array_equal(copy(r, reduced_mass=mass), potential(r, reduced_mass=mass))
    assert repr(copy) == repr(potential)
    assert eval(repr(potential), {"rovib": rovib})(2.0, reduced_mass=mass) == \
        potential(2.0, reduced_mass=mass)


@pytest.mark.parametrize("name", FORMS)
def test_the_levels_are_rovib_levels_to_the_last_bit(name, rovib_levels_binary, tmp_path):
    build, toml, _, mass, request = FORMS[name]
    E, r, V = program_levels_and_curve(rovib_levels_binary, tmp_path, toml, mass, request["J"],
                                       request["v"], "1.0,5.0,8")
    assert E == rovib.levels(build(), mass, **request)["E"].tolist()
    assert V == build()(np.array(r), reduced_mass=mass).tolist()


def test_a_morse_of_constants_is_the_morse_of_from_constants():
    given = rovib.Morse(we=CO_X[0], wexe=CO_X[1], re=CO_X[2])
    converted = rovib.Morse.from_constants(*CO_X, CO_MASS)
    assert rovib.levels(given, CO_MASS, v=[0, 5])["E"] == \
        pytest.approx(rovib.levels(converted, CO_MASS, v=[0, 5])["E"], abs=1e-9)
    with pytest.raises(ValueError, match="needs the reduced mass"):
        given(1.2)


BAD = {
    "both De and we": (lambda: rovib.Morse(De=1000, re=1, beta=1, we=100, wexe=1), ValueError,
                       "not both"),
    "a missing key": (lambda: rovib.Mlr(De=1, re=1, p=3, beta=[0.1], m=[6]), TypeError,
                      "needs C"),
    "an unknown key": (lambda: rovib.Emo(De=1, re=1, p=3, beta=[1], gamma=2), TypeError,
                       'no argument "gamma"'),
    "a key twice": (lambda: rovib.LennardJones(1, 1, De=2), TypeError, "De twice"),
    "fractional n": (lambda: rovib.LennardJones(De=1, re=1, n=12.5), ValueError,
                     "n must be a whole number"),
    "n below m": (lambda: rovib.LennardJones(De=1, re=1, n=6, m=8), ValueError, "n > m"),
    "unequal m and C": (lambda: rovib.Mlr(De=1, re=1, p=3, beta=[0.1], m=[6, 8], C=[1e6]),
                        ValueError, "one C for each m"),
    "unknown damping": (lambda: rovib.Mlr(De=1, re=1, p=3, beta=[0.1], m=[6], C=[1e6],
                                          damping="douketis"), ValueError,
                        'damping must be "none" or "tang-toennies"'),
    "a text for a number": (lambda: rovib.Dunham(re="1.2", a0=1e5), TypeError,
                            "re must be a number"),
}


@pytest.mark.parametrize("case", BAD)
def test_a_bad_potential_names_its_key(case):
    build, error, message = BAD[case]
    with pytest.raises(error, match=message):
        build()


def test_a_forged_pickle_is_refused():
    r = np.linspace(0.8, 3.0, 20)
    points = rovib.Points(r, 4e4 * (1 - np.exp(-2.3 * (r - 1.13))) ** 2)
    state = points.__getstate__()
    assert state[2] == 0
    restored = rovib.Points.__new__(rovib.Points)
    with pytest.raises(ValueError, match="r_unit must be 0 to 1, not 7"):
        restored.__setstate__((state[0], state[1], 7, state[3], state[4]))
    restored = rovib.Mlr.__new__(rovib.Mlr)
    with pytest.raises(ValueError, match="holds 10 values, not 11"):
        restored.__setstate__(tuple([1.0] * 11))


def test_a_long_table_repr_is_the_call_that_makes_it():
    r = np.linspace(0.8, 3.0, 60)
    points = rovib.Points(r, 4e4 * (1 - np.exp(-2.3 * (r - 1.13))) ** 2, tail="inverse-power",
                          tail_m=[6, 8])
    again = eval(repr(points), {"rovib": rovib})
    at = np.linspace(0.7, 4.0, 35)
    assert np.array_equal(again(at), points(at)) and repr(again) == repr(points)

def test_the_centrifugal_term_needs_the_mass():
    with pytest.raises(ValueError, match="needs the reduced_mass"):
        rovib.LennardJones(De=99.5, re=3.757)(4.0, J=2)


def test_a_table_takes_its_tail_and_wall_as_keywords():
    r = np.round(np.arange(3.2, 8.0001, 0.01), 10)
    V = 99.5 * ((3.757 / r) ** 12 - 2 * (3.757 / r) ** 6) + 99.5
    table = rovib.Points(r, V, tail="inverse-power", tail_m=[6, 12], inner_wall="inverse-power")
    far = np.array([9.0, 15.0, 40.0])
    exact = 99.5 * ((3.757 / far) ** 12 - 2 * (3.757 / far) ** 6) + 99.5
    assert table(far) == pytest.approx(exact, abs=1e-7)
    assert (table.tail, table.tail_m, table.inner_wall) == ("inverse-power", [6, 12],
                                                            "inverse-power")
    copy = pickle.loads(pickle.dumps(table))
    assert np.array_equal(copy(far), table(far))
    with pytest.raises(ValueError, match="belong to the tail form"):
        rovib.Points(r, V, tail_m=[6])
