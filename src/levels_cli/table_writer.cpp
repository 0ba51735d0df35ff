/*
 * Turns a computed level table into text: remark lines and separated rows, or one JSON object
 * assembled by hand. TableNotes builds the notes first and FormatTable takes them with the table,
 * choosing the layout by format. Columns and Row build headings and cells separately, and the two
 * must agree in order and number, because cells are matched to names by position alone. Number
 * cells go through CellNumber, which is where JSON and the separated forms part over non-finite
 * values.
 */
#include "levels_cli/table_writer.h"

#include "levels_cli/safe_text.h"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>
#include <iterator>
#include <utility>

#ifndef ROVIB_VERSION
#define ROVIB_VERSION "unknown"
#endif

namespace rovib::levels_cli {
namespace {

// Cells lists its values in this same order, so a change here needs one there. The warnings must
// stay last, since the optional columns are inserted just before the final entry.
const char *const kColumns[] = {"v",      "J",       "E",       "Bv",     "Dv",      "Hv",
                                "r_mean", "r_inner", "r_outer", "passes", "warnings"};

// The unit of each quantity of the JSON object.
const std::pair<const char *, const char *> kUnits[] = {
    {"E", "cm-1"},          {"Bv", "cm-1"},          {"Dv", "cm-1"},          {"Hv", "cm-1"},
    {"r_mean", "angstrom"}, {"r_inner", "angstrom"}, {"r_outer", "angstrom"}, {"reduced_mass", "u"},
    {"asymptote", "cm-1"},  {"r_min", "angstrom"},   {"r_max", "angstrom"},   {"width", "cm-1"}};

// The texts of a level's columns, in the order of kColumns.
std::vector<std::string> Cells(const levels::Level &level, Format format) {
  // Two words give "coarse;rounding" in a separated table and ["coarse", "rounding"] in JSON. With
  // none, the cell is "-" or [], so a separated row never has an empty field here.
  std::string warnings;
  for (const std::string &word : level.warnings) {
    if (format == Format::Json)
      warnings += fmt::format("{}{}", warnings.empty() ? "" : ", ", JsonQuoted(word));
    else
      warnings += fmt::format("{}{}", warnings.empty() ? "" : ";", word);
  }
  if (format == Format::Json)
    warnings = "[" + warnings + "]";
  else if (warnings.empty())
    warnings = "-";
  return {fmt::format("{}", level.v),
          CellNumber(level.J, format),
          CellNumber(level.E, format),
          CellNumber(level.Bv, format),
          CellNumber(level.Dv, format),
          CellNumber(level.Hv, format),
          CellNumber(level.r_mean, format),
          CellNumber(level.r_inner, format),
          CellNumber(level.r_outer, format),
          fmt::format("{}", level.passes),
          warnings};
}

// The columns of a table: with `width` and `quasibound` before the warnings where quasibound
// levels were sought.
std::vector<std::string> Columns(const levels::LevelTable &table) {
  std::vector<std::string> columns(std::begin(kColumns), std::end(kColumns));
  // Inserting at end() - 1 puts both names ahead of the warnings; Row does the same with the cells
  // under the same condition.
  if (table.quasibound)
    columns.insert(columns.end() - 1, {"width", "quasibound"});
  return columns;
}

// A level's cells in the order of Columns(table).
std::vector<std::string> Row(const levels::LevelTable &table, const levels::Level &level,
                             Format format) {
  std::vector<std::string> cells = Cells(level, format);
  // JSON gets real booleans, the separated forms 1 or 0.
  if (table.quasibound)
    cells.insert(cells.end() - 1, {CellNumber(level.width, format),
                                   format == Format::Json ? (level.quasibound ? "true" : "false")
                                                          : (level.quasibound ? "1" : "0")});
  return cells;
}

// Both separators use the Tsv cells, whose warnings are joined by semicolons and so add no comma
// of their own to a comma-separated row. Empty notes add nothing, which makes the heading the
// first line.
std::string SeparatedTable(const levels::LevelTable &table, const std::vector<std::string> &notes,
                           const char *separator) {
  std::string text = NoteLines(notes);
  text += fmt::format("{}\n", fmt::join(Columns(table), separator));
  for (const levels::Level &level : table.levels)
    text += fmt::format("{}\n", fmt::join(Row(table, level, Format::Tsv), separator));
  return text;
}

// Commas are written before each element except the first, so no list ends in a trailing comma,
// which JSON forbids. Doubled braces in the format strings stand for single ones.
std::string JsonTable(const levels::LevelTable &table, const std::vector<std::string> &notes) {
  // The program and its version, then the unit of every quantity, by name.
  std::string text =
      "{\n  \"program\": \"rovib-levels\",\n  \"version\": \"" ROVIB_VERSION "\",\n  \"units\": {";
  for (std::size_t k = 0; k < std::size(kUnits); ++k)
    text += fmt::format("{}\"{}\": \"{}\"", k == 0 ? "" : ", ", kUnits[k].first, kUnits[k].second);
  // JsonNotes brings its own closing comma and newline, so another field has to follow it.
  text += "},\n" + JsonNotes(notes);
  text += fmt::format("  \"reduced_mass\": {},\n  \"asymptote\": {},\n",
                      CellNumber(table.reduced_mass, Format::Json),
                      CellNumber(table.asymptote, Format::Json));
  text += fmt::format("  \"grid\": {{\"r_min\": {}, \"r_max\": {}, \"intervals\": {}}},\n",
                      CellNumber(table.grid.r_min, Format::Json),
                      CellNumber(table.grid.r_max, Format::Json), table.grid.intervals);
  text += "  \"levels\": [";
  // The names depend on the table and not on the level, so one list serves every row.
  const std::vector<std::string> columns = Columns(table);
  for (std::size_t k = 0; k < table.levels.size(); ++k) {
    const std::vector<std::string> cells = Row(table, table.levels[k], Format::Json);
    text += fmt::format("{}\n    {}", k == 0 ? "" : ",", JsonObject(columns, cells));
  }
  // An empty array closes on its opening line; otherwise the bracket goes on a line of its own.
  text += table.levels.empty() ? "],\n" : "\n  ],\n";
  text += "  \"missing\": [";
  for (std::size_t k = 0; k < table.missing.size(); ++k) {
    const levels::MissingLevel &missing = table.missing[k];
    text += fmt::format("{}\n    {{\"v\": {}, \"J\": {}, \"reason\": {}}}", k == 0 ? "" : ",",
                        missing.v, CellNumber(missing.J, Format::Json), JsonQuoted(missing.reason));
  }
  text += table.missing.empty() ? "]\n}\n" : "\n  ]\n}\n";
  return text;
}

} // namespace

std::string CellNumber(double value, Format format) {
  // JSON has no literal for NaN or infinity; the separated forms keep the text fmt gives them.
  if (format == Format::Json && !std::isfinite(value))
    return "null";
  return fmt::to_string(value); // as "{}" formats it, without parsing a format string
}

// Counts by `values`, so `names` must be at least as long. Names are inserted unescaped and must
// need no escaping.
std::string JsonObject(const std::vector<std::string> &names,
                       const std::vector<std::string> &values) {
  std::string fields;
  for (std::size_t c = 0; c < values.size(); ++c)
    fields += fmt::format("{}\"{}\": {}", c == 0 ? "" : ", ", names[c], values[c]);
  return "{" + fields + "}";
}

std::string NoteLines(const std::vector<std::string> &notes) {
  std::string text;
  for (const std::string &note : notes)
    text += fmt::format("# {}\n", Printable(note)); // a name's newline must not start a row
  return text;
}

// Each note is quoted here, so callers pass raw text. An empty list still gives a valid array.
std::string JsonNotes(const std::vector<std::string> &notes) {
  std::string text = "  \"notes\": [";
  for (std::size_t k = 0; k < notes.size(); ++k)
    text += fmt::format("{}\n    {}", k == 0 ? "" : ",", JsonQuoted(notes[k]));
  return text + "\n  ],\n";
}

// The order is the order of output: program and molecule, the table's own notes, then tolerance,
// units and warnings.
std::vector<std::string> TableNotes(const levels::LevelTable &table, const TableContext &context) {
  std::vector<std::string> notes = {
      fmt::format("rovib-levels {}: the bound levels of {}", ROVIB_VERSION, context.input),
      fmt::format("molecule: {}reduced mass {} u{}",
                  context.molecule.empty() ? "" : context.molecule + ", ", table.reduced_mass,
                  context.masses.empty() ? "" : " " + context.masses)};
  // The library's notes: the potential, the grid, the constants, ...
  notes.insert(notes.end(), table.notes.begin(), table.notes.end());
  // Keeps the asymptote from being stated twice. Searching backwards from position 0 tests for a
  // prefix, so a note that mentions "asymptote:" further on does not count.
  const bool asymptote_noted = std::any_of(table.notes.begin(), table.notes.end(), [](auto &note) {
    return note.rfind("asymptote:", 0) == 0;
  });
  if (!asymptote_noted)
    notes.push_back(fmt::format("asymptote: {} cm-1", table.asymptote));
  notes.insert(
      notes.end(),
      {fmt::format("tolerance: {} cm-1 on the last energy correction", context.tolerance),
       "units: E, Bv, Dv, Hv in cm-1, E on the potential's own scale; r_mean, r_inner, r_outer "
       "(the classical turning points) in angstrom",
       "Bv = <psi|hbar^2/(2 mu r^2)|psi> of each row's own wave function: for J > 0 it is this "
       "J's value, not the J = 0 rotational constant, and so are Dv and Hv",
       "warnings: tail-left, tail-right (the zero at that end of the grid costs the level more "
       "than the tolerance), coarse (too few points per node), near-asymptote (the level is close "
       "to the asymptote), rounding (a given grid's step is finer than where rounding overtakes "
       "Numerov's error), extrapolated (part of the level lies beyond the points of a table), "
       "interpolation (a table's spline may move the level by more than the tolerance), "
       "degenerate (no node count tells this level from its partner in another well: both have "
       "one energy, and Dv and Hv are not given), near-partner (a level the rotation couples to "
       "lies so near that the series in J(J+1) diverges before J = 1: Dv and Hv are not given)"});
  // Explains the two extra columns under the same condition that adds them in Columns and Row.
  if (table.quasibound)
    notes.push_back("width: FWHM in cm-1 (0 for a bound level); quasibound: 1 for a level above "
                    "the asymptote behind the centrifugal barrier; warning near-barrier-top: "
                    "within its width of the barrier's top");
  return notes;
}

std::string FormatTable(const levels::LevelTable &table, const std::vector<std::string> &notes,
                        Format format) {
  switch (format) {
  case Format::Tsv:
    return SeparatedTable(table, notes, "\t");
  case Format::Csv: // the notes, holding commas, go elsewhere: readers take the rows as they are
    return SeparatedTable(table, {}, ",");
  case Format::Json:
    return JsonTable(table, notes);
  }
  // Reached only by a value outside the three enumerators, as every case returns.
  return {};
}

// Built from v and J alone, so names differ only as long as no two levels share both.
std::string WavefunctionFileName(const levels::Level &level) {
  return fmt::format("v{}_J{}.tsv", level.v, level.J);
}

std::string FormatWavefunction(const levels::Level &level) {
  std::string text = fmt::format("# v = {}, J = {}, E = {} cm-1, normalised: sum psi^2 h = 1\n"
                                 "# r (angstrom)\tpsi (angstrom^-1/2)\n",
                                 level.v, level.J, level.E);
  // Stops at the shorter of the two arrays; a level without stored points gives just the two
  // remark lines.
  for (std::size_t k = 0; k < level.r.size() && k < level.psi.size(); ++k)
    text += fmt::format("{}\t{}\n", level.r[k], level.psi[k]);
  return text;
}

} // namespace rovib::levels_cli
