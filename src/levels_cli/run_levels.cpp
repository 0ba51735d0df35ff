#include "levels_cli/run_levels.h"

#include "levels/levels.h"
#include "levels/overlap.h"
#include "levels/processors.h"
#include "levels_cli/curve_table.h"
#include "levels_cli/input.h"
#include "levels_cli/input_error.h"
#include "levels_cli/isotopologues.h"
#include "levels_cli/options.h"
#include "levels_cli/run_files.h"
#include "levels_cli/run_transitions.h"
#include "levels_cli/safe_text.h"
#include "levels_cli/table_writer.h"
#include "levels_cli/wavefunction_files.h"

#include <algorithm>
#include <filesystem>
#include <fmt/format.h>
#include <new>
#include <optional>
#include <utility>

namespace rovib::levels_cli {
namespace {

// One line on standard error, its control characters and invalid bytes escaped.
RunResult Failed(const std::string &message) {
  return {1, "", "rovib-levels: " + Printable(message) + "\n"};
}

std::vector<std::string> FranckCondonNotes(const std::string &lower_input,
                                           const std::string &upper_input) {
  return {fmt::format("rovib-levels {}: Franck-Condon factors of the levels of {} (lower) with "
                      "those of {} (upper)",
                      ROVIB_VERSION, lower_input, upper_input),
          "overlap = <lower|upper> on a common grid, FCF = overlap^2"};
}

// The table v'', v', J'', J', overlap, FCF of every lower level with every upper level, after
// the notes in tsv.
std::string FranckCondonTable(const levels::LevelTable &lower, const levels::LevelTable &upper,
                              const std::string &lower_input, const std::string &upper_input,
                              const std::vector<std::string> &notes, Format format) {
  const levels::FranckCondonTable table = levels::FranckCondon(lower.levels, upper.levels);
  const char *const columns[] = {"v''", "v'", "J''", "J'", "overlap", "FCF"};
  std::string text;
  if (format == Format::Json)
    text = fmt::format("{{\n  \"program\": \"rovib-levels\",\n  \"version\": \"{}\",\n"
                       "  \"lower\": {},\n  \"upper\": {},\n  \"franck_condon\": [",
                       ROVIB_VERSION, JsonQuoted(lower_input), JsonQuoted(upper_input));
  else
    text = fmt::format("{}{}\n", format == Format::Tsv ? NoteLines(notes) : "",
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

// The run's output where the options send it: the notes (the table's leading # lines, or
// `notes` where the table was written without them) into the --notes file, and in csv, which has
// no place for them, to standard error otherwise; the table into the -o file. Throws InputError.
RunResult Delivered(RunResult result, const Options &options, std::string notes = "") {
  if (result.status != 0 && result.out.empty()) // a failure: no table, no file
    return result;
  if (notes.empty()) {
    const std::size_t end = LeadingNotesEnd(result.out);
    notes = result.out.substr(0, end);
    if (options.format == Format::Csv)
      result.out.erase(0, end);
  }
  if (options.notes)
    WriteTextFile(*options.notes, notes);
  else if (options.format == Format::Csv)
    result.err = notes + result.err;
  if (options.output && *options.output != "-") { // -o - is standard output
    WriteTextFile(*options.output, result.out);
    result.out.clear();
  }
  return result;
}

// The run itself; every failure is thrown, and `computing` names the input being computed.
RunResult Run(int argc, const char *const *argv, std::string &computing) {
  const CommandLine line = ParseCommandLine(argc, argv, levels::UsableProcessors());
  switch (line.action) {
  case CommandLine::Action::Print:
    return {0, line.text, ""};
  case CommandLine::Action::Fail:
    return {line.status, "", line.text};
  case CommandLine::Action::Run:
    break;
  }
  const Options &options = line.options;
  const std::string input_name = InputName(options.input);
  Input input = ReadNamedInput(options.input);
  computing = input_name;
  if (options.curve)
    return Delivered(CurveOf(input, options), options);
  if (!input.isotopologues.empty())
    return Delivered(RunIsotopologues(input, options), options);
  input.request.jobs = options.jobs;
  input.request.wavefunctions =
      options.wavefunctions.has_value() || options.franck_condon.has_value() || options.transitions;
  const std::optional<std::string> &upper_argument =
      options.franck_condon ? options.franck_condon : options.upper;
  std::optional<Input> upper_input;
  // A Franck-Condon table prints no rotational constants.
  input.request.constants = !options.franck_condon;
  if (upper_argument) {
    upper_input = ReadNamedInput(*upper_argument);
    upper_input->request.jobs = options.jobs;
    upper_input->request.wavefunctions = true;
    upper_input->request.constants = !options.franck_condon;
  }
  const std::string upper_name = upper_argument ? InputName(*upper_argument) : "";
  std::optional<WavefunctionFolder> folder;
  if (options.wavefunctions)
    folder.emplace(*options.wavefunctions);
  levels::LevelTable table =
      levels::ComputeLevels(input.potential, input.reduced_mass, input.request);
  levels::LevelTable upper;
  if (upper_input) {
    computing = upper_name;
    upper = levels::ComputeLevels(upper_input->potential, upper_input->reduced_mass,
                                  upper_input->request);
  }
  if (folder)
    folder->Write(table);

  RunResult result;
  computing = upper_input ? fmt::format("{} with {}", input_name, upper_name) : input_name;
  if (options.transitions) {
    result.out = RunLineList(options, input, table, upper_input ? &*upper_input : nullptr,
                             upper_input ? &upper : nullptr);
    result = Delivered(std::move(result), options);
  } else {
    ApplyEnergyOrigin(input, table);
    const std::vector<std::string> notes =
        upper_input ? FranckCondonNotes(input_name, upper_name)
                    : TableNotes(table, {input_name, input.name, input.request.tolerance,
                                         input.mass_source});
    result.out =
        upper_input ? FranckCondonTable(table, upper, input_name, upper_name, notes, options.format)
                    : FormatTable(table, notes, options.format);
    result = Delivered(std::move(result), options, NoteLines(notes));
  }
  auto report_missing = [&result](const levels::LevelTable &of, const std::string &named) {
    for (const levels::MissingLevel &missing : of.missing)
      result.err += Printable(fmt::format("rovib-levels: {}: no level v = {} at J = {}: {}", named,
                                          missing.v, missing.J, missing.reason)) +
                    "\n";
  };
  report_missing(table, input_name);
  if (upper_input)
    report_missing(upper, upper_name);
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
