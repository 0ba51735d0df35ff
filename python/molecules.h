// The module's table of nuclides.
#pragma once

#include <pybind11/pybind11.h>

namespace rovib::python {

// Adds atomic_mass and reduced_mass to the module.
void DefineMolecules(pybind11::module_ &m);

} // namespace rovib::python
