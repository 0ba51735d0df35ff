// The TOML input of rovib-levels: the molecule, the potential, the grid and the levels asked for.
#pragma once

#include "levels/levels.h"
#include "levels_cli/isotopologues.h"
#include "levels_cli/transitions_input.h"

#include <string>
#include <string_view>

namespace rovib::levels_cli {

/// What an input file asks for, ready for the level library.
struct Input {
  std::string name; // [molecule] name, empty when not given
  levels::PotentialForm potential;
  double reduced_mass = 0; // u
  std::string mass_source; // how atoms = [...] gave it ("of 12C (12 u) and ..."), else empty
  // atoms = [["12C", "16O"], ...]: each isotopologue (reduced_mass and mass_source are the
  // first's); empty for one molecule.
  std::vector<Isotopologue> isotopologues;
  levels::LevelRequest request;
  SpectroscopyInput spectroscopy; // [dipole], [transitions], [state], ...
};

/// Reads the input file at `path` (a points file is found relative to it); throws InputError.
Input ReadInput(const std::string &path);

/// Reads input `text` as if it were the file at `path`; throws InputError.
Input ParseInput(std::string_view text, const std::string &path);

} // namespace rovib::levels_cli
