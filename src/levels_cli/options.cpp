/*
 * Turns the arguments into a CommandLine that asks for a run, a text to print or a usage error
 * with status 2. Values with a syntax of their own pass a validator during the parse; the rules
 * between options, such as a line list against --curve or an output that would replace an input,
 * are tested after it and thrown as CLI11's own errors, so one chain of handlers turns both kinds
 * into the same message. No input is read here, but SameFile does look paths up on disk.
 */
#include "levels_cli/options.h"

#include "levels/levels.h"
#include "levels_cli/run_files.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <cmath>
#include <fmt/format.h>
#include <map>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#ifndef ROVIB_VERSION
// Must be a string literal: --version joins it to the program's name by literal concatenation.
#define ROVIB_VERSION "unknown"
#endif

namespace rovib::levels_cli {
namespace {

std::string Footer() {
  // The four {} take the arguments in order, from the constants of the levels library, so the help
  // follows any change there. A literal brace added to this text has to be doubled.
  return fmt::format(
      "Finds every bound level asked for of a diatomic potential (Morse, MLR, EMO,\n"
      "Lennard-Jones, Dunham, a power series or a curve given point by point) by its node\n"
      "count and Cooley's energy correction, and prints one row per level:\n"
      "v J E Bv Dv Hv r_mean r_inner r_outer passes warnings.\n"
      "\n"
      "Constants (CODATA 2018): 1 hartree = {} cm-1, 1 bohr = {} angstrom,\n"
      "hbar^2/(2 u angstrom^2) = {} cm-1, 1 eV = {} cm-1.\n"
      "\n"
      "Exit status: 0 when every level asked for was found, 1 for a wrong input or a level\n"
      "that does not exist, 2 for a command line not understood.\n"
      "See rovib-levels(1) and the guide for the keys of INPUT.",
      levels::kHartreeInWavenumbers, levels::kBohrInAngstrom, levels::kRotationalFactor,
      levels::kElectronVoltInWavenumbers);
}

// The most threads --jobs takes.
constexpr int kMostJobs = 4096;

// Why `text` is no thread count for --jobs, or "" when it is one.
std::string ThreadCountProblem(const std::string &text) {
  // from_chars skips no blank, takes no '+' and stops at the first character that is no digit:
  // "4x" fails because stop is before end, "99999999999" because it overflows an int, "4097" on
  // the upper bound.
  int count = 0;
  const char *end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, count);
  const bool digits = !text.empty() && text.front() != '-';
  if (digits && error == std::errc() && stop == end && count >= 1 && count <= kMostJobs)
    return "";
  // CLI11 takes a non-empty return as the reason for refusing the value, so this text reaches the
  // user.
  return fmt::format("'{}' is not a whole number from 1 to {}", text, kMostJobs);
}

// "R_MIN,R_MAX,N" read, or nullopt when it is not 0 < R_MIN < R_MAX and N a whole number of 1
// or more.
std::optional<levels::GridSpec> ReadCurveGrid(const std::string &text) {
  levels::GridSpec grid;
  // For "0.5,10,200" first is 3 and second is 6, which leaves the fields "0.5", "10" and "200".
  // With no comma at all first + 1 wraps to 0 and second is npos too.
  const std::size_t first = text.find(','), second = text.find(',', first + 1);
  if (first == std::string::npos || second == std::string::npos)
    return std::nullopt;
  const char *begin = text.data();
  const char *end = begin + text.size();
  const auto a = std::from_chars(begin, begin + first, grid.r_min);
  const auto b = std::from_chars(begin + first + 1, begin + second, grid.r_max);
  const auto n = std::from_chars(begin + second + 1, end, grid.intervals);
  // Each number has to fill its field to the end. "1,2,3,4" fails here: its third field is "3,4",
  // and reading stops at the comma.
  if (a.ec != std::errc() || a.ptr != begin + first || b.ec != std::errc() ||
      b.ptr != begin + second || n.ec != std::errc() || n.ptr != end)
    return std::nullopt;
  // from_chars also reads "inf" and "nan", so finiteness is tested apart from the order of the
  // radii.
  if (!(std::isfinite(grid.r_min) && grid.r_min > 0 && std::isfinite(grid.r_max) &&
        grid.r_max > grid.r_min && grid.intervals >= 1 &&
        grid.intervals <= levels::kMostGridIntervals))
    return std::nullopt;
  return grid;
}

std::string CurveGridProblem(const std::string &text) {
  if (ReadCurveGrid(text))
    return "";
  return fmt::format("'{}' is not R_MIN,R_MAX,N with 0 < R_MIN < R_MAX (angstrom) and N from 1 "
                     "to {}",
                     text, levels::kMostGridIntervals);
}

// Needs a text that CurveGridProblem has accepted; for another the optional is empty and must not
// be dereferenced.
levels::GridSpec CurveGridOf(const std::string &text) {
  return *ReadCurveGrid(text);
}

} // namespace

