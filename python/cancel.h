// The caller's cancel= of the module's computations (an Event or a callable polled by the calling
// thread at its wake-ups), and the exception rovib.Cancelled a stopped computation raises.
#pragma once

#include <pybind11/pybind11.h>

namespace rovib::python {

// cancel= as given to rovib.levels, ladder and level: None (never), an object with an is_set()
// method (threading.Event, distributed.Event) or a callable that returns a truth value.
class CancelRequest {
public:
  // Raises TypeError for anything else.
  explicit CancelRequest(const pybind11::object &cancel);

  // With the interpreter's lock held: 1 when the caller asks to stop, 0 when not, -1 when the
  // poll raised (the exception is left set, as PyErr_CheckSignals leaves a handler's).
  int Poll() const;

private:
  pybind11::object poll_; // None, or what to call
};

// Adds rovib.Cancelled, which the level library's Cancelled becomes.
void DefineCancelled(pybind11::module_ &m);

} // namespace rovib::python
