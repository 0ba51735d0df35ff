# cancel= stops a computation from another thread with rovib.Cancelled within about 50 ms, and
# rovib.dask.cancel_flag() frees a dask worker whose task's future is cancelled.
import concurrent.futures
import json
import os
import pathlib
import pickle
import subprocess
import sys
import threading
import time

import pytest
import rovib
import rovib.dask

from conftest import CO_MASS

# A call of many seconds (a minute and more on one thread).
LONG = dict(J="0..3000", jobs=1)


class Flag:
    """An object with is_set() only, as distributed.Event is to rovib."""

    def __init__(self):
        self.value = False

    def is_set(self):
        return self.value


def test_cancelled_is_a_cancelled_error_and_no_error_of_data():
    assert issubclass(rovib.Cancelled, concurrent.futures.CancelledError)
    assert issubclass(rovib.Cancelled, Exception)
    assert not issubclass(rovib.Cancelled, (ValueError, RuntimeError))
    # It goes back to a dask client as a task's exception.
    error = pickle.loads(pickle.dumps(rovib.Cancelled("the computation was cancelled")))
    assert type(error) is rovib.Cancelled and str(error) == "the computation was cancelled"


def test_an_event_set_from_another_thread_stops_a_call_in_a_plain_thread(co_x):
    stop = threading.Event()
    outcome = {}

    def call():
        try:
            rovib.levels(co_x, CO_MASS, cancel=stop, **LONG)
        except BaseException as error:  # noqa: B902 - whatever ends the call, for the assert
            outcome["error"] = error
        outcome["ended"] = time.monotonic()

    threads = len(os.listdir("/proc/self/task"))
    worker = threading.Thread(target=call)
    worker.start()
    time.sleep(1.0)
    assert worker.is_alive()
    set_at = time.monotonic()
    stop.set()
    worker.join(timeout=10)
    assert not worker.is_alive()
    assert isinstance(outcome["error"], rovib.Cancelled), outcome
    assert str(outcome["error"]) == "the computation was cancelled"
    assert outcome["ended"] - set_at < 0.5
    # The computation's thread has ended too (the Python thread's own leaves just after join).
    deadline = time.monotonic() + 1.0
    while len(os.listdir("/proc/self/task")) > threads and time.monotonic() < deadline:
        time.sleep(0.01)
    assert len(os.listdir("/proc/self/task")) == threads


# Each kind of cancel= in each function, set before the call: Cancelled at once, no computation.
KINDS = {
    "threading.Event": lambda: threading.Event(),
    "is_set()": Flag,
    "callable": lambda: Flag().is_set,
}
SET = {
    "threading.Event": lambda flag: flag.set(),
    "is_set()": lambda flag: setattr(flag, "value", True),
    "callable": lambda flag: setattr(flag.__self__, "value", True),
}
CALLS = {
    "levels": lambda co, cancel: rovib.levels(co, CO_MASS, cancel=cancel, **LONG),
    "ladder": lambda co, cancel: rovib.ladder(co, CO_MASS, cancel=cancel, **LONG),
    "level": lambda co, cancel: rovib.level(co, CO_MASS, v=3, grid=(0.5, 6.0, 9000000),
                                            cancel=cancel),
    "isotopologues": lambda co, cancel: rovib.isotopologues(
        co, [("12C", "16O"), ("13C", "16O")], cancel=cancel, **LONG),
    "transitions": lambda co, cancel: rovib.transitions(co, CO_MASS, 0.1, cancel=cancel, **LONG),
    "lifetimes": lambda co, cancel: rovib.lifetimes(co, CO_MASS, 0.1, cancel=cancel, **LONG),
}


@pytest.mark.parametrize("kind", KINDS)
@pytest.mark.parametrize("call", CALLS)
def test_each_kind_of_cancel_set_before_the_call_stops_it_at_once(co_x, kind, call):
    flag = KINDS[kind]()
    SET[kind](flag)
    started = time.monotonic()
    with pytest.raises(rovib.Cancelled):
        CALLS[call](co_x, flag)
    assert time.monotonic() - started < 0.5


@pytest.mark.parametrize("kind", KINDS)
def test_a_cancel_never_set_changes_nothing(co_x, kind):
    table = rovib.levels(co_x, CO_MASS, J=[0, 5], v="0..3", cancel=KINDS[kind]())
    plain = rovib.levels(co_x, CO_MASS, J=[0, 5], v="0..3")
    assert table["E"].tolist() == plain["E"].tolist()
    assert rovib.level(co_x, CO_MASS, v=2, cancel=lambda: False).E == \
        rovib.level(co_x, CO_MASS, v=2).E
    assert rovib.levels(co_x, CO_MASS, v=[0], cancel=None)["E"].tolist() == \
        rovib.levels(co_x, CO_MASS, v=[0])["E"].tolist()


def test_what_the_poll_raises_stops_the_call_and_is_raised(co_x):
    calls = []

    def poll():
        calls.append(time.monotonic())
        if len(calls) > 3:
            raise OSError("the flag's store is gone")
        return False

    with pytest.raises(OSError, match="the flag's store is gone"):
        rovib.levels(co_x, CO_MASS, cancel=poll, **LONG)
    assert time.monotonic() - calls[-1] < 0.5


@pytest.mark.parametrize("cancel", [5, "stop", object(), type("NotCallable", (), {"is_set": 1})()])
def test_a_cancel_of_another_kind_is_a_type_error(co_x, cancel):
    with pytest.raises(TypeError, match="cancel must be None, an object with an is_set"):
        rovib.levels(co_x, CO_MASS, v=[0], cancel=cancel)


def test_cancel_flag_is_none_outside_a_dask_task():
    pytest.importorskip("distributed")
    assert rovib.dask.cancel_flag() is None


# ---- dask ----------------------------------------------------------------------------------

# How the task learns of its cancellation: its own state on the worker (rovib.dask.cancel_flag:
# the client cancels or drops the future), or an Event named after the scan (the client sets it).
WAYS = {"cancel_flag, client.cancel": "cancel", "cancel_flag, future dropped": "drop",
        "distributed.Event": "event"}


@pytest.fixture(scope="module")
def stopped_in_dask():
    """What cancel_in_dask.py saw of each way, run in a process of its own."""
    pytest.importorskip("distributed")
    done = subprocess.run([sys.executable, str(pathlib.Path(__file__).with_name(
        "cancel_in_dask.py"))] + list(WAYS.values()), capture_output=True, text=True, timeout=120)
    assert done.returncode == 0, done.stderr[-3000:]
    return {result["way"]: result for result in map(json.loads, done.stdout.splitlines())}


@pytest.mark.parametrize("way", WAYS)
def test_a_cancelled_dask_task_frees_its_worker_at_once(stopped_in_dask, way):
    result = stopped_in_dask[WAYS[way]]
    assert result["running at 1 s"] and result["seen"]
    # The worker's one thread ran the next task: the long one had ended, on rovib.Cancelled.
    assert result["short"] == 1081.5847 and result["cancelled"]
    assert result["freed after"] < 1.5
