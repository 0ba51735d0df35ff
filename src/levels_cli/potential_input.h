// The [potential] table of a rovib-levels input, read by the keys each form's definition gives.
#pragma once

#include "levels/levels.h"

#include <string>
#include <toml++/toml.h>

namespace rovib::levels_cli {

/// Reads `potential`, the [potential] table of the input file at `path` (a points file is found
/// relative to it); throws InputError naming the file, the line and the key.
levels::PotentialForm ReadPotential(const toml::table &potential, const std::string &path);

} // namespace rovib::levels_cli
