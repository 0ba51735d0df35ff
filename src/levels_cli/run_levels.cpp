#include "levels_cli/run_levels.h"

#include "levels/levels.h"
#include "levels/overlap.h"
#include "levels_cli/curve_table.h"
#include "levels_cli/input.h"
#include "levels_cli/input_error.h"
#include "levels_cli/isotopologues.h"
#include "levels_cli/options.h"
#include "levels_cli/run_transitions.h"
#include "levels_cli/safe_text.h"
#include "levels_cli/table_writer.h"
#include "levels_cli/wavefunction_files.h"

#include <algorithm>
#include <filesystem>
#include <fmt/format.h>
#include <new>
#include <optional>
#include <thread>

namespace rovib::levels_cli {
namespace {

// One line on standard error, its control characters and invalid bytes escaped.
RunResult Failed(const std::string &message) {
  return {1, "", "rovib-levels: " + Printable(message) + "\n"};
}

// The table v'', v', J'', J', overlap, FCF of every lower level with every upper level.
std::string FranckCondonTable(const levels::LevelTable &lower, const levels::LevelTable &upper,
                              const std::string &lower_input, const std::string &upper_input,
                              Format format) {
  const levels::FranckCondonTable table = levels::FranckCondon(lower.levels, upper.levels);
  const char *const columns[] = {"v''", "v'", "J''", "J'", "overlap", "FCF"};
  std::string text;
  if (format == Format::Json)
    text = fmt::format("{{\n  \"lower\": {},\n  \"upper\": {},\n  \"franck_condon\": [",
                       JsonString(lower_input), JsonString(upper_input));
  else
    text = fmt::format("# rovib-levels {}: Franck-Condon factors of the levels of {} (lower) with "
                       "those of {} (upper)\n# overlap = <lower|upper> on a common grid, FCF = "
                       "overlap^2\n{}\n",
                       ROVIB_VERSION, Printable(lower_input), Printable(upper_input),
                       fmt::join(columns, format == Format::Csv ? "," : "\t"));
  for (std::size_t i = 0; i < table.rows; ++i)
    for (std::size_t j = 0; j < table.columns; ++j) {
      const levels::Level &a = lower.levels[i], &b = upper.levels[j];
      const double overlap = table.overlap[i * table.columns + j];
      if (format == Format::Json)
        text += fmt::format("{}\n    {{\"v''\": {}, \"v'\": {}, \"J''\": {}, \"J'\": {}, "
                            "\"overlap\": {}, \"FCF\": {}}}",
                            i + j == 0 ? "" : ",", a.v, b.v, a.J, b.J, overlap, table.Factor(i, j));
      else
        text +=
            fmt::format("{1}{0}{2}{0}{3}{0}{4}{0}{5}{0}{6}\n", format == Format::Csv ? "," : "\t",
                        a.v, b.v, a.J, b.J, overlap, table.Factor(i, j));
    }
  if (format == Format::Json)
    text += table.rows * table.columns == 0 ? "]\n}\n" : "\n  ]\n}\n";
  return text;
}

// The table of --curve.
RunResult CurveOf(const Input &input, const Options &options) {
  return {0,
          FormatCurve(input, options.input, {options.curve_grid, options.curve_J}, options.format),
          ""};
}

// The run itself; every failure is thrown, and `computing` names the input being computed.
RunResult Run(int argc, const char *const *argv, std::string &computing) {
  const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  const CommandLine line = ParseCommandLine(argc, argv, cores);
  switch (line.action) {
  case CommandLine::Action::Print:
    return {0, line.text, ""};
  case CommandLine::Action::Fail:
    return {line.status, "", line.text};
  case CommandLine::Action::Run:
    break;
  }
  const Options &options = line.options;
  Input input = ReadInput(options.input);
  computing = options.input;
  if (options.curve)
    return CurveOf(input, options);
  if (!input.isotopologues.empty())
    return RunIsotopologues(input, options);
  input.request.jobs = options.jobs;
  input.request.wavefunctions =
      options.wavefunctions.has_value() || options.franck_condon.has_value() || options.transitions;
  const std::optional<std::string> &upper_name =
      options.franck_condon ? options.franck_condon : options.upper;
  std::optional<Input> upper_input;
  // A Franck-Condon table prints no rotational constants.
  input.request.constants = !options.franck_condon;
  if (upper_name) {
    upper_input = ReadInput(*upper_name);
    upper_input->request.jobs = options.jobs;
    upper_input->request.wavefunctions = true;
    upper_input->request.constants = !options.franck_condon;
  }
  std::optional<WavefunctionFolder> folder;
  if (options.wavefunctions)
    folder.emplace(*options.wavefunctions);
  levels::LevelTable table, upper;
  table = levels::ComputeLevels(input.potential, input.reduced_mass, input.request);
  if (upper_input) {
    computing = *upper_name;
    upper = levels::ComputeLevels(upper_input->potential, upper_input->reduced_mass,
                                  upper_input->request);
  }
  if (folder)
    folder->Write(table);

  RunResult result;
  computing = upper_input ? fmt::format("{} with {}", options.input, *upper_name) : options.input;
  if (options.transitions) {
    result.out = RunLineList(options, input, table, upper_input ? &*upper_input : nullptr,
                             upper_input ? &upper : nullptr);
  } else {
    ApplyEnergyOrigin(input, table);
    result.out =
        upper_input
            ? FranckCondonTable(table, upper, options.input, *options.franck_condon, options.format)
            : FormatTable(table,
                          TableNotes(table, {options.input, input.name, input.request.tolerance,
                                             input.mass_source}),
                          options.format);
  }
  auto report_missing = [&result](const levels::LevelTable &of, const std::string &named) {
    for (const levels::MissingLevel &missing : of.missing)
      result.err += Printable(fmt::format("rovib-levels: {}: no level v = {} at J = {}: {}", named,
                                          missing.v, missing.J, missing.reason)) +
                    "\n";
  };
  report_missing(table, options.input);
  if (upper_input)
    report_missing(upper, *upper_name);
  result.status = table.missing.empty() && upper.missing.empty() ? 0 : 1;
  return result;
}

} // namespace

RunResult RunLevels(int argc, const char *const *argv) {
  // Every failure ends here, as one line and status 1: the input's, the levels' and the
  // system's (memory, threads), whichever phase it comes from.
  std::string computing; // the input whose levels are being computed, named in their failures
  try {
    return Run(argc, argv, computing);
  } catch (const InputError &error) {
    return Failed(error.what());
  } catch (const levels::LevelError &error) {
    return Failed(computing.empty() ? error.what()
                                    : fmt::format("{}: {}", computing, error.what()));
  } catch (const std::bad_alloc &) {
    return Failed(computing.empty()
                      ? "not enough memory"
                      : fmt::format("{}: not enough memory for these levels", computing));
  } catch (const std::exception &error) { // std::system_error of a thread, among others
    return Failed(fmt::format("{}{}", computing.empty() ? "" : computing + ": ", error.what()));
  } catch (...) {
    return Failed("an unexpected failure");
  }
}

} // namespace rovib::levels_cli
