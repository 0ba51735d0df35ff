"""Stops a long rovib task on a dask LocalCluster of one worker thread, each way given, and prints
for each a JSON line: how long after the stop a short task submitted next completed, whether the
long task ended with rovib.Cancelled, and what the client saw of it.

Run by test_cancel.py in a process of its own (dask leaves threads behind in the process that
ran a cluster):  python3 cancel_in_dask.py WAY...  (WAY: cancel, drop, event)
"""
import json
import sys
import threading
import time
import uuid

import distributed
import rovib
import rovib.dask

CO_MASS = 6.856208638
CO_X = (2169.81358, 13.28831, 1.128323)
# Set by each long task when it stops on its cancellation, by its scan's name (the worker runs in
# this process: processes=False).
STOPPED = {}


def long_task(name, way):
    """A scan of a minute and more, stopped by its task's flag or by its scan's Event."""
    co = rovib.Morse.from_constants(*CO_X, CO_MASS)
    cancel = distributed.Event(name) if way == "event" else rovib.dask.cancel_flag()
    try:
        return len(rovib.levels(co, CO_MASS, J="0..3000", jobs=1, cancel=cancel)["E"])
    except rovib.Cancelled:
        STOPPED[name].set()
        raise


def short_task():
    co = rovib.Morse.from_constants(*CO_X, CO_MASS)
    return round(rovib.levels(co, CO_MASS, v=[0], jobs=1)["E"][0], 4)


def stop(client, futures, name, way):
    """Stops the long task the given way; what the client then sees of its future."""
    if way == "cancel":
        client.cancel(futures)
        return futures[0].cancelled()
    if way == "drop":
        futures.clear()  # the client releases the key, as when it closes
        return True
    distributed.Event(name, client=client).set()
    # The future is not cancelled: the task's outcome is the exception.
    return isinstance(futures[0].exception(timeout=10), rovib.Cancelled)


def run(client, way):
    name = f"scan-{uuid.uuid4()}"
    STOPPED[name] = threading.Event()
    futures = [client.submit(long_task, name, way, key=f"long-{name}")]
    deadline = time.monotonic() + 10
    while not any(client.processing().values()):  # running on the worker's only thread
        if time.monotonic() > deadline:
            raise RuntimeError("the long task did not start")
        time.sleep(0.05)
    time.sleep(1.0)
    running = not futures[0].done()
    stopped_at = time.monotonic()
    seen = stop(client, futures, name, way)
    short = client.submit(short_task, key=f"short-{name}").result(timeout=10)
    return {"way": way, "running at 1 s": running, "seen": seen, "short": short,
            "freed after": time.monotonic() - stopped_at, "cancelled": STOPPED[name].is_set()}


def main():
    cluster = distributed.LocalCluster(n_workers=1, threads_per_worker=1, processes=False,
                                       dashboard_address=None)
    with distributed.Client(cluster) as client:
        for way in sys.argv[1:]:
            print(json.dumps(run(client, way)), flush=True)
    cluster.close()


if __name__ == "__main__":
    # The tasks by this module's name (the script's folder is on the path), so that dask sends
    # them by reference, not as copies of their functions and of STOPPED.
    import cancel_in_dask

    cancel_in_dask.main()
