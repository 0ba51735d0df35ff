// Several isotopologues in one run: `[molecule] atoms` as a list of pairs, read into one reduced
// mass each, and their tables one after the other with an `isotopologue` column first.
#pragma once

#include "levels/isotopes.h"
#include "levels/levels.h"
#include "levels_cli/options.h"
#include "levels_cli/run_levels.h"
#include "levels_cli/table_writer.h"

#include <string>
#include <toml++/toml.h>
#include <vector>

namespace rovib::levels_cli {

/// One molecule of a list of isotopologues.
struct Isotopologue {
  std::string name;        // the atoms' names joined: "12C16O"
  double reduced_mass = 0; // u
  std::string mass_source; // how the atoms gave it, for the notes
};

/// How the notes say the reduced mass came from two atoms of total charge `charge`.
std::string MassSource(const levels::Isotope &first, const levels::Isotope &second, int charge);

/// Whether `atoms` is a list of isotopologues (an item of it is an array) rather than one pair.
bool IsIsotopologueList(const toml::array &atoms);

/// Each pair of atoms of `atoms` (in the file `path`) as an isotopologue of total charge
/// `charge`; throws InputError naming the file, the line and the item.
std::vector<Isotopologue> ReadIsotopologues(const toml::array &atoms, int charge,
                                            const std::string &path);

/// The tables of the isotopologues (each with its notes as TableNotes makes them) one after the
/// other in `format`: the notes that all share once, the others each after its isotopologue's
/// name; then one header with `isotopologue` first and every row. In JSON, each level and
/// missing level leads with its isotopologue, and `isotopologues` lists each one's reduced
/// mass, asymptote and grid.
std::string FormatIsotopologueTables(const std::vector<Isotopologue> &isotopologues,
                                     const std::vector<levels::LevelTable> &tables,
                                     const std::vector<std::vector<std::string>> &notes,
                                     Format format);

struct Input;

/// The levels of every isotopologue of `input` (read from options.input) as one table; a
/// failure of the levels names the input and the isotopologue, a missing level goes to standard
/// error. The wave functions and a Franck-Condon table take one molecule and are refused.
RunResult RunIsotopologues(const Input &input, const Options &options);

} // namespace rovib::levels_cli
