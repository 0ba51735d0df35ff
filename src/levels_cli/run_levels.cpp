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
#include "levels_cli/table_writer.h"

#include <algorithm>
#include <filesystem>
#include <fmt/format.h>
#include <fstream>
#include <new>
#include <utility>

namespace rovib::levels_cli {
namespace {

RunResult Failed(const std::string &message) {
  return {1, "", "rovib-levels: " + message + "\n"};
}

// Writes every level's wave function into `dir`, made when absent; throws InputError.
void WriteWavefunctions(const levels::LevelTable &table, const std::filesystem::path &dir) {
  for (const levels::Level &level : table.levels) {
    const std::filesystem::path path = dir / WavefunctionFileName(level);
    std::ofstream file(path, std::ios::binary);
    const std::string text = FormatWavefunction(level);
    file.write(text.data(), static_cast<std::streamsize>(text.size()));
    file.close();
    if (!file)
      throw InputError(fmt::format("cannot write {}", path.string()));
  }
}

void MakeFolder(const std::filesystem::path &dir) {
  std::error_code error;
  std::filesystem::create_directories(dir, error);
  if (error || !std::filesystem::is_directory(dir))
    throw InputError(fmt::format("cannot make the folder {}: {}", dir.string(),
                                 error ? error.message() : "a file of that name is in the way"));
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
                       ROVIB_VERSION, JsonString(lower_input), JsonString(upper_input));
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
  try {
    return {
        0, FormatCurve(input, options.input, {options.curve_grid, options.curve_J}, options.format),
        ""};
  } catch (const levels::LevelError &error) {
    return Failed(fmt::format("{}: {}", options.input, error.what()));
  }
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

} // namespace

RunResult RunLevels(int argc, const char *const *argv) {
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
  try {
    const std::string input_name = InputName(options.input);
    Input input = ReadNamedInput(options.input);
    if (options.curve)
      return Delivered(CurveOf(input, options), options);
    if (!input.isotopologues.empty())
      return Delivered(RunIsotopologues(input, options), options);
    input.request.jobs = options.jobs;
    input.request.wavefunctions = options.wavefunctions.has_value() ||
                                  options.franck_condon.has_value() || options.transitions;
    std::optional<Input> upper_input;
    // A Franck-Condon table prints no rotational constants.
    input.request.constants = !options.franck_condon;
    if (options.franck_condon || options.upper) {
      upper_input = ReadNamedInput(options.franck_condon ? *options.franck_condon : *options.upper);
      upper_input->request.jobs = options.jobs;
      upper_input->request.wavefunctions = true;
      upper_input->request.constants = !options.franck_condon;
    }
    if (options.wavefunctions)
      MakeFolder(*options.wavefunctions);
    levels::LevelTable table, upper;
    std::string computing = input_name;
    try {
      table = levels::ComputeLevels(input.potential, input.reduced_mass, input.request);
      computing = InputName(options.franck_condon.value_or(options.upper.value_or(options.input)));
      if (upper_input)
        upper = levels::ComputeLevels(upper_input->potential, upper_input->reduced_mass,
                                      upper_input->request);
    } catch (const levels::LevelError &error) {
      return Failed(fmt::format("{}: {}", computing, error.what()));
    } catch (const std::bad_alloc &) {
      return Failed(fmt::format("{}: not enough memory for these levels", computing));
    }
    if (options.wavefunctions)
      WriteWavefunctions(table, *options.wavefunctions);

    RunResult result;
    if (options.transitions) {
      result.out = RunLineList(options, input, table, upper_input ? &*upper_input : nullptr,
                               upper_input ? &upper : nullptr);
      result = Delivered(std::move(result), options);
    } else {
      ApplyEnergyOrigin(input, table);
      const std::vector<std::string> notes =
          upper_input ? FranckCondonNotes(input_name, computing)
                      : TableNotes(table, {input_name, input.name, input.request.tolerance,
                                           input.mass_source});
      result.out = upper_input ? FranckCondonTable(table, upper, input_name, computing, notes,
                                                   options.format)
                               : FormatTable(table, notes, options.format);
      result = Delivered(std::move(result), options, NoteLines(notes));
    }
    auto report_missing = [&result](const levels::LevelTable &of, const std::string &named) {
      for (const levels::MissingLevel &missing : of.missing)
        result.err += fmt::format("rovib-levels: {}: no level v = {} at J = {}: {}\n", named,
                                  missing.v, missing.J, missing.reason);
    };
    report_missing(table, input_name);
    report_missing(upper, computing);
    result.status = table.missing.empty() && upper.missing.empty() ? 0 : 1;
    return result;
  } catch (const InputError &error) {
    return Failed(error.what());
  }
}

} // namespace rovib::levels_cli
