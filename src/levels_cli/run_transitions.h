// The line-list runs of rovib-levels: --transitions (one state, or a band with UPPER.toml) and
// --exomol, and the term scale of [levels] energy_origin.
#pragma once

#include "levels/levels.h"
#include "levels_cli/input.h"
#include "levels_cli/options.h"

#include <string>

namespace rovib::levels_cli {

/// The line list of `lower`'s levels (or of the band from `upper`'s levels, when given) as the
/// text for standard output; writes the ExoMol files when asked. Throws InputError.
std::string RunLineList(const Options &options, const Input &lower_input,
                        const levels::LevelTable &lower, const Input *upper_input,
                        const levels::LevelTable *upper);

/// With energy_origin = "lowest": every E above the lowest level, and a note saying so.
void ApplyEnergyOrigin(const Input &input, levels::LevelTable &table);

} // namespace rovib::levels_cli
