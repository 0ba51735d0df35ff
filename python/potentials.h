// The module's potential classes, one per form of the level library, defined from the forms'
// own definitions: constructor keywords, properties, repr, pickling and V(r).
#pragma once

#include "levels/levels.h"

#include <pybind11/pybind11.h>

namespace rovib::python {

// Adds a class for each potential form to `m`.
void DefinePotentials(pybind11::module_ &m);

// The form `potential` (an instance of one of those classes) holds; TypeError otherwise.
levels::PotentialForm FormOf(const pybind11::object &potential);

} // namespace rovib::python
