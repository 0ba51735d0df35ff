// ExoMol's columns: .states I12 F12.6 I6 I7 F12.6 ES12.4 then the labels; .trans I12 I12 ES10.4
// F15.6; .pf F8.1 F15.4; one blank between fields, as the data files have them.
#include "levels_cli/exomol_files.h"

#include "levels_cli/input_error.h"
#include "levels_cli/replace_file.h"

#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fmt/format.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace rovib::levels_cli {

using levels::Level;
using levels::LevelError;
using levels::LevelTable;
using levels::Line;
using levels::LineList;
using levels::NuclearSpinWeights;
namespace {

std::string Text(double value) {
  return fmt::format("{}", value);
}

// Half a unit of the sixth decimal above the largest value that fits: from here on, rounding gives
// 100000.000000, which is 13 characters wide.
constexpr double kLargestEnergy = 99999.9999995; // F12.6 holds up to 99999.999999
// 1.0000E-99 fills the ten characters exactly; 1.0000E-100 would need eleven and push the next
// column out of place.
constexpr double kSmallestA = 1e-99;             // ES10.4 holds a two-digit exponent

// Whole J prints as an integer and half J with one decimal, both seven wide: 2 gives "      2" and
// 1.5 gives "    1.5". The size limits keep the text within the column (99999.5 is just seven
// characters) and the cast to int in range. NaN and infinity fail both tests and throw.
std::string JText(double J) {
  if (J == std::floor(J) && J < 1e6)
    return fmt::format("{:7d}", static_cast<int>(J));
  if (2 * J == std::floor(2 * J) && J < 1e5)
    return fmt::format("{:7.1f}", J);
  throw LevelError("ExoMol: J = " + Text(J) + " is neither whole nor half");
}

// The limit of 1e6 keeps the weight within the six digits of its column, and the negated test
// turns away NaN as well. J serves only the message.
int WholeWeight(double weight, double J) {
  if (!(weight == std::floor(weight) && weight < 1e6))
    throw LevelError("ExoMol: the weight g_tot = " + Text(weight) + " of J = " + Text(J) +
                     " is not whole: give whole nuclear-spin weights");
  return static_cast<int>(weight);
}

// The columns are separated by blanks, so an empty label or one with a blank inside would shift
// the vibrational number after it for a reader that splits on blanks.
void CheckLabel(const std::string &label) {
  if (label.empty() || label.find_first_of(" \t\r\n") != std::string::npos)
    throw LevelError("ExoMol: the state label \"" + label + "\" must be one word");
}

// Builds one row of .states. `energy` is already counted from the lowest level of the lower state,
// and `index` is the 1-based number by which .trans refers to the row.
std::string StateLine(std::size_t index, double energy, const Level &level, int Lambda,
                      const NuclearSpinWeights &weights, double uncertainty, double lifetime,
                      const std::string &label) {
  if (!(energy < kLargestEnergy))
    throw LevelError("ExoMol: the level v = " + std::to_string(level.v) + ", J = " + Text(level.J) +
                     " lies " + Text(energy) +
                     " cm-1 above the lowest, more than the F12.6 column holds");
  // From 9.99995e99 on, four decimals would round up to 1.0000E+100 with a three-digit exponent,
  // so such lifetimes are written as Inf, like those that are not finite.
  const std::string tau = std::isfinite(lifetime) && lifetime < 9.99995e99
                              ? fmt::format("{:12.4E}", lifetime)
                              : fmt::format("{:>12}", "Inf");
  // An energy below zero is written as 0.000000, so no minus sign enters the column.
  return fmt::format("{:12d}", index) + " " + fmt::format("{:12.6f}", energy < 0 ? 0.0 : energy) +
         " " +
         fmt::format("{:6d}", WholeWeight(levels::LevelWeight(level.J, Lambda, weights), level.J)) +
         " " + JText(level.J) + " " + fmt::format("{:12.6f}", uncertainty) + " " + tau + " " +
         label + " " + fmt::format("{:3d}", level.v) + "\n";
}

// "VALUE # comment" lines of the header, the value padded as the .def files pad it.
std::string DefLine(const std::string &value, const char *comment) {
  // The width of 32 is a minimum: a longer value is not cut but moves its "#" to the right.
  return fmt::format("{:<32}", value) + " # " + comment + "\n";
}

// Writes `text` into `path` by way of a temporary file beside it, renamed over at the end; refuses
// a symbolic link at `path`.
void WriteFileSafely(const std::filesystem::path &path, const std::string &text) {
  // lstat looks at the link itself, where stat would follow it to its target. When nothing exists
  // at `path`, lstat fails and the write goes ahead.
  struct stat status {};
  if (lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode))
    throw InputError(fmt::format("{}: is a symbolic link; not writing through it", path.string()));
  // Kept in the target's own folder so that the rename stays within one file system; the process
  // id keeps two running programs from sharing a name. For CO.states and process 1234 this is
  // .CO.states.1234.tmp.
  const std::filesystem::path temporary =
      path.parent_path() / fmt::format(".{}.{}.tmp", path.filename().string(), getpid());
  const std::optional<ReplaceFailure> failure =
      ReplaceFile(AT_FDCWD, temporary.string(), path.string(), text, 0644);
  // Names the file that the failed step was working on: the final path for the rename, the
  // temporary one for the steps before it.
  if (failure)
    throw InputError(fmt::format("cannot write {}: {}",
                                 failure->step == ReplaceFailure::Step::Rename ? path.string()
                                                                               : temporary.string(),
                                 std::strerror(failure->error)));
}

} // namespace

