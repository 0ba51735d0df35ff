// The table of levels in its three formats and the file of a wave function, byte for byte on a
// hand-made table: the shortest texts that read back to the same doubles, rows in the library's
// order, and the notes before the header.
#include "levels_cli/table_writer.h"

#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <limits>

namespace rovib::levels_cli {
namespace {

// Each test runs on its own fixture object with SetUp called first, so a test may edit table_ in
// place without touching the others. The table has one plain level and one that stresses the
// formatting: a half-integer J, an energy needing all its digits, and two warnings.
class TableWriterTest : public ::testing::Test {
protected:
  void SetUp() override {
    levels::Level ground;
    ground.v = 0;
    ground.J = 0;
    // Seventeen significant digits: a writer with a fixed lower precision would lose the tail, and
    // the expected texts would no longer match.
    ground.E = 1081.5847125000123;
    ground.Bv = 1.9225288912345677;
    ground.Dv = 6.1233e-06;
    ground.Hv = -1.25e-12;
    ground.r_mean = 1.13;
    ground.r_inner = 1.0908;
    ground.r_outer = 1.1727;
    ground.passes = 3;
    // Copied before the edits below, so both rows share the constants and radii, and differ only
    // in v, J, E, passes and warnings.
    levels::Level excited = ground;
    excited.v = 12;
    excited.J = 2.5;
    // Doubles near 80000 are 2^-36, about 1.46e-11, apart, so this literal is stored as the first
    // double above 80000. The shortest text that reads back to it is 80000.00000000001, one digit
    // less than written here, and that is what the tests expect.
    excited.E = 80000.000000000015;
    excited.passes = 11;
    excited.warnings = {"tail-right", "near-asymptote"};
    table_.levels = {ground, excited};
    // A level that was asked for and not found. The tab-separated text has no place for it; the
    // JSON lists it under "missing".
    table_.missing = {{90, 2.5, "above the last bound level"}};
    // FormatTable does not print these by itself: the expected texts hold only the notes passed as
    // its argument. TableNotes is what merges the table's own notes into that list.
    table_.notes = {"library \"note\""};
    table_.grid = {0.5, 3, 5000};
    table_.asymptote = 88575.8;
    table_.reduced_mass = 6.856208638;
  }

