// rovib-levels --curve: the potential of an input, and its centrifugal term for a J, as a table.
#include "levels_cli/curve_table.h"

#include "levels/potential_forms.h"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>
#include <fmt/ranges.h>
#include <vector>

#ifndef ROVIB_VERSION
// Used when the build passes no version; the text ends up in the first note of the table.
#define ROVIB_VERSION "unknown"
#endif

namespace rovib::levels_cli {
namespace {

// The intervals of a chosen range.
constexpr int kChosenIntervals = 300;

// The radii about the well when none are given: a table's own span, else from 0.6 to 3 times the
// well's radius, within the curve's own limits (a series' barriers).
levels::GridSpec ChosenRange(const levels::Curve &curve) {
  const levels::WellHints &hints = curve.Hints();
  if (hints.table)
    return {hints.table_front, hints.table_back, kChosenIntervals};
  // The larger inner bound and the smaller outer bound win, so the chosen range stays inside the
  // curve's limits. With a well at 1.2 and no limit in the way, the radii run from 0.72 to 3.6.
  const double r_min = std::max(curve.RInnerLimit(), 0.6 * curve.RWell());
  const double r_max = std::min(curve.ROuterLimit(), 3 * curve.RWell());
  return {r_min, r_max, kChosenIntervals};
}

} // namespace

// Samples the curve once over all radii, gathers the notes, then writes one row per radius; the
// format decides only the framing, while the numbers go through CellNumber in each case.
std::string FormatCurve(const Input &input, const std::string &input_name,
                        const CurveRequest &request, Format format) {
  const levels::Curve curve(input.potential, input.reduced_mass);
  const bool given = request.grid.has_value();
  const levels::GridSpec grid = given ? *request.grid : ChosenRange(curve);
  // Written as a negated conjunction so that a NaN bound fails too. At least one interval is
  // needed for the division that gives h, and r_min > 0 keeps 1/r^2 finite in the centrifugal
  // column.
  if (!(std::isfinite(grid.r_min) && grid.r_min > 0 && grid.r_max > grid.r_min &&
        std::isfinite(grid.r_max) && grid.intervals >= 1 &&
        grid.intervals <= levels::kMostGridIntervals))
    throw levels::LevelError(fmt::format("--grid: need 0 < r_min < r_max and 1 to {} steps",
                                         levels::kMostGridIntervals));
  const double h = (grid.r_max - grid.r_min) / grid.intervals;
  std::vector<double> r(static_cast<std::size_t>(grid.intervals) + 1);
  // The last radius is set to r_max itself, because r_min + n * h can miss it by rounding. From 1
  // to 2 in 4 steps, h is 0.25 and the five radii are 1, 1.25, 1.5, 1.75 and 2.
  for (std::size_t i = 0; i < r.size(); ++i)
    r[i] = i + 1 == r.size() ? grid.r_max : grid.r_min + static_cast<double>(i) * h;
  const std::vector<double> V = curve.Values(r);

  std::vector<std::string> notes = {
      fmt::format("rovib-levels {}: the potential of {}", ROVIB_VERSION, input_name),
      fmt::format("molecule: {}reduced mass {} u", input.name.empty() ? "" : input.name + ", ",
                  input.reduced_mass)};
  notes.insert(notes.end(), curve.Notes().begin(), curve.Notes().end());
  notes.push_back(fmt::format("radii: {} from {} to {} angstrom, {} steps",
                              given ? "as given" : "chosen about the well", grid.r_min, grid.r_max,
                              grid.intervals));
  std::vector<std::string> columns = {"r", "V"};
  double rotation = 0;
  if (request.J) {
    // The part of the centrifugal term that does not depend on r, worked out once; each row
    // divides it by r^2. For J = 2 the factor J(J+1) is 6.
    rotation = *request.J * (*request.J + 1) * levels::kRotationalFactor / input.reduced_mass;
    columns.insert(columns.end(), {"centrifugal", "V_J"});
    notes.push_back(fmt::format("J = {}: centrifugal = J(J+1) hbar^2/(2 mu r^2), V_J = V + "
                                "centrifugal",
                                *request.J));
  }
  notes.push_back("units: r in angstrom; V, centrifugal and V_J in cm-1 on the potential's own "
                  "scale");

  std::string text;
  if (format == Format::Json) {
    text = "{\n" + JsonNotes(notes);
    text += fmt::format("  \"J\": {},\n  \"curve\": [",
                        request.J ? CellNumber(*request.J, format) : "null");
  } else {
    text = NoteLines(notes);
    text += fmt::format("{}\n", fmt::join(columns, format == Format::Csv ? "," : "\t"));
  }
  for (std::size_t i = 0; i < r.size(); ++i) {
    // Cells must follow the order of `columns`, since the header, or the names given to
    // JsonObject, are matched to them by position.
    std::vector<std::string> cells = {CellNumber(r[i], format), CellNumber(V[i], format)};
    if (request.J) {
      const double centrifugal = rotation / (r[i] * r[i]);
      cells.push_back(CellNumber(centrifugal, format));
      cells.push_back(CellNumber(V[i] + centrifugal, format));
    }
    // In JSON the comma goes before each row but the first, so none trails after the last one.
    if (format == Format::Json)
      text += fmt::format("{}\n    {}", i == 0 ? "" : ",", JsonObject(columns, cells));
    else
      text += fmt::format("{}\n", fmt::join(cells, format == Format::Csv ? "," : "\t"));
  }
  if (format == Format::Json)
    text += "\n  ]\n}\n";
  return text;
}

} // namespace rovib::levels_cli
