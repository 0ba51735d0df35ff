// Several isotopologues in one run: the list of pairs of atoms and the table of them all.
#include "levels_cli/isotopologues.h"

#include "levels/mass_independent.h"
#include "levels/potential_forms.h"
#include "levels_cli/input.h"
#include "levels_cli/input_error.h"
#include "levels_cli/run_transitions.h"
#include "levels_cli/safe_text.h"
#include "levels_cli/toml_reader.h"

#include <algorithm>
#include <fmt/format.h>
#include <new>
#include <string_view>

namespace rovib::levels_cli {
namespace {

// The lines of `text`, without their line feeds.
std::vector<std::string> Lines(const std::string &text) {
  // A line feed at the very end gives no empty last line, while an empty line in between is kept:
  // "a\n\nb\n" gives "a", "" and "b". FormatIsotopologueTables counts on this when it takes the
  // last line of the notes' table for its header.
  std::vector<std::string> lines;
  std::size_t from = 0;
  while (from < text.size()) {
    const std::size_t end = text.find('\n', from);
    // When no line feed is left, `end` is npos and the length asked for runs past the text; substr
    // cuts it at the end.
    lines.push_back(text.substr(from, end - from));
    from = end == std::string::npos ? text.size() : end + 1;
  }
  return lines;
}

// The notes of every isotopologue as one list: a note all of them share once, where the first
// has it; the others, each after its isotopologue's name, where the first table's first such
// note stood.
std::vector<std::string> MergedNotes(const std::vector<Isotopologue> &isotopologues,
                                     const std::vector<std::vector<std::string>> &notes) {
  // Notes are compared as whole texts, so one differing digit makes a note an isotopologue's own.
  auto shared = [&](const std::string &note) {
    return std::all_of(notes.begin(), notes.end(), [&](const std::vector<std::string> &of) {
      return std::find(of.begin(), of.end(), note) != of.end();
    });
  };
  std::vector<std::string> merged;
  bool placed = false;
  // The first isotopologue's notes give the order. From x, a, y of 12C16O and x, b, y of 13C16O
  // come x, "12C16O: a", "13C16O: b", y. `notes` must not be empty and must run parallel to
  // `isotopologues`.
  for (const std::string &note : notes.front()) {
    if (shared(note)) {
      merged.push_back(note);
      continue;
    }
    // The first own note has already brought in those of all isotopologues; going on here would
    // list them again.
    if (placed)
      continue;
    placed = true;
    for (std::size_t k = 0; k < isotopologues.size(); ++k)
      for (const std::string &own : notes[k])
        if (!shared(own))
          merged.push_back(fmt::format("{}: {}", isotopologues[k].name, own));
  }
  return merged;
}

// The objects of the JSON array `key` of a table's text, each one line, without their commas.
std::vector<std::string> JsonItems(const std::string &json, std::string_view key) {
  // This reads the layout FormatTable writes, not JSON in general: the key and its opening bracket
  // on one line, then one object a line, then a line that starts with the closing bracket. A
  // change of that layout must be followed here.
  std::vector<std::string> items;
  bool inside = false;
  for (std::string line : Lines(json)) {
    if (!inside) {
      // An array that also closes on this line, as `"missing": [],` does, has no items, so the
      // scan stays outside it. The last two characters are looked at only once the key was found,
      // when the line is surely long enough.
      inside = line.find(fmt::format("\"{}\": [", key)) != std::string::npos &&
               line.back() != ']' && line.substr(line.size() - 2) != "],";
      continue;
    }
    if (line.find_first_not_of(' ') != std::string::npos &&
        line[line.find_first_not_of(' ')] == ']')
      break;
    if (!line.empty() && line.back() == ',')
      line.pop_back();
    // The opening brace goes too, so that the caller can write its own brace and put the
    // isotopologue before the object's other members; the closing brace stays. `{"v": 0},` becomes
    // `"v": 0}`.
    items.push_back(line.substr(line.find('{') + 1));
  }
  return items;
}

// Builds one JSON object by text: a summary of each isotopologue is written straight away, while
// levels and missing levels gather in two strings that follow as flat arrays. `tables` and
// `isotopologues` are matched by index.
std::string JsonTables(const std::vector<Isotopologue> &isotopologues,
                       const std::vector<levels::LevelTable> &tables,
                       const std::vector<std::string> &notes) {
  std::string text = "{\n" + JsonNotes(notes);
  text += "  \"isotopologues\": [";
  // The string `levels` does not get in the way of `levels::` below: a name before :: is looked up
  // among namespaces and types only.
  std::string levels, missing;
  for (std::size_t k = 0; k < tables.size(); ++k) {
    const levels::LevelTable &table = tables[k];
    const std::string name = JsonQuoted(isotopologues[k].name);
    text += fmt::format("{}\n    {{\"isotopologue\": {}, \"reduced_mass\": {}, \"asymptote\": {}, "
                        "\"grid\": {{\"r_min\": {}, \"r_max\": {}, \"intervals\": {}}}}}",
                        k == 0 ? "" : ",", name, table.reduced_mass, table.asymptote,
                        table.grid.r_min, table.grid.r_max, table.grid.intervals);
    // No notes are passed, as the merged ones already stand at the top of the object.
    const std::string json = FormatTable(table, {}, Format::Json);
    for (const std::string &item : JsonItems(json, "levels"))
      levels +=
          fmt::format("{}\n    {{\"isotopologue\": {}, {}", levels.empty() ? "" : ",", name, item);
    for (const std::string &item : JsonItems(json, "missing"))
      missing +=
          fmt::format("{}\n    {{\"isotopologue\": {}, {}", missing.empty() ? "" : ",", name, item);
  }
  // An array without items closes on its own line, as `[]`; otherwise the bracket goes on a new
  // line after the last item.
  text += "\n  ],\n  \"levels\": [" + levels + (levels.empty() ? "],\n" : "\n  ],\n");
  text += "  \"missing\": [" + missing + (missing.empty() ? "]\n}\n" : "\n  ]\n}\n");
  return text;
}

} // namespace

std::string MassSource(const levels::Isotope &first, const levels::Isotope &second, int charge) {
  return fmt::format(
      "of {} ({} u) and {} ({} u){}", levels::IsotopeName(first), first.mass,
      levels::IsotopeName(second), second.mass,
      charge == 0 ? "" : fmt::format(", charge {:+d}: m1 m2 / (m1 + m2 - charge m_e)", charge));
}

// One array among the items is enough, so a mixed list counts as a list too and ReadIsotopologues
// can name the item that is no pair. An empty `atoms` is not a list.
bool IsIsotopologueList(const toml::array &atoms) {
  return std::any_of(atoms.begin(), atoms.end(),
                     [](const toml::node &item) { return item.is_array(); });
}

std::vector<Isotopologue> ReadIsotopologues(const toml::array &atoms, int charge,
                                            const std::string &path) {
  const TomlReader reader(path, TypeNaming::NumbersTogether);
  std::vector<Isotopologue> isotopologues;
  for (std::size_t k = 0; k < atoms.size(); ++k) {
    const std::string key = fmt::format("molecule.atoms[{}]", k);
    const toml::node &item = atoms[k];
    // Fail has to throw: the lines after each such check use what it has just established.
    if (!item.is_array())
      reader.Fail(
          item.source(), key,
          fmt::format("must be a pair of atoms, as [\"13C\", \"16O\"], not {}: atoms is one "
                      "pair of names or a list of pairs, one for each isotopologue",
                      TypeName(item, TypeNaming::NumbersTogether)));
    const toml::array &pair = *item.as_array();
    if (pair.size() != 2)
      reader.Fail(item.source(), key, fmt::format("must name two atoms, not {}", pair.size()));
    const levels::Isotope *isotopes[2] = {};
    for (std::size_t i = 0; i < 2; ++i) {
      const std::string atom_key = fmt::format("{}[{}]", key, i);
      const std::string name = reader.String(pair[i], atom_key);
      // A LevelError knows nothing of the file, so it is turned into a failure at the place of
      // this very atom, such as molecule.atoms[1][0] for the first atom of the second pair.
      try {
        isotopes[i] = &levels::FindIsotope(name);
      } catch (const levels::LevelError &error) {
        reader.Fail(pair[i].source(), atom_key, error.what());
      }
    }
    Isotopologue isotopologue{levels::IsotopeName(*isotopes[0]) + levels::IsotopeName(*isotopes[1]),
                              levels::ReducedMassOf(*isotopes[0], *isotopes[1], charge),
                              MassSource(*isotopes[0], *isotopes[1], charge)};
    // Names label the rows of the joint table, so they must differ. The order of the atoms counts:
    // 12C16O and 16O12C are two names.
    for (const Isotopologue &earlier : isotopologues)
      if (earlier.name == isotopologue.name)
        reader.Fail(item.source(), key, fmt::format("names {} twice", isotopologue.name));
    isotopologues.push_back(isotopologue);
  }
  return isotopologues;
}

std::string FormatIsotopologueTables(const std::vector<Isotopologue> &isotopologues,
                                     const std::vector<levels::LevelTable> &tables,
                                     const std::vector<std::vector<std::string>> &notes,
                                     Format format) {
  const std::vector<std::string> merged = MergedNotes(isotopologues, notes);
  if (format == Format::Json)
    return JsonTables(isotopologues, tables, merged);
  // Must be the separator FormatTable itself uses, or the added first column would not line up
  // with the rest.
  const char *separator = format == Format::Csv ? "," : "\t";
  // The notes as a table of no levels writes them, without its header.
  std::vector<std::string> head = Lines(FormatTable(levels::LevelTable{}, merged, format));
  // The header is dropped here because the joint one, with its extra first column, is written from
  // the first table below.
  head.pop_back();
  std::string text;
  for (const std::string &line : head)
    text += line + "\n";
  for (std::size_t k = 0; k < tables.size(); ++k) {
    // Without notes the first line is the header and the rest are rows. The header is taken from
    // the first table alone; those of later tables are skipped.
    const std::vector<std::string> lines = Lines(FormatTable(tables[k], {}, format));
    if (k == 0)
      text += fmt::format("isotopologue{}{}\n", separator, lines.front());
    for (std::size_t i = 1; i < lines.size(); ++i)
      text += fmt::format("{}{}{}\n", isotopologues[k].name, separator, lines[i]);
  }
  return text;
}

// Needs at least one isotopologue in `input`. A failure at any of them gives status 1 and no table
// at all, even when earlier ones were done.
RunResult RunIsotopologues(const Input &input, const Options &options) {
  auto failed = [](const std::string &message) {
    return RunResult{1, "", "rovib-levels: " + message + "\n"};
  };
  if (options.wavefunctions || options.franck_condon || options.transitions)
    return failed(fmt::format("{}: molecule.atoms: a list of isotopologues makes one table of "
                              "levels; --wavefunctions, --franck-condon and --transitions take "
                              "one molecule",
                              options.input));
  levels::LevelRequest request = input.request;
  request.jobs = options.jobs;
  // Constants (we and wexe, an RKR curve's G and B) are the first isotopologue's: the curve they
  // make for its reduced mass is every isotopologue's.
  const Isotopologue &first = input.isotopologues.front();
  levels::PotentialForm curve;
  std::vector<std::string> curve_notes;
  try {
    curve = levels::MassIndependent(input.potential, first.reduced_mass);
    if (levels::DependsOnMass(input.potential)) {
      // Notes on the given potential that the converted curve does not repeat are kept here, since
      // the tables below are computed from the converted curve.
      const std::vector<std::string> shown = levels::Curve(curve, first.reduced_mass).Notes();
      const levels::Curve given(input.potential, first.reduced_mass);
      for (const std::string &note : given.Notes())
        if (std::find(shown.begin(), shown.end(), note) == shown.end())
          curve_notes.push_back(note);
      curve_notes.push_back(fmt::format(
          "potential: the constants are {}'s; the curve they make for its reduced mass is every "
          "isotopologue's, as follows",
          first.name));
    }
  } catch (const levels::LevelError &error) {
    return failed(fmt::format("{}: {}: {}", options.input, first.name, error.what()));
  }
  std::vector<levels::LevelTable> tables;
  std::vector<std::vector<std::string>> notes;
  RunResult result;
  for (const Isotopologue &isotopologue : input.isotopologues) {
    try {
      tables.push_back(levels::ComputeLevels(curve, isotopologue.reduced_mass, request));
    } catch (const levels::LevelError &error) {
      return failed(fmt::format("{}: {}: {}", options.input, isotopologue.name, error.what()));
    } catch (const std::bad_alloc &) {
      return failed(fmt::format("{}: {}: not enough memory for these levels", options.input,
                                isotopologue.name));
    }
    // Comes before TableNotes, which reads the same table.
    ApplyEnergyOrigin(input, tables.back());
    notes.push_back(TableNotes(
        tables.back(), {options.input, input.name, request.tolerance, isotopologue.mass_source}));
    // TableNotes must give at least two notes for this position to exist. The inserted ones end in
    // "as follows", so they go right before the notes from the third on. Being the same for every
    // isotopologue, they are shared in MergedNotes and appear once.
    notes.back().insert(notes.back().begin() + 2, curve_notes.begin(), curve_notes.end());
    for (const levels::MissingLevel &missing : tables.back().missing)
      result.err +=
          fmt::format("rovib-levels: {}: {}: no level v = {} at J = {}: {}\n", options.input,
                      isotopologue.name, missing.v, missing.J, missing.reason);
  }
  result.out = FormatIsotopologueTables(input.isotopologues, tables, notes, options.format);
  // A missing level does not hold the table back: it is still written, and only the status becomes
  // 1.
  result.status = result.err.empty() ? 0 : 1;
  return result;
}

} // namespace rovib::levels_cli
