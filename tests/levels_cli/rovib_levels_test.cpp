// rovib-levels as a user runs it, in a fresh folder on given input bytes: the Morse ladders
// against their exact levels, the same bytes for every --jobs, the same values in every
// format, the wave function files, a level that does not exist, and the failures of the input
// and of the command line, each with one message and nothing on standard output.
#include "levels_cli/wavefunction_files.h"
#include "support/levels_cli_kit.h"
#include "support/test_support.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace rovib::testing {
namespace {

constexpr double kRotationalFactor = 16.857629206; // hbar^2/(2 u angstrom^2) in cm-1

std::string LevelsBinary() {
  return ROVIB_LEVELS_BINARY;
}
std::string Examples() {
  return std::string(ROVIB_SOURCE_DIR) + "/examples/levels";
}

std::vector<std::string> Split(const std::string &text, char separator) {
  std::vector<std::string> parts;
  std::istringstream stream(text);
  for (std::string part; std::getline(stream, part, separator);)
    parts.push_back(part);
  if (!text.empty() && text.back() == separator)
    parts.emplace_back();
  return parts;
}

// A table on standard output: its notes, its header and its rows, each a list of cells.
struct Table {
  std::vector<std::string> notes;
  std::vector<std::string> header;
  std::vector<std::vector<std::string>> rows;

