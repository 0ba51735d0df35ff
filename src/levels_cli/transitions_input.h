// The spectroscopic part of a rovib-levels input: [dipole], [transitions], [state], the
// nuclear-spin weights and abundance of [molecule] and [levels] energy_origin.
#pragma once

#include "levels/dipole.h"
#include "levels/transitions.h"

#include <optional>
#include <string>
#include <toml++/toml.h>
#include <vector>

namespace rovib::levels_cli {

/// What an input says about its state and its lines, for --transitions and --exomol.
struct SpectroscopyInput {
  std::optional<levels::DipoleForm> dipole; // [dipole], when given
  std::string no_dipole;                    // the message for a run that needs [dipole]
  levels::StateInfo state;                  // Lambda, Te (0 when not given), the weights
  bool has_Te = false;
  std::string no_Te;                     // the message for a band whose upper state has no Te
  std::string label;                     // [state] label, empty when not given
  bool whole_weights = true;             // the nuclear-spin weights are whole numbers
  levels::TransitionRequest transitions; // T, the cut-offs, the abundance, the energy origin
  int max_T = 3000;                      // K, of the ExoMol .pf file
};

/// Reads the spectroscopic tables of the parsed input `top` (the file at `path`: a dipole's
/// points file is found relative to it); the keys' names were checked by ParseInput, and every J of
/// the levels asked for, `J`, must be at least the state's Lambda. Throws InputError.
SpectroscopyInput ReadSpectroscopy(const toml::table &top, const std::string &path,
                                   const std::vector<double> &J);

} // namespace rovib::levels_cli
