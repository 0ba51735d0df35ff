// The table of levels on standard output (tab- or comma-separated, or JSON) and the files of
// the wave functions.
#pragma once

#include "levels/levels.h"

#include <string>
#include <vector>

namespace rovib::levels_cli {

enum class Format { Tsv, Csv, Json };

/// What the notes say beyond the library's table.
struct TableContext {
  std::string input;    // the input file as named on the command line
  std::string molecule; // its name, or empty
  double tolerance = 0; // cm-1
  std::string masses;   // how the reduced mass came from the atoms, or empty
};

/// The notes that stand before the table: the program and the molecule, the library's own (the
/// potential, the grid, the constants), the asymptote, the tolerance, the units and the meaning
/// of Bv and of the warnings.
std::vector<std::string> TableNotes(const levels::LevelTable &table, const TableContext &context);

/// The notes as the lines of a table's head: "# " and each note made printable.
std::string NoteLines(const std::vector<std::string> &notes);

/// The notes as the "notes" array of a JSON object, one to a line: `  "notes": [...\n  ],\n`.
std::string JsonNotes(const std::vector<std::string> &notes);

/// A number cell: its shortest text that reads back to the same double, "null" for one that
/// is not finite in JSON.
std::string CellNumber(double value, Format format);

/// {"NAME": VALUE, ...} of each name with its value, the values already JSON texts.
std::string JsonObject(const std::vector<std::string> &names,
                       const std::vector<std::string> &values);

/// The whole table in `format`, every line ending in LF; numbers as their shortest texts that
/// read back to the same double.
std::string FormatTable(const levels::LevelTable &table, const std::vector<std::string> &notes,
                        Format format);

/// The file name of a level's wave function: v{v}_J{J}.tsv.
std::string WavefunctionFileName(const levels::Level &level);

/// A level's wave function as remark lines and one "r psi" line per grid point.
std::string FormatWavefunction(const levels::Level &level);

} // namespace rovib::levels_cli
