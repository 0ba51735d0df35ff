/*
 * Turns the arguments into a single decision and supplies the texts for the cases where no run
 * follows. Nothing is printed here: the caller reads the returned CommandLine, then prints one of
 * the texts or starts the run with the chosen precision.
 */
#include "driver/command_line.h"

#include <string_view>

#ifndef ROVIB_VERSION
// The fallback must stay a string literal, because VersionText joins it to its neighbours by
// literal concatenation.
#define ROVIB_VERSION "unknown"
#endif

namespace rovib::driver {

CommandLine ParseCommandLine(int argc, const char *const *argv) {
  CommandLine line;
  bool help = false;
  bool version = false;
  // Index 0 is the program's name. Without further arguments the defaults stand: a run in single
  // precision.
  for (int index = 1; index < argc; ++index) {
    const std::string_view argument = argv[index];
    if (argument == "--double") {
      line.precision = Precision::Double;
    } else if (argument == "--help") {
      help = true;
    } else if (argument == "--version") {
      version = true;
    } else {
      // The first unknown argument ends the scan and outranks flags already seen: "--help --foo"
      // gives BadArgument, not Help.
      line.action = CommandLine::Action::BadArgument;
      line.bad_argument = argument;
      return line;
    }
  }
  // Deciding after the loop makes the order of the flags irrelevant: "--version --help" still
  // gives Help.
  if (help)
    line.action = CommandLine::Action::Help;
  else if (version)
    line.action = CommandLine::Action::Version;
  return line;
}

std::string UsageText() {
  // This text repeats the options, exit statuses and reading order by hand, so a change to any of
  // them has to be made here too.
  return "Usage: rovib [--double] < INPUT\n"
         "       rovib --help | --version\n"
         "\n"
         "Computes one bound rovibrational level of a diatomic molecule by Numerov sweeps and\n"
         "Cooley's energy correction.\n"
         "\n"
         "Reads 23 numbers on standard input: R1 R2 SN (grid ends in Angstrom, intervals), J,\n"
         "ENER TRE (energy estimate and threshold, cm-1), the reduced mass (amu), Re (bohr),\n"
         "the energy of the valley (hartree) and the coefficients C2 to C15 of the power\n"
         "series in (r - Re) (hartree/bohr^(k-1)).\n"
         "Writes START.OUT, POTENTIAL.OUT, STEPS.OUT and Wavefunction.OUT in the current folder\n"
         "and V, J, E(V,J) in cm-1 and Bv on standard output.\n"
         "\n"
         "  --double   keep the working quantities in double precision instead of single:\n"
         "             the same files and records, levels to 1e-8 cm-1 on fine grids\n"
         "  --help     print this text and exit\n"
         "  --version  print the version and exit\n"
         "\n"
         "Exit status: 0 for a level or a stop at a grid end, 1 for a reported failure,\n"
         "2 for an argument not understood.\n";
}

std::string VersionText() {
  return "rovib " ROVIB_VERSION "\n";
}

std::string BadArgumentText(const std::string &argument) {
  return "rovib: argument not understood: '" + argument + "'\nTry 'rovib --help'.\n";
}

} // namespace rovib::driver
