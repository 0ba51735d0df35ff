# Ctrl-C stops a computation within half a second with KeyboardInterrupt, leaving no thread and no
# memory behind; jobs=None runs on the processors the process may use.
import ctypes
import os
import signal
import subprocess
import sys
import textwrap
import threading
import time

import numpy as np
import pytest
import rovib

from conftest import CO_MASS, CO_X

# Calls that run for many seconds (or, for the absurd Morse curve, may never end on their own).
LONG_CALLS = {
    "levels": "rovib.levels(co, mu, J='0..3000', jobs=2)",
    "ladder": "rovib.ladder(co, mu, J='0..3000', jobs=1)",
    "one level on a fine grid": "[rovib.level(co, mu, v=v, grid=(0.5, 6.0, 9000000)) "
                                "for v in range(80)]",
    "absurd De": "rovib.levels(rovib.Morse(1e24, 1.128323, 2.3247), 6.8562, v=[0])",
    "transitions": "rovib.transitions(co, mu, rovib.Dipole(0.1), J='0..3000', jobs=2)",
}


@pytest.mark.parametrize("call", LONG_CALLS)
def test_ctrl_c_stops_a_long_call_within_half_a_second(call):
    script = textwrap.dedent(f"""
        import sys, rovib
        co = rovib.Morse.from_constants(*{CO_X!r}, {CO_MASS!r})
        mu = {CO_MASS!r}
        print("start", flush=True)
        try:
            {LONG_CALLS[call]}
        except KeyboardInterrupt:
            print("KeyboardInterrupt", flush=True)
            sys.exit(3)
        except rovib.LevelError as error:
            print("LevelError", error, flush=True)
            sys.exit(4)
        print("returned", flush=True)
        """)
    child = subprocess.Popen([sys.executable, "-c", script], stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, text=True)
    try:
        assert child.stdout.readline() == "start\n"
        started = time.monotonic()
        try:
            child.wait(timeout=1.0)
        except subprocess.TimeoutExpired:
            child.send_signal(signal.SIGINT)
        out, err = child.communicate(timeout=10)
        ended = time.monotonic() - started
    finally:
        child.kill()
    if call == "absurd De" and child.returncode == 4:
        return  # refused up front: promptly, with a message
    assert (child.returncode, out) == (3, "KeyboardInterrupt\n"), err
    assert ended < 1.5, f"ended {ended:.2f} s after the start"


@pytest.fixture
def alarm_interrupts():
    """SIGALRM raises KeyboardInterrupt, as Ctrl-C does, for in-process interruptions."""
    def interrupt(signum, frame):
        raise KeyboardInterrupt

    previous = signal.signal(signal.SIGALRM, interrupt)
    yield
    signal.setitimer(signal.ITIMER_REAL, 0)
    signal.signal(signal.SIGALRM, previous)


def resident_megabytes():
    # Freed blocks go back to the system first: the per-thread arenas of the allocator keep
    # tens of megabytes or none depending on how the threads' calls happened to interleave.
    ctypes.CDLL(None).malloc_trim(0)
    with open("/proc/self/statm") as statm:
        return int(statm.read().split()[1]) * os.sysconf("SC_PAGE_SIZE") / 1e6


def test_interrupted_calls_leave_no_thread_and_no_memory(co_x, alarm_interrupts):
    threads = len(os.listdir("/proc/self/task"))

    def interrupted_calls(count):
        for _ in range(count):
            with pytest.raises(KeyboardInterrupt):
                try:
                    signal.setitimer(signal.ITIMER_REAL, 0.08)
                    rovib.levels(co_x, CO_MASS, J="0..3000", jobs=2)
                finally:
                    signal.setitimer(signal.ITIMER_REAL, 0)

    interrupted_calls(10)  # the allocator's pools fill
    # The resident size after each of seven rounds of ten calls wanders between levels some 15
    # MB apart with the threads' interleaving, leaked or not; a leak lifts it round by round
    # above every level the first rounds saw.
    sizes = []
    for _ in range(7):
        interrupted_calls(10)
        sizes.append(resident_megabytes())
    assert min(sizes[-3:]) - max(sizes[:3]) < 10, sizes
    assert len(os.listdir("/proc/self/task")) == threads
    # The module computes as before.
    assert rovib.levels(co_x, CO_MASS, v=[0])["E"][0] == pytest.approx(1081.5847125, abs=1e-6)


def test_jobs_none_uses_the_processors_the_process_may_run_on():
    allowed = sorted(os.sched_getaffinity(0))
    if len(allowed) < 2 or os.cpu_count() <= 2:
        pytest.skip("needs more than two processors")
    # With two processors allowed: the caller, a Python thread that samples, and the
    # computation's two threads (one of them the thread the call runs on).
    script = textwrap.dedent(f"""
        import os, threading, time, rovib
        os.sched_setaffinity(0, {allowed[:2]!r})
        co = rovib.Morse.from_constants(*{CO_X!r}, {CO_MASS!r})
        call = threading.Thread(target=rovib.levels, args=(co, {CO_MASS!r}),
                                kwargs=dict(J="0..80"))
        call.start()
        most = 0
        while call.is_alive():
            most = max(most, len(os.listdir("/proc/self/task")))
            time.sleep(0.01)
        print(most)
        """)
    done = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True,
                          timeout=120)
    assert done.returncode == 0, done.stderr
    assert 3 <= int(done.stdout) <= 4
