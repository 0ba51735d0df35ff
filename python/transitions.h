// The line lists of the module `rovib`: rovib.Dipole, rovib.transitions, rovib.lifetimes and
// rovib.partition_function.
#pragma once

#include <pybind11/pybind11.h>

namespace rovib::python {

// Adds the dipole class and the line-list functions to the module `m`.
void DefineTransitions(pybind11::module_ &m);

} // namespace rovib::python
