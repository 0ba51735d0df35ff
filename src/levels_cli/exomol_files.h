// A line list as the texts of ExoMol's files (Tennyson et al., J. Mol. Spectrosc. 327 (2016) 73,
// with the 2020 release's uncertainty in column 5): NAME.states, NAME.trans, NAME.pf and a short
// header in the manner of NAME.def.
#pragma once

#include "levels/transitions.h"

#include <cstddef>
#include <string>

namespace rovib::levels_cli {

/// What the files are made of. For one state `upper` is null and the line list's indices are
/// both into `lower`; for a band the states file lists the lower levels, then the upper ones.
struct ExomolSource {
  std::string name; // the molecule, for the header
  const levels::LevelTable *lower = nullptr;
  levels::StateInfo lower_state;
  std::string lower_label = "X"; // the state label column, one word
  const levels::LevelTable *upper = nullptr;
  levels::StateInfo upper_state;
  std::string upper_label = "A";
  const levels::LineList *lines = nullptr;
  double uncertainty = 0; // cm-1: the energies' uncertainty, column 5
  int max_T = 3000;       // K: the .pf runs from 1 K to T_max in steps of 1 K
};

/// The four texts, every line ending in LF.
struct ExomolTexts {
  std::string states, trans, pf, def;
  std::size_t left_out = 0; // lines whose A is below 1e-99 s-1, which ES10.4 cannot hold
};

/// The ExoMol texts of `source`; throws levels::LevelError for what the columns cannot hold (an
/// energy of 100000 cm-1 or above, a J neither whole nor half, a weight that is not whole, a
/// label with a blank).
ExomolTexts FormatExomol(const ExomolSource &source);

/// Writes NAME.states, NAME.trans, NAME.pf and NAME.def into `dir` (made when absent), each to a
/// temporary name beside it and then renamed over the old file; refuses a symbolic link at a
/// file's name and a `name` that is not a plain file name; throws InputError.
void WriteExomol(const std::string &dir, const std::string &name, const ExomolTexts &texts);

} // namespace rovib::levels_cli
