// The module's computations run on a thread of their own with the interpreter's lock released,
// stopped by Ctrl-C or the caller's cancel=, and the arguments they share: one copy for them all.
#pragma once

#include "cancel.h"
#include "levels/levels.h"

#include <atomic>
#include <chrono>
#include <future>
#include <optional>
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace rovib::python {

// str(value).
std::string TextOf(const pybind11::handle &value);

// A Python or numpy int or float (or a numpy array of no dimensions), not a boolean.
bool IsNumber(const pybind11::handle &value);

// `value` as a double, or as an int (an integer, or a float without a fraction); `rule` says
// what the argument must be ("tolerance must be a number"), in the TypeError or ValueError.
double NumberOf(const pybind11::handle &value, const std::string &rule);
int WholeOf(const pybind11::handle &value, const std::string &rule);

// J: a number, a sequence of numbers or a range "FIRST..LAST"; v: "all" (nullopt), a whole
// number, a sequence of them or a range; grid: None (nullopt), (r_min, r_max, intervals) or a
// dict of those keys. Each as rovib-levels' input takes it, with its messages.
std::vector<double> RotationalNumbersOf(const pybind11::object &J);
std::optional<std::vector<int>> VibrationalNumbersOf(const pybind11::object &v);
std::optional<levels::GridSpec> GridOf(const pybind11::object &grid);

// The request of J, v, grid, tolerance (None: the library's default) and jobs (at least 1), read
// as above; the caller sets the rest.
levels::LevelRequest RequestOf(const pybind11::object &J, const pybind11::object &v,
                               const pybind11::object &grid, const pybind11::object &tolerance,
                               const pybind11::object &jobs);

// A one-dimensional sequence of numbers given as `name` (booleans are none: TypeError), and a
// numpy array of a copy of `values`.
std::vector<double> DoublesOf(const pybind11::handle &values, const std::string &name);
pybind11::array_t<double> ArrayOf(const std::vector<double> &values);

// The message of rovib-levels for a level asked for that the potential does not have, and each
// of the table's as a RuntimeWarning.
std::string MissingText(const levels::MissingLevel &missing);
void WarnMissing(const levels::LevelTable &table);

// compute(cancel) on a thread of its own, with the interpreter's lock released, while this thread
// wakes every 50 ms to run the signal handlers with the lock held: when one raises (Ctrl-C's
// KeyboardInterrupt), `cancel` is set, the computation stops at its next sweep, and the handler's
// exception is raised once the thread has ended. `asked` is polled at the same wake-ups (and once
// before the start), and stops the computation the same way with levels::Cancelled. Where no
// thread can start, on this one.
template <typename Compute> auto Interruptible(const CancelRequest &asked, Compute compute) {
  using Result = decltype(compute(nullptr));
  const int asked_before = asked.Poll();
  if (asked_before != 0) {
    if (asked_before < 0)
      throw pybind11::error_already_set();
    throw levels::Cancelled();
  }
  std::atomic<bool> cancel{false};
  std::packaged_task<Result()> task([&] { return compute(&cancel); });
  std::future<Result> result = task.get_future();
  bool interrupted = false, cancelled = false;
  {
    const pybind11::gil_scoped_release unlocked;
    std::thread worker;
    try {
      worker = std::thread(std::move(task));
    } catch (const std::system_error &) {
      return compute(nullptr);
    }
    while (result.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
      const pybind11::gil_scoped_acquire locked;
      if (PyErr_CheckSignals() != 0) {
        interrupted = true;
        cancel = true;
        break;
      }
      const int poll = asked.Poll();
      if (poll != 0) {
        (poll < 0 ? interrupted : cancelled) = true;
        cancel = true;
        break;
      }
    }
    worker.join();
  }
  if (interrupted)
    throw pybind11::error_already_set();
  if (cancelled)
    throw levels::Cancelled();
  return result.get();
}

} // namespace rovib::python
