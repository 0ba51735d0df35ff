# Shared fixtures of the Python tests: the states of CO as Morse curves, and where the built
# programs and the source tree are.
import os
import pathlib
import subprocess

import pytest
import rovib

SOURCE_DIR = pathlib.Path(os.environ.get("ROVIB_SOURCE_DIR", pathlib.Path(__file__).parents[2]))

# CO X 1Sigma+ and A 1Pi from their spectroscopic constants (Huber and Herzberg): we, wexe
# (cm-1), re (angstrom); the reduced mass of 12C16O (u).
CO_MASS = 6.856208638
CO_X = (2169.81358, 13.28831, 1.128323)
CO_A = (1518.24, 19.40, 1.2353)
# CO X 1Sigma+ as a Morse curve of its own: De (cm-1), re (angstrom), beta (1/angstrom).
CO_MORSE = (88575.80407050287, 1.128323, 2.324762756737991)


@pytest.fixture(scope="session")
def co_x():
    return rovib.Morse.from_constants(*CO_X, CO_MASS)


@pytest.fixture(scope="session")
def co_a():
    return rovib.Morse.from_constants(*CO_A, CO_MASS)


@pytest.fixture(scope="session")
def rovib_levels_binary():
    path = os.environ.get("ROVIB_LEVELS")
    if not path or not os.access(path, os.X_OK):
        pytest.skip("the rovib-levels program is not built (ROVIB_LEVELS)")
    return path


def program_levels_and_curve(binary, folder, toml, mass, J, v, grid):
    """rovib-levels' energies (cm-1) for J and v of the [potential] table `toml`, and its --curve
    on `grid` ("r_min,r_max,intervals") as the points r and their V, read from its output."""
    (folder / "in.toml").write_text(f"[molecule]\nreduced_mass = {mass!r}\n[potential]\n{toml}"
                                    f"[levels]\nJ = {J}\nv = {v}\n")
    done = subprocess.run([binary, "in.toml"], capture_output=True, text=True, cwd=folder,
                          timeout=120)
    assert done.returncode == 0, done.stderr
    rows = [line.split("\t") for line in done.stdout.splitlines() if not line.startswith("#")]
    curve = subprocess.run([binary, "in.toml", "--curve", "--grid", grid], capture_output=True,
                           text=True, cwd=folder, timeout=120)
    assert curve.returncode == 0, curve.stderr
    points = [line.split("\t") for line in curve.stdout.splitlines()
              if line and not line.startswith("#")][1:]
    return ([float(row[2]) for row in rows[1:]], [float(row[0]) for row in points],
            [float(row[1]) for row in points])


# Under the sanitizers (the sanitizer build sets ROVIB_SANITIZED) a call runs several times slower
# and AddressSanitizer holds freed memory back: the bounds on how soon Ctrl-C stops a call and
# on resident memory do not hold there, nor does a long call finish within its child's time
# limit. The Release and Debug runs check them.
BOUNDS_OF_TIME_AND_MEMORY = {
    "test_ctrl_c_stops_a_long_call_within_half_a_second",
    "test_interrupted_calls_leave_no_thread_and_no_memory",
    "test_jobs_none_uses_the_processors_the_process_may_run_on",
}


def pytest_collection_modifyitems(items):
    if not os.environ.get("ROVIB_SANITIZED"):
        return
    for item in items:
        if item.originalname in BOUNDS_OF_TIME_AND_MEMORY:
            item.add_marker(pytest.mark.skip(reason="bounds of time and memory, not under the "
                                                    "sanitizers"))