CommandLine ParseCommandLine(int argc, const char *const *argv, int default_jobs) {
  CommandLine line;
  // The app holds references to these members and writes them while parsing, so `line` has to stay
  // in place until the parse is over.
  Options &options = line.options;
  options.jobs = default_jobs;

  CLI::App app("rovib-levels: every bound rovibrational level of a diatomic molecule, from a "
               "TOML input.",
               "rovib-levels");
  app.footer(Footer());
  app.set_version_flag("-V,--version", "rovib-levels " ROVIB_VERSION, "print the version and exit");
  app.add_option("INPUT", options.input, "the input file (TOML); - reads standard input")
      ->required();
  const std::map<std::string, Format> formats = {
      {"tsv", Format::Tsv}, {"csv", Format::Csv}, {"json", Format::Json}};
  // A new format has to be added to the map and to IsMember alike: a name accepted by the check
  // but absent from the map would make at() throw std::out_of_range, which no handler below
  // catches.
  std::string format = "tsv";
  app.add_option("--format", format, "the table's format (default: tsv)")
      ->check(CLI::IsMember({"tsv", "csv", "json"}))
      ->option_text("tsv|csv|json");
  app.add_option("-o,--output", options.output,
                 "write the table into FILE instead of standard output (- for\nstandard output)")
      ->option_text("FILE");
  app.add_option("--notes", options.notes,
                 "write the notes (lines beginning with #) into FILE as well; in csv they\n"
                 "are not in the table and go to standard error unless given here")
      ->option_text("FILE");
  // This text does not go through fmt, so its braces stand single and are printed as they are.
  app.add_option("--wavefunctions", options.wavefunctions,
                 "write each level's wave function into DIR as v{v}_J{J}.tsv")
      ->option_text("DIR");
  app.add_option("--franck-condon", options.franck_condon,
                 "print the overlaps and Franck-Condon factors of INPUT's levels (lower)\n"
                 "with those of UPPER.toml instead of the table of levels")
      ->option_text("UPPER.toml");
  std::string upper;
  // The file is optional: with none given `upper` stays empty and the line list is that of INPUT's
  // levels alone.
  CLI::Option *transitions =
      app.add_option("--transitions", upper,
                     "print the line list of INPUT's levels (with UPPER.toml: of the band from\n"
                     "its levels down to INPUT's) instead of the table of levels")
          ->expected(0, 1)
          ->option_text("[UPPER.toml]");
  app.add_option("--exomol", options.exomol,
                 "write the line list as ExoMol files NAME.states, .trans, .pf, .def into DIR")
      ->option_text("DIR");
  app.add_option("--jobs", options.jobs,
                 fmt::format("compute on N threads (default: {}, the processors this\n"
                             "process may run on); the output is the same for every N",
                             default_jobs))
      ->check(CLI::Validator(ThreadCountProblem, ""))
      ->type_name("N")
      ->option_text("N");

  // --grid and --J below need this flag, so giving either without --curve is a usage error.
  CLI::Option *curve = app.add_flag("--curve", options.curve,
                                    "print r and V(r) of INPUT's potential instead of its levels");
  std::string curve_grid;
  app.add_option("--grid", curve_grid,
                 "with --curve: N + 1 radii from R_MIN to R_MAX (angstrom)\n"
                 "(default: about the well)")
      ->check(CLI::Validator(CurveGridProblem, ""))
      ->option_text("R_MIN,R_MAX,N")
      ->needs(curve);
  app.add_option("--J", options.curve_J, "with --curve: add the centrifugal term of J, and V + it")
      ->check(CLI::NonNegativeNumber)
      ->option_text("J")
      ->needs(curve);

  try {
    app.parse(argc, argv);
    // An empty text means --grid was not given, since the validator refuses an empty value.
    if (!curve_grid.empty())
      options.curve_grid = CurveGridOf(curve_grid);
    options.format = formats.at(format);
    // --exomol alone also asks for the line list, so the exclusions below hold for it too.
    options.transitions = transitions->count() > 0 || options.exomol.has_value();
    if (!upper.empty())
      options.upper = upper;
    if (options.transitions && options.franck_condon)
      throw CLI::ExcludesError("--transitions", "--franck-condon");
    if (options.transitions && options.curve)
      throw CLI::ExcludesError("--transitions", "--curve");
    // Standard input can be read to its end just once, so two inputs cannot share it.
    if (options.input == "-" && (options.franck_condon == "-" || options.upper == "-"))
      throw CLI::ValidationError("INPUT and the upper state's input cannot both read standard "
                                 "input");
    // No file written may replace an input or the other file written.
    const std::pair<const char *, const std::optional<std::string> &> written[] = {
        {"--output", options.output}, {"--notes", options.notes}};
    // SameFile answers false for "-", so -o - passes even when INPUT is standard input.
    for (const auto &[option, path] : written) {
      if (path && (SameFile(*path, options.input) ||
                   (options.franck_condon && SameFile(*path, *options.franck_condon)) ||
                   (options.upper && SameFile(*path, *options.upper))))
        throw CLI::ValidationError(fmt::format("{} {} would replace an input", option, *path));
    }
    if (options.output && options.notes && SameFile(*options.output, *options.notes))
      throw CLI::ValidationError("--output and --notes name the same file");
  } catch (const CLI::CallForHelp &) {
    // CLI11 reports --help and --version by exceptions derived from ParseError, so these two
    // handlers must come before the general one, or both requests would end as usage errors.
    line.action = CommandLine::Action::Print;
    line.text = app.help();
  } catch (const CLI::CallForVersion &version) {
    line.action = CommandLine::Action::Print;
    line.text = std::string(version.what()) + "\n";
  } catch (const CLI::ParseError &error) {
    line.action = CommandLine::Action::Fail;
    line.status = 2;
    line.text = fmt::format("rovib-levels: {}\nTry 'rovib-levels --help'.\n", error.what());
  }
  return line;
}

} // namespace rovib::levels_cli
