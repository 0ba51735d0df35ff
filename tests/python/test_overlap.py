# Franck-Condon factors of CO's X and A states (Morse curves) against a sine-basis (DVR)
# calculation of both states on one grid, the sum rule, overlaps with an operator, and the
# interpreter's lock released while levels are computed.
import math
import os
import re
import threading
import time

import numpy as np
import pytest
import rovib

from conftest import CO_A, CO_MASS, CO_X

K = 16.857629206  # hbar^2/(2 u angstrom^2), cm-1


def dvr_states(we, wexe, re, r):
    # The Colbert-Miller sine-basis Hamiltonian of a Morse curve on the uniform grid r. Its
    # eigenvectors converge exponentially with the step: at 0.01 angstrom the levels asked below
    # are within 1e-10 cm-1 of the closed form and their overlaps no longer change at 1e-12.
    Bc = K / CO_MASS
    De, beta = we * we / (4 * wexe), math.sqrt(wexe / Bc)
    dr = r[1] - r[0]
    d = np.subtract.outer(np.arange(r.size), np.arange(r.size))
    off = 2.0 * (-1.0) ** d / np.where(d == 0, 1, d) ** 2
    T = np.where(d == 0, math.pi ** 2 / 3, off) * Bc / dr ** 2
    return np.linalg.eigh(T + np.diag(De * (1 - np.exp(-beta * (r - re))) ** 2))


@pytest.fixture(scope="module")
def dvr_overlaps():
    r = np.arange(0.75, 2.6, 0.01)
    EX, CX = dvr_states(*CO_X, r)
    EA, CA = dvr_states(*CO_A, r)
    we, wexe = CO_X[:2]
    assert EX[:4] == pytest.approx([we * (v + .5) - wexe * (v + .5) ** 2 for v in range(4)],
                                   abs=1e-8)
    return CX.T @ CA


@pytest.fixture(scope="module")
def x_levels(co_x):
    return rovib.ladder(co_x, CO_MASS, v=[0, 1, 2, 3])


@pytest.fixture(scope="module")
def a_levels(co_a):
    return rovib.ladder(co_a, CO_MASS)


def test_franck_condon_factors_agree_with_a_basis_set_calculation(x_levels, a_levels,
                                                                  dvr_overlaps):
    upper = [a_levels[v] for v in (0, 1, 2, 4, 8, 12)]
    factors = rovib.franck_condon(x_levels, upper)
    assert factors.shape == (4, 6)
    reference = dvr_overlaps[np.ix_([0, 1, 2, 3], [0, 1, 2, 4, 8, 12])] ** 2
    assert np.abs(factors - reference).max() < 1e-8
    assert factors[0, 0] == pytest.approx(0.11062655, abs=1e-8)  # a sanity anchor


@pytest.fixture(scope="module")
def x_all(co_x):
    return rovib.ladder(co_x, CO_MASS)


def test_the_factors_of_a_level_sum_to_one_where_the_other_states_bound_levels_span_it(
        x_levels, a_levels, x_all):
    for levels, (we, wexe, _) in [(a_levels, CO_A), (x_all, CO_X)]:
        assert [level.v for level in levels] == list(range(math.ceil(we / (2 * wexe) - 0.5)))
    # A's low levels lie far below X's asymptote, where X's bound levels are complete.
    assert np.abs(rovib.franck_condon(a_levels[:3], x_all).sum(axis=1) - 1).max() < 1e-9
    # X's reach up A's inner wall to near A's asymptote: the continuum takes a part that grows
    # with v'', as the sine-basis states of A in a wide box show.
    r = np.arange(0.6, 6.0, 0.01)
    EX, CX = dvr_states(*CO_X, r)
    EA, CA = dvr_states(*CO_A, r)
    bound = CA[:, :len(a_levels)]
    deficit = 1 - ((CX[:, :3].T @ bound) ** 2).sum(axis=1)
    sums = rovib.franck_condon(x_levels[:3], a_levels).sum(axis=1)
    assert 1 - sums == pytest.approx(deficit, rel=0.05)
    same = rovib.franck_condon(a_levels, a_levels)
    assert np.abs(same - np.eye(len(a_levels))).max() < 1e-9


def test_overlaps_with_an_operator(x_levels, a_levels, co_x):
    a, b = x_levels[0], a_levels[2]
    assert rovib.overlap(a, a) == pytest.approx(1, abs=1e-12)
    assert rovib.overlap(a, a, lambda r: r) == pytest.approx(a.r_mean, rel=1e-12)
    assert rovib.overlap(a, b) ** 2 == pytest.approx(rovib.franck_condon(a, b)[0, 0], rel=1e-14)
    # A constant, a function of one number (called point by point) and a vectorised one.
    assert rovib.overlap(a, b, lambda r: 2.0) == pytest.approx(2 * rovib.overlap(a, b), rel=1e-14)
    assert rovib.overlap(a, b, math.cos) == pytest.approx(rovib.overlap(a, b, np.cos), rel=1e-14)
    # The same level on a grid of another step and range: interpolated, still orthonormal.
    other = rovib.ladder(co_x, CO_MASS, v=[0, 1], grid=(0.8, 2.0, 3001))
    assert rovib.overlap(a, other[0]) ** 2 == pytest.approx(1, abs=1e-9)
    assert abs(rovib.overlap(x_levels[1], other[0])) < 1e-7
    with pytest.raises(ValueError):
        rovib.overlap(a, b, lambda r: np.ones(3))
    with pytest.raises(ValueError):
        rovib.overlap(a, b, lambda r: np.where(r > 1.1, 1.0, np.nan))


def usable_cores():
    return len(os.sched_getaffinity(0)) if hasattr(os, "sched_getaffinity") else os.cpu_count()


def longest_pause_of_this_thread(work):
    """Runs `work` on another thread and returns (the longest time this thread went without
    running Python meanwhile, how long `work` took). A call that holds the interpreter's lock
    stops this thread for its whole length; one that releases it hardly at all."""
    done = threading.Event()
    times = {}

    def worker():
        times["start"] = time.perf_counter()
        work()
        times["end"] = time.perf_counter()
        done.set()

    thread = threading.Thread(target=worker)
    last = time.perf_counter()
    longest = 0.0
    thread.start()
    while not done.is_set():
        now = time.perf_counter()
        longest = max(longest, now - last)
        last = now
    thread.join()
    return longest, times["end"] - times["start"]


@pytest.mark.skipif(usable_cores() < 2, reason="needs two cores")
def test_a_scan_leaves_the_interpreter_to_other_threads(co_x):
    # One call that computes a scan of 41 rotational ladders: while it runs, this thread must go
    # on running Python. With the lock held it would stand still for the whole call. (Timing two
    # threads against one, which the guide reports, is a measurement for a quiet machine; this
    # holds on a loaded one too.)
    pause, length = longest_pause_of_this_thread(
        lambda: rovib.levels(co_x, CO_MASS, J="0..40", v=list(range(6)), jobs=1))
    assert length > 0.02, "the scan is too short to tell"
    assert pause < 0.5 * length, (pause, length)


def test_the_pause_check_sees_a_call_that_holds_the_lock():
    # The same check on a call known to hold the lock throughout (a regular expression that
    # backtracks for a while) must see this thread stand still.
    pause, length = longest_pause_of_this_thread(lambda: re.match(r"(a|aa)*c", "a" * 29))
    assert length > 0.02, "the call is too short to tell"
    assert pause > 0.8 * length, (pause, length)
