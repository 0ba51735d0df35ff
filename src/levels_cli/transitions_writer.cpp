// One row per line: v_upper J_upper v_lower J_lower E_upper E_lower wavenumber branch moment
// honl_london A intensity; JSON adds the partition function and the upper levels' lifetimes.
#include "levels_cli/transitions_writer.h"

#include "levels_cli/safe_text.h"

#include <cmath>
#include <fmt/format.h>
#include <iterator>

namespace rovib::levels_cli {
namespace {

// The order must match that of the texts returned by Cells, because headers and cells are paired
// by position alone.
const char *const kColumns[] = {"v_upper", "J_upper",     "v_lower",    "J_lower",
                                "E_upper", "E_lower",     "wavenumber", "branch",
                                "moment",  "honl_london", "A",          "intensity"};

// The texts of one row, in the order of kColumns. line.upper and line.lower index the levels of
// their tables and also the list's term arrays, so `upper` and `lower` must be the tables that the
// list was made from.
std::vector<std::string> Cells(const levels::LineList &list, const levels::Line &line,
                               const levels::LevelTable &upper, const levels::LevelTable &lower,
                               Format format) {
  const levels::Level &a = upper.levels[line.upper];
  const levels::Level &b = lower.levels[line.lower];
  const std::string branch = levels::BranchName(line.branch);
  // The vibrational numbers are written directly, while the other numbers go through CellNumber,
  // which is told the format. The branch is the one text cell, so it alone needs quotes in JSON.
  return {fmt::format("{}", a.v),
          CellNumber(a.J, format),
          fmt::format("{}", b.v),
          CellNumber(b.J, format),
          CellNumber(list.upper_term[line.upper], format),
          CellNumber(list.lower_term[line.lower], format),
          CellNumber(line.wavenumber, format),
          format == Format::Json ? JsonQuoted(branch) : branch,
          CellNumber(line.moment, format),
          CellNumber(line.honl_london, format),
          CellNumber(line.A, format),
          CellNumber(line.intensity, format)};
}

} // namespace

// Csv and the tab-separated form share one path: notes, a header row, then one row per line. They
// return early, so the partition function and lifetimes appear in JSON alone.
std::string FormatLineList(const levels::LineList &list, const levels::LevelTable &upper,
                           const levels::LevelTable &lower, const std::vector<std::string> &notes,
                           Format format) {
  std::string text;
  if (format != Format::Json) {
    const char *separator = format == Format::Csv ? "," : "\t";
    text = NoteLines(notes);
    text += fmt::format("{}\n", fmt::join(kColumns, separator));
    for (const levels::Line &line : list.lines)
      text += fmt::format("{}\n", fmt::join(Cells(list, line, upper, lower, format), separator));
    return text;
  }
  text = "{\n" + JsonNotes(notes);
  // Doubled braces are fmt's escape for a literal brace; the single pairs are the places of the
  // values.
  text += fmt::format("  \"partition_function\": {{\"T\": {}, \"Q\": {}, \"levels\": {}, "
                      "\"converged\": {}}},\n",
                      CellNumber(list.T, format), CellNumber(list.partition.Q, format),
                      list.partition.levels, list.partition.converged ? "true" : "false");
  text += "  \"transitions\": [";
  const std::vector<std::string> columns(std::begin(kColumns), std::end(kColumns));
  for (std::size_t k = 0; k < list.lines.size(); ++k) {
    const std::vector<std::string> cells = Cells(list, list.lines[k], upper, lower, format);
    // The comma is written before every object but the first, so none trails the last one, which
    // JSON would not allow.
    text += fmt::format("{}\n    {}", k == 0 ? "" : ",", JsonObject(columns, cells));
  }
  // With no lines the bracket closes at once, giving "transitions": [], and otherwise it goes on a
  // line of its own.
  text += list.lines.empty() ? "],\n" : "\n  ],\n";
  text += "  \"lifetimes\": [";
  // Runs over all upper levels, including those that no line starts from. Here k indexes
  // upper.levels, upper_term and lifetime together, so the three must have the same order and
  // length.
  for (std::size_t k = 0; k < upper.levels.size(); ++k) {
    const levels::Level &level = upper.levels[k];
    text +=
        fmt::format("{}\n    {{\"v\": {}, \"J\": {}, \"E\": {}, \"lifetime\": {}}}",
                    k == 0 ? "" : ",", level.v, CellNumber(level.J, format),
                    CellNumber(list.upper_term[k], format), CellNumber(list.lifetime[k], format));
  }
  text += upper.levels.empty() ? "]\n}\n" : "\n  ]\n}\n";
  return text;
}

} // namespace rovib::levels_cli