  double Value(std::size_t row, const std::string &column) const {
    for (std::size_t c = 0; c < header.size(); ++c)
      if (header[c] == column)
        return std::strtod(rows.at(row).at(c).c_str(), nullptr);
    ADD_FAILURE() << "no column " << column;
    return 0;
  }
};

Table ReadTable(const std::string &out, char separator = '\t') {
  Table table;
  for (const std::string &line : Split(out, '\n')) {
    if (line.rfind("# ", 0) == 0) {
      EXPECT_TRUE(table.header.empty()) << "a note after the header: " << line;
      table.notes.push_back(line.substr(2));
    } else if (table.header.empty()) {
      table.header = Split(line, separator);
    } else if (!line.empty()) {
      table.rows.push_back(Split(line, separator));
      EXPECT_EQ(table.header.size(), table.rows.back().size()) << line;
    }
  }
  return table;
}

// The exact levels of V(r) = De (1 - exp(-beta (r - re)))^2 at J = 0.
struct MorseCurve {
  double De, beta, mu;
  double Omega() const { return 2 * beta * std::sqrt(De * kRotationalFactor / mu); }
  double OmegaX() const { return beta * beta * kRotationalFactor / mu; }
  double E(int v) const { return Omega() * (v + 0.5) - OmegaX() * (v + 0.5) * (v + 0.5); }
  int LastBound() const { return static_cast<int>(std::floor(Omega() / (2 * OmegaX()) - 0.5)); }
};

const MorseCurve kCO = {88575.80407050287, 2.324762756737991, 6.856208638};
const MorseCurve kH2 = {39913.14898232094, 1.9044230222853424, 0.503912516};

std::string MorseInput(const MorseCurve &curve, const std::string &levels) {
  std::ostringstream text;
  text.precision(17);
  text << "[molecule]\nreduced_mass = " << curve.mu
       << "\n[potential]\nform = \"morse\"\nDe = " << curve.De
       << "\nre = 1.1\nbeta = " << curve.beta << "\n[levels]\n"
       << levels << "\n";
  return text.str();
}

// Runs rovib-levels with `arguments` in a fresh folder holding `files`.
using RovibLevelsTest = LevelsRunTest;

TEST_F(RovibLevelsTest, FindsEveryMorseLevelOfH2AtItsExactEnergy) {
  const ProcessResult run = Run({"h2.toml"}, {{"h2.toml", MorseInput(kH2, "v = \"all\"")}});
  ASSERT_EQ(0, run.status) << run.err;
  EXPECT_EQ("", run.err);
  const Table table = ReadTable(run.out);
  EXPECT_EQ(Split("v J E Bv Dv Hv r_mean r_inner r_outer passes warnings", ' '), table.header);
  ASSERT_EQ(static_cast<std::size_t>(kH2.LastBound() + 1), table.rows.size()) << run.out;
  for (std::size_t row = 0; row < table.rows.size(); ++row) {
    const int v = static_cast<int>(row);
    EXPECT_EQ(std::to_string(v), table.rows[row][0]);
    EXPECT_EQ("0", table.rows[row][1]);
    // Within 1e-6 cm-1 of the exact level below 0.99 De at the default grid and tolerance.
    if (kH2.E(v) < 0.99 * kH2.De) {
      EXPECT_NEAR(kH2.E(v), table.Value(row, "E"), 1e-6) << "v = " << v;
    }
    EXPECT_LT(table.Value(row, "r_inner"), table.Value(row, "r_mean")) << "v = " << v;
    EXPECT_LT(table.Value(row, "r_mean"), table.Value(row, "r_outer")) << "v = " << v;
  }
  std::string notes;
  for (const std::string &note : table.notes)
    notes += note + "\n";
  // The constants exactly as CODATA 2018 gives them, which is how the program holds them.
  for (const char *part :
       {"grid: ", "asymptote: ", "not the J = 0 rotational constant",
        "constants: CODATA 2018, hbar^2/(2 u angstrom^2) = 16.857629206 cm-1, 1 hartree = "
        "219474.6313632 cm-1, 1 bohr = 0.529177210903 angstrom, 1 eV = 8065.543937 cm-1"})
    EXPECT_NE(std::string::npos, notes.find(part)) << part;
}

TEST_F(RovibLevelsTest, TheSameBytesOnOneThreadAndOnFour) {
  const std::string input = MorseInput(kCO, "J = [0, 7, 30]\nv = \"0..20\"");
  const ProcessResult one =
      Run({"co.toml", "--jobs", "1", "--wavefunctions", "one"}, {{"co.toml", input}});
  const ProcessResult four = Run({"co.toml", "--jobs=4", "--wavefunctions", "four"});
  ASSERT_EQ(0, one.status) << one.err;
  ASSERT_EQ(0, four.status) << four.err;
  EXPECT_EQ("", FirstDifference(one.out, four.out));
  EXPECT_EQ(3u * 21u, ReadTable(one.out).rows.size());
  const std::vector<std::string> files = ListDir(work_ / "one");
  EXPECT_EQ(3u * 21u, files.size());
  EXPECT_EQ(files, ListDir(work_ / "four"));
  for (const std::string &name : files)
    EXPECT_EQ("",
              FirstDifference(ReadFile(work_ / "one/" + name), ReadFile(work_ / "four/" + name)))
        << name;
}

TEST_F(RovibLevelsTest, EveryFormatHoldsTheSameValues) {
  const std::string input = MorseInput(kCO, "J = [0, 2.5]\nv = [0, 3]");
  const ProcessResult tsv = Run({"co.toml"}, {{"co.toml", input}});
  const ProcessResult csv = Run({"co.toml", "--format", "csv"});
  const ProcessResult json = Run({"co.toml", "--format", "json"});
  for (const ProcessResult *run : {&tsv, &csv, &json})
    ASSERT_EQ(0, run->status) << run->err;
  const Table table = ReadTable(tsv.out);
  ASSERT_EQ(4u, table.rows.size());
  // The rows in the order of J, then v.
  const char *order[][2] = {{"0", "0"}, {"3", "0"}, {"0", "2.5"}, {"3", "2.5"}};
  for (std::size_t row = 0; row < 4; ++row) {
    EXPECT_EQ(order[row][0], table.rows[row][0]);
    EXPECT_EQ(order[row][1], table.rows[row][1]);
  }
  // csv: the notes on standard error, the table alone on standard output.
  EXPECT_EQ(std::string::npos, csv.out.find('#')) << csv.out;
  const Table comma = ReadTable(csv.err + csv.out, ',');
  EXPECT_EQ(table.notes, comma.notes);
  EXPECT_EQ(table.header, comma.header);
  EXPECT_EQ(table.rows, comma.rows);
  // JSON: every note, then one object per level holding the same number texts.
  for (const std::string &note : table.notes)
    if (note.find('"') == std::string::npos && note.find('\\') == std::string::npos) {
      EXPECT_NE(std::string::npos, json.out.find("\"" + note + "\"")) << note;
    }
  for (const auto &row : table.rows) {
    std::string object = "{";
    for (std::size_t c = 0; c + 1 < row.size(); ++c)
      object += (c ? ", \"" : "\"") + table.header[c] + "\": " + row[c];
    EXPECT_NE(std::string::npos, json.out.find(object)) << object << "\nin:\n" << json.out;
  }
  EXPECT_EQ(0u, json.out.find("{\n  \"program\": \"rovib-levels\",\n  \"version\": \""));
  EXPECT_NE(std::string::npos, json.out.find("\n  \"notes\": [\n"));
  EXPECT_EQ("\n}\n", json.out.substr(json.out.size() - 3));
}

TEST_F(RovibLevelsTest, WavefunctionsOnlyWhereAsked) {
  const std::string input = MorseInput(kCO, "J = [0, 1]\nv = [0, 2]");
  ASSERT_EQ(0, Run({"co.toml"}, {{"co.toml", input}}).status);
  EXPECT_EQ(std::vector<std::string>{"co.toml"}, ListDir(work_.path()));

  const ProcessResult run = Run({"co.toml", "--wavefunctions", "out/psi"});
  ASSERT_EQ(0, run.status) << run.err;
  EXPECT_EQ((std::vector<std::string>{"co.toml", "out"}), ListDir(work_.path()));
  EXPECT_EQ((std::vector<std::string>{"v0_J0.tsv", "v0_J1.tsv", "v2_J0.tsv", "v2_J1.tsv"}),
            ListDir(work_ / "out/psi"));
  // Each is normalised on the grid of the notes: sum psi^2 h = 1.
  const std::string lines = ReadFile(work_ / "out/psi/v2_J1.tsv");
  EXPECT_EQ(0u, lines.find("# v = 2, J = 1, E = "));
  double sum = 0, first = 0, last = 0;
  std::size_t points = 0;
  for (const std::string &line : Split(lines, '\n')) {
    if (line.empty() || line[0] == '#')
      continue;
    char *end = nullptr;
    const double r = std::strtod(line.c_str(), &end);
    const double psi = std::strtod(end, nullptr);
    (points++ == 0 ? first : last) = r;
    last = r;
    sum += psi * psi;
  }
  ASSERT_GT(points, 100u);
  EXPECT_NEAR(1, sum * (last - first) / static_cast<double>(points - 1), 1e-9);
}

TEST_F(RovibLevelsTest, NamesALevelThatDoesNotExistAndPrintsTheOthers) {
  const ProcessResult run =
      Run({"h2.toml"}, {{"h2.toml", MorseInput(kH2, "J = [0, 1]\nv = [1, 40]")}});
  EXPECT_EQ(1, run.status);
  const Table table = ReadTable(run.out);
  ASSERT_EQ(2u, table.rows.size()) << run.out;
  EXPECT_NEAR(kH2.E(1), table.Value(0, "E"), 1e-6);
  EXPECT_EQ("1", table.rows[1][1]);
  for (const char *J : {"0", "1"})
    EXPECT_NE(std::string::npos,
              run.err.find(std::string("rovib-levels: h2.toml: no level v = 40 at J = ") + J))
        << run.err;
  // The reason counts the curve's own bound levels of J = 0.
  const std::string count = "the potential has " + std::to_string(kH2.LastBound() + 1) +
                            " bound levels at this J (v = 0.." + std::to_string(kH2.LastBound()) +
                            ")";
  EXPECT_NE(std::string::npos, run.err.find("J = 0: above the last bound level: " + count))
      << run.err;
}

TEST_F(RovibLevelsTest, QuasiboundLevelsAreAskedForAndThenPrintedWithTheirWidths) {
  // H2 at J = 26 holds levels above De behind its centrifugal barrier.
  const ProcessResult bound = Run({"h2.toml"}, {{"h2.toml", MorseInput(kH2, "J = 26\nv = 10")}});
  EXPECT_EQ(1, bound.status);
  EXPECT_NE(std::string::npos, bound.err.find("no level v = 10 at J = 26: bound levels only: ask "
                                              "for quasibound = true"))
      << bound.err;
  const ProcessResult run =
      Run({"q.toml"}, {{"q.toml", MorseInput(kH2, "J = 26\nquasibound = true")}});
  ASSERT_EQ(0, run.status) << run.err;
  const Table table = ReadTable(run.out);
  ASSERT_GE(table.header.size(), 3u);
  EXPECT_EQ((std::vector<std::string>{"width", "quasibound", "warnings"}),
            std::vector<std::string>(table.header.end() - 3, table.header.end()));
  int quasibound = 0;
  for (std::size_t k = 0; k < table.rows.size(); ++k) {
    EXPECT_EQ(std::to_string(k), table.rows[k][0]); // one ladder of v, bound then quasibound
    const bool above = table.Value(k, "E") > kH2.De;
    EXPECT_EQ(above ? "1" : "0", table.rows[k][table.header.size() - 2]);
    EXPECT_EQ(above, table.Value(k, "width") > 0);
    quasibound += above;
  }
  EXPECT_GT(quasibound, 0);
  EXPECT_NE(std::string::npos, run.out.find("# barrier: J = 26: top ")) << run.out;
}

TEST_F(RovibLevelsTest, FranckCondonJsonQuotesTheFileNames) {
  const std::string lower = "low\"er.toml", upper = "up\\per.toml";
  const ProcessResult run =
      Run({lower, "--franck-condon", upper, "--format", "json"},
          {{lower, MorseInput(kCO, "v = [0]")}, {upper, MorseInput(kH2, "v = [0]")}});
  ASSERT_EQ(0, run.status) << run.err;
  EXPECT_NE(std::string::npos,
            run.out.find("\n  \"lower\": \"low\\\"er.toml\",\n"
                         "  \"upper\": \"up\\\\per.toml\",\n  \"franck_condon\": [\n"))
      << run.out;
}

TEST_F(RovibLevelsTest, AWrongInputGetsOneMessageAndNoTable) {
  const std::string molecule = "[molecule]\nreduced_mass = 6.856208638\n";
  const std::string points = molecule + "[potential]\nform = \"points\"\nfile = \"c.csv\"\n"
                                        "r_unit = \"angstrom\"\nenergy_unit = \"cm-1\"\n";
  const struct {
    std::map<std::string, std::string> files;
    const char *message;
  } cases[] = {
      {{{"in.toml", MorseInput(kCO, "J = 0\nvv = 1")}},
       "rovib-levels: in.toml:10:1: levels.vv: unknown key"},
      {{{"in.toml", MorseInput(kCO, "J = \"all\"")}}, "rovib-levels: in.toml:9:5: levels.J: "},
      {{{"in.toml", points}}, "rovib-levels: in.toml:5:8: potential.file: cannot read c.csv: "},
      {{{"in.toml", points}, {"c.csv", "1 2\n2 1\n3 0.5\n4; 0.7\n"}},
       "rovib-levels: in.toml:5:8: potential.file: c.csv:4: '4;' is not a number"},
      {{}, "rovib-levels: cannot read in.toml: "},
      // Beyond the reader's limits: a depth toml++ 3.3 did not survive, an integer read as
      // uninitialised memory, control characters of a key and of a point echoed escaped.
      {{{"in.toml", std::string(40000, 'a') + "= 1\n" + "x." +
                        [] {
                          std::string parts;
                          for (int k = 0; k < 50000; ++k)
                            parts += "a.";
                          return parts;
                        }() +
                        "a = 1\n"}},
       "rovib-levels: in.toml:2:202: the input nests deeper than 100 levels"},
      {{{"in.toml", MorseInput(kCO, "J = 9007199254740993")}},
       "rovib-levels: in.toml:9:5: levels.J: the integer 9007199254740993 is beyond"},
      {{{"in.toml", MorseInput(kCO, "\"\\u001b[2J\" = 1")}},
       "rovib-levels: in.toml:9:1: levels.\\x1b[2J: unknown key"},
      {{{"in.toml", points}, {"c.csv", "1 2\n2 1\n3 0.5\n4\x1b[2J\xff 0.7\n"}},
       "rovib-levels: in.toml:5:8: potential.file: c.csv:4: '4\\x1b[2J\\xff' is not a number"},
  };
  for (const auto &c : cases) {
    TempDir dir;
    for (const auto &[name, bytes] : c.files)
      WriteFile(dir / name, bytes);
    RunOptions options;
    options.arguments = {"in.toml", "--wavefunctions", "psi"};
    const ProcessResult run = RunBinary(LevelsBinary(), dir.path(), "", options);
    EXPECT_EQ(1, run.status) << c.message;
    EXPECT_EQ("", run.out) << c.message;
    EXPECT_EQ(0u, run.err.find(c.message)) << run.err;
    EXPECT_EQ(1, std::count(run.err.begin(), run.err.end(), '\n')) << run.err;
    EXPECT_FALSE(Exists(dir / "psi")) << c.message;
  }
}

TEST_F(RovibLevelsTest, ACommandLineNotUnderstoodEndsWithStatusTwo) {
  WriteFile(work_ / "co.toml", MorseInput(kCO, "v = [0]"));
  const struct {
    std::vector<std::string> arguments;
    const char *message; // the first line, after "rovib-levels: "
  } lines[] = {
      {{}, "INPUT is required"},
      {{"co.toml", "other.toml"}, "The following argument was not expected: other.toml"},
      {{"co.toml", "--format", "xml"}, "--format: xml not in {tsv,csv,json}"},
      {{"co.toml", "--format"}, "--format: "},
      {{"co.toml", "--jobs", "0"}, "--jobs: '0' is not a whole number from 1 to 4096"},
      {{"co.toml", "--jobs", "two"}, "--jobs: 'two' is not a whole number from 1 to 4096"},
      {{"co.toml", "--jobs", "2.5"}, "--jobs: '2.5' is not a whole number from 1 to 4096"},
      {{"co.toml", "--jobs=4097"}, "--jobs: '4097' is not a whole number from 1 to 4096"},
      {{"co.toml", "--jobs", "-3"}, "--jobs: '-3' is not a whole number from 1 to 4096"},
      {{"co.toml", "--double"}, "The following argument was not expected: --double"},
  };
  for (const auto &line : lines) {
    const ProcessResult run = Run(line.arguments);
    EXPECT_EQ(2, run.status) << run.err;
    EXPECT_EQ("", run.out);
    EXPECT_EQ(0u, run.err.find(std::string("rovib-levels: ") + line.message)) << run.err;
    EXPECT_NE(std::string::npos, run.err.find("Try 'rovib-levels --help'.\n")) << run.err;
  }
  const ProcessResult help = Run({"--help"});
  EXPECT_EQ(0, help.status);
  for (const char *part : {"Usage: rovib-levels", "--format", "--wavefunctions", "--jobs",
                           "1 hartree = 219474.6313632 cm-1", "1 bohr = 0.529177210903 angstrom",
                           "hbar^2/(2 u angstrom^2) = 16.857629206 cm-1"})
    EXPECT_NE(std::string::npos, help.out.find(part)) << part;
  const ProcessResult version = Run({"--version"});
  EXPECT_EQ(0, version.status);
  EXPECT_EQ(0u, version.out.find("rovib-levels 1.")) << version.out;
  EXPECT_EQ(std::vector<std::string>{"co.toml"}, ListDir(work_.path()));
}

// The manual page shows every option of --help in its synopsis and describes it under OPTIONS.
TEST_F(RovibLevelsTest, TheManualPageHasEveryOptionOfHelp) {
  const std::string help = Run({"--help"}).out;
  const std::string manual = ReadFile(std::string(ROVIB_SOURCE_DIR) + "/docs/rovib-levels.1");
  const std::size_t synopsis = manual.find(".SH SYNOPSIS"),
                    description = manual.find(".SH DESCRIPTION"),
                    options = manual.find(".SH OPTIONS"), input = manual.find(".SH INPUT");
  ASSERT_TRUE(synopsis < description && description < options && options < input);
  int found = 0;
  for (std::size_t at = help.find("--"); at != std::string::npos; at = help.find("--", at + 2)) {
    std::size_t end = at + 2;
    while (end < help.size() &&
           (std::isalnum(static_cast<unsigned char>(help[end])) != 0 || help[end] == '-'))
      ++end;
    std::string name; // as groff source writes it: \-\-franck\-condon
    for (std::size_t k = at; k < end; ++k)
      name += help[k] == '-' ? std::string("\\-") : std::string(1, help[k]);
    if (end == at + 2 || name == "\\-\\-help" || name == "\\-\\-version")
      continue;
    ++found;
    EXPECT_LT(manual.find(name, synopsis), description) << name << " not in the SYNOPSIS";
    const std::string described = manual.substr(options, input - options);
    EXPECT_TRUE(described.find("\n.BI " + name) != std::string::npos ||
                described.find("\n.BR " + name) != std::string::npos ||
                described.find("\n.B " + name) != std::string::npos)
        << name << " not a heading under OPTIONS";
  }
  EXPECT_GE(found, 4) << help;
}

TEST_F(RovibLevelsTest, ShippedExamplesRun) {
  const struct {
    const char *name;
    const MorseCurve *morse; // the exact levels at J = 0, when Morse
    double tolerance;
  } examples[] = {
      {"co.toml", &kCO, 1e-6},
      {"h2.toml", &kH2, 1e-6},
      // Sampled every 0.005 angstrom: the interpolant's error is well within 1e-4 cm-1.
      {"co_points.toml", &kCO, 1e-4},
      {"hcl_series.toml", nullptr, 0},
  };
  for (const auto &example : examples) {
    RunOptions options;
    options.arguments = {Examples() + "/" + example.name};
    const ProcessResult run = RunBinary(LevelsBinary(), work_.path(), "", options);
    ASSERT_EQ(0, run.status) << example.name << ": " << run.err;
    const Table table = ReadTable(run.out);
    ASSERT_FALSE(table.rows.empty()) << example.name;
    for (std::size_t row = 0; row < table.rows.size() && example.morse; ++row) {
      const int v = std::atoi(table.rows[row][0].c_str());
      if (table.rows[row][1] == "0" && example.morse->E(v) < 0.99 * example.morse->De) {
        EXPECT_NEAR(example.morse->E(v), table.Value(row, "E"), example.tolerance)
            << example.name << " v = " << v;
      }
    }
  }
  EXPECT_TRUE(ListDir(work_.path()).empty());
}

// The wave-function folder as rovib writes its own files: a planted link or hard link is
// refused before anything is written, a second run into a folder in use is refused, and a write
// that fails says why and leaves no file under a final name.
TEST_F(RovibLevelsTest, WavefunctionsAreWrittenWithCare) {
  const std::string input = MorseInput(kCO, "J = [0]\nv = [0, 1]");
  const std::vector<std::string> arguments = {"co.toml", "--wavefunctions", "psi"};
  WriteFile(work_ / "co.toml", input);
  WriteFile(work_ / "victim.txt", "precious\n");
  ASSERT_EQ(0, ::mkdir((work_ / "psi").c_str(), 0700));
  const struct {
    const char *what;
    void (*plant)(const std::string &work);
    const char *message;
  } plants[] = {
      {"a symbolic link",
       [](const std::string &work) {
         ASSERT_EQ(0, ::symlink("../victim.txt", (work + "/psi/v1_J0.tsv").c_str()));
       },
       "rovib-levels: will not write psi/v1_J0.tsv: it is a symbolic link; remove it or choose "
       "another folder\n"},
      {"a hard link",
       [](const std::string &work) {
         ASSERT_EQ(0, ::link((work + "/victim.txt").c_str(), (work + "/psi/v1_J0.tsv").c_str()));
       },
       "rovib-levels: will not write psi/v1_J0.tsv: it is a file with 2 hard links; remove it or "
       "choose another folder\n"},
      {"a FIFO",
       [](const std::string &work) {
         ASSERT_EQ(0, ::mkfifo((work + "/psi/v1_J0.tsv").c_str(), 0600));
       },
       "rovib-levels: will not write psi/v1_J0.tsv: it is a named pipe; remove it or choose "
       "another folder\n"},
  };
  for (const auto &plant : plants) {
    plant.plant(work_.path());
    const ProcessResult run = Run(arguments);
    EXPECT_EQ(1, run.status) << plant.what;
    EXPECT_EQ("", run.out) << plant.what;
    EXPECT_EQ(plant.message, run.err) << plant.what;
    EXPECT_EQ("precious\n", ReadFile(work_ / "victim.txt")) << plant.what;
    EXPECT_EQ(std::vector<std::string>{"v1_J0.tsv"}, ListDir(work_ / "psi")) << plant.what;
    ASSERT_EQ(0, ::unlink((work_ / "psi/v1_J0.tsv").c_str()));
  }
  {
    // Another run holds the folder.
    const levels_cli::WavefunctionFolder held(work_ / "psi");
    const ProcessResult run = Run(arguments);
    EXPECT_EQ(1, run.status);
    EXPECT_EQ("", run.out);
    EXPECT_EQ("rovib-levels: the folder psi is in use by another rovib-levels run\n", run.err);
    EXPECT_TRUE(ListDir(work_ / "psi").empty());
  }
  // A file-size limit below a wave function's size: the write fails with its reason, and
  // neither a cut file nor its temporary stays.
  RunOptions options;
  options.arguments = arguments;
  options.file_size_limit = 1000;
  const ProcessResult cut = RunBinary(LevelsBinary(), work_.path(), "", options);
  EXPECT_EQ(1, cut.status);
  EXPECT_EQ("", cut.out);
  EXPECT_EQ("rovib-levels: cannot write psi/v0_J0.tsv: File too large\n", cut.err);
  EXPECT_TRUE(ListDir(work_ / "psi").empty());
  // The folder free and the names clear, both files are written.
  const ProcessResult run = Run(arguments);
  EXPECT_EQ(0, run.status) << run.err;
  EXPECT_EQ((std::vector<std::string>{"v0_J0.tsv", "v1_J0.tsv"}), ListDir(work_ / "psi"));
}

// Every format read back by a real parser (Python's json and csv) although the molecule's name
// holds a newline, tabs and commas that would forge a row, and the input's file name is no
// UTF-8; the Franck-Condon table, the curve and the line list too.
TEST_F(RovibLevelsTest, EveryFormatParsesWithARealParser) {
  if (!Exists("/usr/bin/python3"))
    GTEST_SKIP() << "python3 is not installed";
  const std::string name = "in\nput\xff.toml";
  std::string input = MorseInput(kCO, "J = [0, 1]\nv = [0, 1]") +
                      "[dipole]\nform = \"polynomial\"\nr_ref = 1.1\ncoefficients = [0.1, 3.2]\n";
  input.insert(input.find('\n') + 1, "name = \"CO\\n0\\t0\\t-99999,0,-99999\\r\\u0085\"\n");
  WriteFile(work_ / name, input);
  WriteFile(work_ / "check.py", R"(import csv, io, json, sys
kind, path, rows = sys.argv[1], sys.argv[2], int(sys.argv[3])
text = open(path, encoding="utf-8", errors="strict", newline="").read()
if kind == "json":
    def no_constant(name):
        raise ValueError("not JSON: " + name)
    table = json.loads(text, parse_constant=no_constant)
    found = next(table[key] for key in ("levels", "franck_condon", "curve", "transitions")
                 if key in table)
else:
    lines = [line for line in text.split("\n") if line and not line.startswith("#")]
    found = list(csv.reader(io.StringIO("\n".join(lines)), delimiter="," if kind == "csv" else "\t",
                            strict=True))
    header, found = found[0], found[1:]
    assert all(len(row) == len(header) for row in found), found
    assert all("-99999" not in row for row in found), found
assert len(found) == rows, (len(found), rows)
)");
  // The table of levels, the Franck-Condon table and the curve, with their row counts.
  const struct {
    const char *what;
    std::vector<std::string> arguments;
    const char *rows;
  } tables[] = {{"levels", {}, "4"},
                {"franck-condon", {"--franck-condon", name}, "16"},
                {"curve", {"--curve", "--grid", "1.0,1.2,4"}, "5"},
                {"line list", {"--transitions"}, "4"}};
  for (const char *format : {"tsv", "csv", "json"}) {
    for (const auto &table : tables) {
      std::vector<std::string> arguments = {name, "--format", format};
      arguments.insert(arguments.end(), table.arguments.begin(), table.arguments.end());
      const ProcessResult run = Run(arguments);
      ASSERT_EQ(0, run.status) << table.what << ": " << run.err;
      WriteFile(work_ / "out", run.out);
      RunOptions options;
      options.arguments = {"check.py", format, "out", table.rows};
      const ProcessResult check = RunBinary("/usr/bin/python3", work_.path(), "", options);
      EXPECT_EQ(0, check.status) << format << " " << table.what << ": " << check.err << "\nof:\n"
                                 << run.out;
    }
  }
}

} // namespace
} // namespace rovib::testing

