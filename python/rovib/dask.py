"""rovib in dask tasks: a computation that stops when its task's future is cancelled.

A dask (distributed) worker runs a task on a thread of its own, where no signal arrives, and
cancelling the task's future does not stop that thread: the worker stays busy until the task
ends. Given ``cancel=rovib.dask.cancel_flag()``, `rovib.levels`, `rovib.ladder` and `rovib.level`
stop within about 50 ms of the future's cancellation (``client.cancel``, or the last reference to
the future dropped) with `rovib.Cancelled`, and the worker's thread is free for the next task.

Examples
--------
>>> import rovib, rovib.dask
>>> def task(mu):
...     co = rovib.Morse.from_constants(2169.81358, 13.28831, 1.128323, mu)
...     return rovib.levels(co, mu, v=range(11), jobs=1, cancel=rovib.dask.cancel_flag())["E"]
>>> round(task(6.856208638)[0], 4)  # outside a task the flag is None: nothing to cancel
1081.5847
"""

from typing import Any, Hashable, Optional

__all__ = ["TaskCancelFlag", "cancel_flag"]


class TaskCancelFlag:
    """Whether a running dask task has been cancelled, as its worker knows it.

    Made by `cancel_flag` inside the task. ``is_set()`` reads the worker's own state of the task
    (no message to the scheduler), so it is cheap to poll; it is True once the scheduler has
    released the task (its future cancelled or forgotten), and False again if the task is asked
    for anew while it still runs (dask then keeps its result).

    Attributes
    ----------
    key : str or tuple
        The task's key.
    """

    def __init__(self, worker: Any, key: Hashable) -> None:
        state = getattr(worker, "state", worker)  # distributed >= 2022.8 keeps the tasks there
        self._tasks = state.tasks
        self.key = key

    def is_set(self) -> bool:
        """True once the task has been cancelled.

        Returns
        -------
        bool
        """
        task = self._tasks.get(self.key)
        return task is None or task.state == "cancelled"

    def __repr__(self) -> str:
        return f"rovib.dask.TaskCancelFlag({self.key!r}, set={self.is_set()})"


def cancel_flag() -> Optional[TaskCancelFlag]:
    """The cancellation flag of the dask task this is called in, for ``cancel=``.

    Returns
    -------
    TaskCancelFlag or None
        The flag of the running task; None outside a dask task (in the client, in a plain
        thread, where distributed is not installed), which ``cancel=`` takes for "never", so one
        function serves in and out of dask.

    Examples
    --------
    >>> import rovib.dask
    >>> rovib.dask.cancel_flag() is None
    True
    """
    try:
        from distributed.worker import thread_state
    except ImportError:
        return None

    execution = getattr(thread_state, "execution_state", None)
    key = getattr(thread_state, "key", None)
    if execution is None or key is None or "worker" not in execution:
        return None
    return TaskCancelFlag(execution["worker"], key)