  levels::LevelTable table_;
  const std::vector<std::string> notes_ = {"first note", "second"};
};

// Pins the whole text, so a change of column order, number format or line end fails here. A level
// without warnings gets "-", which keeps the last cell from being empty; several warnings share
// one cell, joined by semicolons.
TEST_F(TableWriterTest, TabSeparated) {
  EXPECT_EQ("# first note\n"
            "# second\n"
            "v\tJ\tE\tBv\tDv\tHv\tr_mean\tr_inner\tr_outer\tpasses\twarnings\n"
            "0\t0\t1081.5847125000123\t1.9225288912345677\t6.1233e-06\t-1.25e-12\t1.13\t1.0908"
            "\t1.1727\t3\t-\n"
            "12\t2.5\t80000.00000000001\t1.9225288912345677\t6.1233e-06\t-1.25e-12\t1.13\t1.0908"
            "\t1.1727\t11\ttail-right;near-asymptote\n",
            FormatTable(table_, notes_, Format::Tsv));
}

TEST_F(TableWriterTest, QuasiboundTablesHoldTheWidthAndTheFlagBeforeTheWarnings) {
  // The table's flag decides whether the two columns exist; each level's own flag only fills its
  // cell. The ground level therefore still gets a width of 0 and a flag of 0.
  table_.quasibound = true;
  table_.levels[1].width = 1.7e-3;
  table_.levels[1].quasibound = true;
  EXPECT_EQ("# first note\n"
            "# second\n"
            "v\tJ\tE\tBv\tDv\tHv\tr_mean\tr_inner\tr_outer\tpasses\twidth\tquasibound\twarnings\n"
            "0\t0\t1081.5847125000123\t1.9225288912345677\t6.1233e-06\t-1.25e-12\t1.13\t1.0908"
            "\t1.1727\t3\t0\t0\t-\n"
            "12\t2.5\t80000.00000000001\t1.9225288912345677\t6.1233e-06\t-1.25e-12\t1.13\t1.0908"
            "\t1.1727\t11\t0.0017\t1\ttail-right;near-asymptote\n",
            FormatTable(table_, notes_, Format::Tsv));
  const std::string json = FormatTable(table_, notes_, Format::Json);
  // JSON writes the flag as true or false where the tab-separated text has 1 or 0, and keeps the
  // two fields just before the warnings.
  EXPECT_NE(std::string::npos,
            json.find("\"passes\": 11, \"width\": 0.0017, \"quasibound\": true, \"warnings\""));
  EXPECT_NE(std::string::npos, json.find("\"width\": 0, \"quasibound\": false"));
}

// csv without the notes, whose commas would make them rows of one cell to a reader.
TEST_F(TableWriterTest, CommaSeparatedHoldsTheSameCells) {
  // The expected csv is made from the tsv by swapping separators. That works because no cell here
  // holds a tab or a comma: the warnings are joined by semicolons, not commas.
  std::string tsv = FormatTable(table_, {}, Format::Tsv);
  for (char &c : tsv)
    if (c == '\t')
      c = ',';
  // The notes are passed here but not above, so equality also proves that csv drops them.
  EXPECT_EQ(tsv, FormatTable(table_, notes_, Format::Csv));
}

TEST_F(TableWriterTest, JsonHoldsTheNotesTheGridTheLevelsAndTheMissing) {
  EXPECT_EQ(
      "{\n"
      "  \"program\": \"rovib-levels\",\n"
      "  \"version\": \"" ROVIB_VERSION "\",\n"
      "  \"units\": {\"E\": \"cm-1\", \"Bv\": \"cm-1\", \"Dv\": \"cm-1\", \"Hv\": \"cm-1\", "
      "\"r_mean\": \"angstrom\", \"r_inner\": \"angstrom\", \"r_outer\": \"angstrom\", "
      "\"reduced_mass\": \"u\", \"asymptote\": \"cm-1\", \"r_min\": \"angstrom\", \"r_max\": "
      "\"angstrom\", \"width\": \"cm-1\"},\n"
      "  \"notes\": [\n"
      "    \"first note\",\n"
      "    \"second\"\n"
      "  ],\n"
      "  \"reduced_mass\": 6.856208638,\n"
      "  \"asymptote\": 88575.8,\n"
      "  \"grid\": {\"r_min\": 0.5, \"r_max\": 3, \"intervals\": 5000},\n"
      "  \"levels\": [\n"
      "    {\"v\": 0, \"J\": 0, \"E\": 1081.5847125000123, \"Bv\": 1.9225288912345677, \"Dv\": "
      "6.1233e-06, \"Hv\": -1.25e-12, \"r_mean\": 1.13, \"r_inner\": 1.0908, \"r_outer\": "
      "1.1727, \"passes\": 3, \"warnings\": []},\n"
      "    {\"v\": 12, \"J\": 2.5, \"E\": 80000.00000000001, \"Bv\": 1.9225288912345677, \"Dv\": "
      "6.1233e-06, \"Hv\": -1.25e-12, \"r_mean\": 1.13, \"r_inner\": 1.0908, \"r_outer\": "
      "1.1727, \"passes\": 11, \"warnings\": [\"tail-right\", \"near-asymptote\"]}\n"
      "  ],\n"
      "  \"missing\": [\n"
      "    {\"v\": 90, \"J\": 2.5, \"reason\": \"above the last bound level\"}\n"
      "  ]\n"
      "}\n",
      FormatTable(table_, notes_, Format::Json));
}

TEST_F(TableWriterTest, JsonEscapesTextsAndWritesNullForWhatIsNotANumber) {
  // Keeps only the ground level, which has no warnings, so its empty list ends the levels and the
  // closing text searched for below can match.
  table_.levels.resize(1);
  // JSON has no literal for NaN or infinity, so both must come out as null to keep the text
  // parseable.
  table_.levels[0].Hv = std::numeric_limits<double>::quiet_NaN();
  table_.levels[0].Dv = std::numeric_limits<double>::infinity();
  table_.missing.clear();
  const std::string json = FormatTable(table_, {"a \"quoted\" \\ note\twith a tab"}, Format::Json);
  EXPECT_NE(std::string::npos, json.find("\"a \\\"quoted\\\" \\\\ note\\u0009with a tab\""));
  EXPECT_NE(std::string::npos, json.find("\"Dv\": null, \"Hv\": null,"));
  EXPECT_NE(std::string::npos, json.find("\"warnings\": []}\n  ],\n  \"missing\": []\n}\n"));
  table_.levels.clear();
  // An empty list closes on its own line, unlike a filled one, whose bracket stands on a line
  // below the entries.
  EXPECT_NE(std::string::npos,
            FormatTable(table_, {}, Format::Json).find("\"levels\": [],\n  \"missing\": []\n}"));
  // With no levels the header is still written, so a reader of the csv finds its columns.
  EXPECT_EQ("v,J,E,Bv,Dv,Hv,r_mean,r_inner,r_outer,passes,warnings\n",
            FormatTable(table_, {}, Format::Csv));
}

TEST_F(TableWriterTest, NotesFrameTheLibrarysNotes) {
  table_.notes = {"grid: chosen", "constants: CODATA 2018"};
  std::vector<std::string> notes = TableNotes(table_, {"in/co.toml", "CO", 1e-8, ""});
  // Fatal on purpose: the checks below index the list directly and need these entries to exist.
  ASSERT_GT(notes.size(), 8u);
  EXPECT_NE(std::string::npos, notes[0].find(": the bound levels of in/co.toml"));
  EXPECT_EQ("molecule: CO, reduced mass 6.856208638 u", notes[1]);
  EXPECT_EQ("grid: chosen", notes[2]);
  EXPECT_EQ("constants: CODATA 2018", notes[3]);
  EXPECT_EQ("asymptote: 88575.8 cm-1", notes[4]);
  EXPECT_EQ("tolerance: 1e-08 cm-1 on the last energy correction", notes[5]);
  // Joined so that the search does not depend on which note holds the sentence.
  std::string all;
  for (const std::string &note : notes)
    all += note + "\n";
  EXPECT_NE(std::string::npos,
            all.find("for J > 0 it is this J's value, not the J = 0 rotational"));
  // The asymptote once: the library's note of a series' barrier top stands for it.
  table_.notes = {"asymptote: the series' lower barrier top within the grid, 4000 cm-1"};
  // With one library note at index 2, the tolerance must follow at index 3. If TableNotes still
  // added its own asymptote line, that line would take index 3 and the last check would fail.
  notes = TableNotes(table_, {"s.toml", "", 1e-8, ""});
  EXPECT_EQ("molecule: reduced mass 6.856208638 u", notes[1]);
  EXPECT_EQ(table_.notes[0], notes[2]);
  EXPECT_EQ(0u, notes[3].find("tolerance: "));
}

TEST_F(TableWriterTest, WavefunctionFiles) {
  levels::Level &level = table_.levels[1];
  level.r = {0.5, 0.5005, 0.501};
  // A zero, a value that fixed notation would flatten to zero, and a negative one.
  level.psi = {0, 1e-300, -0.25};
  // J is written as in the tables, 2.5 but plain 0, so the half-integer and integer names follow
  // one rule.
  EXPECT_EQ("v12_J2.5.tsv", WavefunctionFileName(level));
  EXPECT_EQ("v0_J0.tsv", WavefunctionFileName(table_.levels[0]));
  EXPECT_EQ("# v = 12, J = 2.5, E = 80000.00000000001 cm-1, normalised: sum psi^2 h = 1\n"
            "# r (angstrom)\tpsi (angstrom^-1/2)\n"
            "0.5\t0\n"
            "0.5005\t1e-300\n"
            "0.501\t-0.25\n",
            FormatWavefunction(level));
}

} // namespace
} // namespace rovib::levels_cli