namespace rovib::testing {
namespace {

// A run stopped by a signal (SIGTERM here; SIGINT ends it the same way, but a shell's background
// job ignores it) while it writes its wave functions leaves under a level's name only whole
// files: each is byte for byte the one an uninterrupted run writes.
TEST_F(RovibLevelsTest, AStoppedRunLeavesNoCutWavefunctionFile) {
  WriteFile(work_ / "co.toml", MorseInput(kCO, "J = [0, 1, 2, 3]\nv = \"all\""));
  ASSERT_EQ(0, Run({"co.toml", "--wavefunctions", "whole", "--jobs", "2"}).status);
  const std::vector<std::string> whole = ListDir(work_ / "whole");
  ASSERT_GT(whole.size(), 300u);
  // The writing begins after about 0.5 s in the Release build, and lasts about 3 s.
  for (const char *signal : {"TERM", "KILL"}) {
    for (const char *delay : {"0.7", "1.5"}) {
      const std::string dir = std::string("stopped_") + signal + delay;
      RunOptions options;
      options.arguments = {"-c",
                           std::string("\"$0\" co.toml --wavefunctions ") + dir +
                               " --jobs 2 & sleep " + delay + "; kill -" + signal +
                               " $! 2>/dev/null; wait $!; exit 0",
                           LevelsBinary()};
      ASSERT_EQ(0, RunBinary("/bin/sh", work_.path(), "", options).status);
      if (!Exists(work_ / dir))
        continue;
      for (const std::string &name : ListDir(work_ / dir))
        if (name[0] != '.') {
          EXPECT_EQ("", FirstDifference(ReadFile(work_ / "whole/" + name),
                                        ReadFile(work_ / dir + "/" + name)))
              << dir << "/" << name;
        }
    }
  }
}

// Memory that cannot be had ends the run with one message, not an abort: a grid of 1e7
// intervals for four J under an address-space limit of 300 MB.
TEST_F(RovibLevelsTest, MemoryThatCannotBeHadIsOneMessage) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit";
#else
  WriteFile(work_ / "big.toml",
            MorseInput(kCO, "v = [0]\nJ = [0, 1, 2, 3]\n[grid]\nr_min = 0.7\nr_max = 3.0\n"
                            "intervals = 10000000"));
  RunOptions options;
  options.arguments = {"-c", "ulimit -v 300000 && exec \"$0\" big.toml --jobs 4", LevelsBinary()};
  const ProcessResult run = RunBinary("/bin/sh", work_.path(), "", options);
  EXPECT_EQ(1, run.status) << run.err;
  EXPECT_EQ("", run.out);
  // "not enough memory for these levels", or a refusal before the allocation.
  EXPECT_EQ(0u, run.err.find("rovib-levels: big.toml: ")) << run.err;
  EXPECT_EQ(1, std::count(run.err.begin(), run.err.end(), '\n')) << run.err;
#endif
}

} // namespace
} // namespace rovib::testing
