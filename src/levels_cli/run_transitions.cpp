// --transitions and --exomol: the line list of one state or of a band, its notes, the ExoMol
// files.
#include "levels_cli/run_transitions.h"

#include "levels/transitions.h"
#include "levels_cli/exomol_files.h"
#include "levels_cli/input_error.h"
#include "levels_cli/transitions_writer.h"

#include <filesystem>
#include <fmt/format.h>

#ifndef ROVIB_VERSION
#define ROVIB_VERSION "unknown"
#endif

namespace rovib::levels_cli {
namespace {

// A state's label for the ExoMol files: the [state] label without blanks, or `fallback`.
std::string ExomolLabel(const SpectroscopyInput &state, const char *fallback) {
  // Only spaces and tabs are dropped, so "X 2Pi" becomes "X2Pi", and a label made of nothing else
  // falls through to `fallback`.
  std::string label;
  for (char c : state.label)
    if (c != ' ' && c != '\t')
      label += c;
  return label.empty() ? fallback : label;
}

} // namespace

// Shifts the energies in place. An empty table returns early, with no note, because it has no
// lowest level to measure from.
void ApplyEnergyOrigin(const Input &input, levels::LevelTable &table) {
  if (input.spectroscopy.transitions.origin != levels::EnergyOrigin::Lowest || table.levels.empty())
    return;
  // Taken once, before the loop changes the energies it comes from. The note keeps the value, so
  // adding it to an E gives back the term value on the potential's scale.
  const double lowest = levels::LowestEnergy(table.levels);
  for (levels::Level &level : table.levels)
    level.E -= lowest;
  table.notes.push_back(fmt::format("energy_origin: \"lowest\": E is the term value above the "
                                    "lowest level, which lies at {} cm-1 on the potential's scale",
                                    lowest));
}

// `upper_input` and `upper` must be both null or both set: the first picks the source of the
// dipole and the file names, the second picks the band computation, which dereferences the first.
// For a band `options.upper` must hold a name too.
std::string RunLineList(const Options &options, const Input &lower_input,
                        const levels::LevelTable &lower, const Input *upper_input,
                        const levels::LevelTable *upper) {
  const SpectroscopyInput &own = lower_input.spectroscopy;
  // A band takes its dipole from the upper state's input, so a missing dipole is reported with
  // that input's own text.
  const SpectroscopyInput &moment_from = upper_input ? upper_input->spectroscopy : own;
  const std::string &moment_file = upper_input ? *options.upper : options.input;
  if (!moment_from.dipole)
    throw InputError(moment_from.no_dipole);
  if (upper_input && !upper_input->spectroscopy.has_Te)
    throw InputError(upper_input->spectroscopy.no_Te);
  // A copy of the lower input's settings, which serve a band as well; only the number of jobs
  // comes from the command line.
  levels::TransitionRequest request = own.transitions;
  request.jobs = options.jobs;

  // The file that the handler below blames for a LevelError. It starts as the one holding the
  // dipole and becomes the main input once the dipole function is built, so the order of these
  // statements decides which name the user sees.
  std::string computing = moment_file;
  try {
    const levels::DipoleFunction dipole(*moment_from.dipole);
    computing = options.input;
    const levels::LineList list =
        upper ? levels::ComputeBand(lower, own.state, *upper, upper_input->spectroscopy.state,
                                    dipole, request)
              : levels::ComputeLineList(lower, own.state, dipole, request);

    std::vector<std::string> notes;
    notes.push_back(upper ? fmt::format("rovib-levels {}: the lines of the band from the levels "
                                        "of {} (upper) to those of {} (lower)",
                                        ROVIB_VERSION, *options.upper, options.input)
                          : fmt::format("rovib-levels {}: the lines between the levels of {}",
                                        ROVIB_VERSION, options.input));
    notes.push_back(fmt::format("molecule: {}reduced mass {} u",
                                lower_input.name.empty() ? "" : lower_input.name + ", ",
                                lower.reduced_mass));
    const bool lowest = request.origin == levels::EnergyOrigin::Lowest;
    notes.push_back(fmt::format(
        "E_upper, E_lower: term values (cm-1) {}{}",
        lowest ? fmt::format("above the lowest level of {}, which lies at {} cm-1 on its "
                             "potential's scale",
                             options.input, list.lowest_E)
               : "on the lower potential's own scale",
        upper ? fmt::format("; the upper levels raised by Te = {} cm-1",
                            upper_input->spectroscopy.state.Te)
              : ""));
    notes.push_back("columns: wavenumber = E_upper - E_lower (cm-1), branch P (J_upper = J_lower "
                    "- 1), Q, R (+1), moment in debye, A in s-1, intensity in cm/molecule");
    notes.insert(notes.end(), list.notes.begin(), list.notes.end());

    // The files are written before the text is returned, so an exception in this block leaves the
    // caller without a line list.
    if (options.exomol) {
      ExomolSource source;
      source.name = lower_input.name.empty() ? std::filesystem::path(options.input).stem().string()
                                             : lower_input.name;
      // `source` only points at the two tables and the list, which must stay alive until
      // FormatExomol has run.
      source.lower = &lower;
      source.lower_state = own.state;
      source.lower_label = ExomolLabel(own, "X");
      source.upper = upper;
      if (upper_input) {
        source.upper_state = upper_input->spectroscopy.state;
        source.upper_label = ExomolLabel(upper_input->spectroscopy, "A");
      }
      // Both states of a band need whole weights. The message names the upper file only when the
      // lower weights are whole; if both fail, the lower file is named.
      if (!own.whole_weights || (upper_input && !upper_input->spectroscopy.whole_weights))
        throw InputError(
            fmt::format("{}: molecule.nuclear_spin_weights: ExoMol's g_tot column "
                        "needs whole weights",
                        upper_input && own.whole_weights ? *options.upper : options.input));
      source.lines = &list;
      source.uncertainty = lower_input.request.tolerance;
      source.max_T = own.max_T;
      WriteExomol(*options.exomol, source.name, FormatExomol(source));
    }
    // Without a band, the one table serves as both the upper and the lower side of each line.
    return FormatLineList(list, upper ? *upper : lower, lower, notes, options.format);
  } catch (const levels::LevelError &error) {
    throw InputError(fmt::format("{}: {}", computing, error.what()));
  }
}

} // namespace rovib::levels_cli
