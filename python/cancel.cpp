// The caller's cancel= of the module's computations, and rovib.Cancelled: a subclass of
// concurrent.futures.CancelledError (which is dask's CancelledError too).
#include "cancel.h"

#include "levels/levels.h"

#include <string>

namespace py = pybind11;

namespace rovib::python {

// The constructor reduces each accepted form of `cancel` to one callable, so that Poll only has to
// call it; None leaves `poll_` a null object, which Poll answers with 0 before it touches Python.
CancelRequest::CancelRequest(const py::object &cancel) {
  if (cancel.is_none())
    return;
  if (py::hasattr(cancel, "is_set"))
    poll_ = cancel.attr("is_set");
  else
    poll_ = cancel;
  if (PyCallable_Check(poll_.ptr()) == 0)
    throw py::type_error("cancel must be None, an object with an is_set() method (such as "
                         "threading.Event) or a callable, not " +
                         py::repr(cancel).cast<std::string>());
}

int CancelRequest::Poll() const {
  if (!poll_)
    return 0;
  PyObject *answer = PyObject_CallObject(poll_.ptr(), nullptr);
  if (answer == nullptr)
    return -1;
  // PyObject_IsTrue itself gives -1, with the exception set, when the answer's truth test raises,
  // so its result already follows Poll's convention.
  const int asked = PyObject_IsTrue(answer);
  Py_DECREF(answer);
  return asked;
}

void DefineCancelled(py::module_ &m) {
  const py::object base = py::module_::import("concurrent.futures").attr("CancelledError");
  py::register_exception<levels::Cancelled>(m, "Cancelled", base);
}

} // namespace rovib::python