// Checks the name before the folder is made, so a bad name leaves nothing behind. The files are
// replaced one after another, not as a set: if .pf fails, .states and .trans are already the new
// ones.
void WriteExomol(const std::string &dir, const std::string &name, const ExomolTexts &texts) {
  if (name.empty() || name.find_first_of("/\\") != std::string::npos || name[0] == '.')
    throw InputError(fmt::format("the ExoMol files' name \"{}\" must be a plain file name (set "
                                 "[molecule] name)",
                                 name));
  MakeFolder(dir);
  const std::filesystem::path base(dir);
  WriteFileSafely(base / (name + ".states"), texts.states);
  WriteFileSafely(base / (name + ".trans"), texts.trans);
  WriteFileSafely(base / (name + ".pf"), texts.pf);
  WriteFileSafely(base / (name + ".def"), texts.def);
}

// Builds the four texts in memory without touching the disk. `lower` and `lines` must not be null,
// and the line list must have been computed from these same tables, because its indices and
// lifetimes are applied to them by position.
ExomolTexts FormatExomol(const ExomolSource &source) {
  const LevelTable &lower = *source.lower;
  const LineList &list = *source.lines;
  CheckLabel(source.lower_label);
  if (source.upper)
    CheckLabel(source.upper_label);
  if (!(source.max_T >= 1))
    throw LevelError("ExoMol: T_max must be at least 1 K, got " + std::to_string(source.max_T));
  ExomolTexts texts;
  // 0.000001 is the smallest step the column shows, so an uncertainty of 0 is raised to it instead
  // of being printed as exact.
  const double uncertainty = std::max(source.uncertainty, 1e-6);
  const double inf = std::numeric_limits<double>::infinity();
  // The lifetimes belong to the upper table. For one state that is this same table; for a band the
  // lower levels have no entry there and get Inf.
  for (std::size_t i = 0; i < lower.levels.size(); ++i)
    texts.states += StateLine(i + 1, lower.levels[i].E - list.lowest_E, lower.levels[i],
                              source.lower_state.Lambda, source.lower_state.weights, uncertainty,
                              source.upper ? inf : list.lifetime[i], source.lower_label);
  // Upper levels are numbered after the lower ones: with 10 lower levels, upper index 0 becomes
  // state 11. For one state the offset is 0, as both indices of a line point into the same block.
  const std::size_t upper_first = source.upper ? lower.levels.size() : 0;
  if (source.upper)
    for (std::size_t i = 0; i < source.upper->levels.size(); ++i) {
      const Level &level = source.upper->levels[i];
      // Adding Te puts the upper level on the lower potential's scale before lowest_E is taken
      // off, so both states share one zero.
      texts.states +=
          StateLine(upper_first + i + 1, level.E + source.upper_state.Te - list.lowest_E, level,
                    source.upper_state.Lambda, source.upper_state.weights, uncertainty,
                    list.lifetime[i], source.upper_label);
    }
  std::size_t written = 0;
  for (const Line &line : list.lines) {
    // Negated so that a NaN is left out too. Skipped lines are counted for the .def header, and
    // `written` counts the rest, so the two add up to the size of the list.
    if (!(line.A >= kSmallestA)) {
      ++texts.left_out;
      continue;
    }
    texts.trans += fmt::format("{:12d}", upper_first + line.upper + 1) + " " +
                   fmt::format("{:12d}", line.lower + 1) + " " + fmt::format("{:10.4E}", line.A) +
                   " " + fmt::format("{:15.6f}", line.wavenumber) + "\n";
    ++written;
  }
  // One row per whole kelvin, summed over the lower table's levels even for a band.
  for (int T = 1; T <= source.max_T; ++T)
    texts.pf += fmt::format("{:8.1f}", static_cast<double>(T)) + " " +
                fmt::format("{:15.4f}",
                            levels::PartitionFunction(lower.levels, T, source.lower_state.Lambda,
                                                      source.lower_state.weights)
                                .Q) +
                "\n";
  const std::size_t states = lower.levels.size() + (source.upper ? source.upper->levels.size() : 0);
  // Put together last, because it reports `written` and `left_out`, which are final only after the
  // loop over the lines.
  texts.def =
      DefLine("EXOMOL.def", "ID (a short header in the manner of a .def file)") +
      DefLine(source.name, "Molecule") + DefLine("rovib-levels", "Line list (program)") +
      DefLine(std::to_string(states), "No. of states in .states file") +
      DefLine(std::to_string(written), "No. of transitions in .trans file") +
      DefLine(std::to_string(source.max_T), "Maximum temperature of the .pf file (K)") +
      DefLine("1", "Uncertainty availability (column 5, cm-1)") +
      DefLine("1", "Lifetime availability (column 6, s; Inf without a lower level)") +
      DefLine("0", "Lande g-factor availability") +
      DefLine(fmt::format("{:.6f}", uncertainty), "Uncertainty of every energy (cm-1)") +
      DefLine(std::to_string(texts.left_out), "Lines left out of .trans: A below 1e-99 s-1") +
      DefLine("State", "Quantum label 1 (column 7): the electronic state, one word") +
      DefLine("v", "Quantum label 2 (column 8, I3): the vibrational quantum number");
  return texts;
}

} // namespace rovib::levels_cli
