// The command line of rovib-levels: the input file, the output format and files, the folder of
// the wave functions and the number of threads.
#pragma once

#include "levels/levels.h"
#include "levels_cli/table_writer.h"

#include <optional>
#include <string>

namespace rovib::levels_cli {

/// What a run is asked to do.
struct Options {
  std::string input; // "-": standard input
  Format format = Format::Tsv;
  std::optional<std::string> wavefunctions; // folder for v{v}_J{J}.tsv
  std::optional<std::string> franck_condon; // the upper state's input: print the FCF table
  std::optional<std::string> output;        // the table into this file, not standard output
  std::optional<std::string> notes;         // the notes into this file (CSV: else standard error)
  bool transitions = false;                 // print the line list instead of the levels
  std::optional<std::string> upper;         // --transitions UPPER.toml: a band's upper state
  std::optional<std::string> exomol;        // folder for the ExoMol files (implies the lines)
  int jobs = 1;
  bool curve = false;                         // print the potential instead of the levels
  std::optional<levels::GridSpec> curve_grid; // --grid r_min,r_max,n for --curve
  std::optional<double> curve_J;              // --J for --curve: add the centrifugal term
};

/// The command line read: a run, a text to print (--help, --version: status 0) or a usage
/// error (its message for standard error, status 2).
struct CommandLine {
  enum class Action { Run, Print, Fail } action = Action::Run;
  Options options;
  std::string text;
  int status = 0;
};

/// Reads the arguments; `default_jobs` is the number of threads when --jobs is not given.
CommandLine ParseCommandLine(int argc, const char *const *argv, int default_jobs);

} // namespace rovib::levels_cli
