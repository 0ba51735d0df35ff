// rovib-levels --transitions and --exomol as a user runs them, in a fresh folder: CO's line list
// in the three formats with its hand-checked numbers, the ExoMol files read back by their
// column rules, the same bytes on one thread and on four, and one message for each bad input.
#include "support/levels_cli_kit.h"
#include "support/test_support.h"

#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace rovib::testing {
namespace {

const char *const kCO = R"([molecule]
name = "CO"
reduced_mass = 6.856208638

[potential]
form = "morse"
De = 88575.80407050287
re = 1.128323
beta = 2.324762756737991

[levels]
J = "0..12"
v = "0..3"
energy_origin = "lowest"

[dipole]
form = "polynomial"
r_ref = 1.128323
coefficients = [0.1098, 3.2, -0.5]

[transitions]
T = 296
T_max = 500
)";

// std::getline treats the newline as an end mark, so a final newline adds no empty line, while
// blank lines inside the text are kept and would show up as malformed rows.
std::vector<std::string> Lines(const std::string &text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);)
    lines.push_back(line);
  return lines;
}

// An empty cell in the middle is kept, but one after the last separator is lost: "a,,b" gives
// three cells and "a,b," gives two. A row whose last cell is empty would thus fail the count of 12
// in Rows.
std::vector<std::string> Cells(const std::string &line, char separator) {
  std::vector<std::string> cells;
  std::istringstream stream(line);
  for (std::string cell; std::getline(stream, cell, separator);)
    cells.push_back(cell);
  return cells;
}

// The rows of a tsv or csv line list below its notes and header, keyed by v' J' v'' J''.
using Key = std::tuple<int, int, int, int>;
// The first line that is not a note is taken as the header and the rest as data. The map sorts by
// key, so comparing two results ignores the order of the lines, and a repeated key keeps the later
// row.
std::map<Key, std::vector<std::string>> Rows(const std::string &out, char separator,
                                             std::vector<std::string> *header = nullptr) {
  std::map<Key, std::vector<std::string>> rows;
  bool seen_header = false;
  for (const std::string &line : Lines(out)) {
    if (line.rfind("# ", 0) == 0)
      continue;
    const std::vector<std::string> cells = Cells(line, separator);
    if (!seen_header) {
      seen_header = true;
      if (header)
        *header = cells;
      continue;
    }
    EXPECT_EQ(12u, cells.size()) << line;
    // The keys are whole numbers, which suits the integer J of these inputs; the cells themselves
    // stay as text, so that formats can be compared digit for digit.
    rows[{std::stoi(cells[0]), std::stoi(cells[1]), std::stoi(cells[2]), std::stoi(cells[3])}] =
        cells;
  }
  return rows;
}

// Reads one fixed-width column. strtod skips the leading blanks of a right-aligned number and must
// then stop exactly at the column's end, so a number that is shifted left or spills over from its
// neighbour fails. Callers check the line's length first, since the offsets assume it.
double Field(const std::string &line, std::size_t from, std::size_t width) {
  const std::string text = line.substr(from, width);
  char *end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  EXPECT_EQ(text.c_str() + text.size(), end) << "'" << text << "' in\n" << line;
  return value;
}

using TransitionsCliTest = LevelsRunTest;

TEST_F(TransitionsCliTest, COLinesInEveryFormatWithTheirHandCheckedNumbers) {
  const ProcessResult tsv = Run({"co.toml", "--transitions"}, {{"co.toml", kCO}});
  ASSERT_EQ(0, tsv.status) << tsv.err;
  // A clean run leaves standard error empty; the notes go to standard output with the table.
  EXPECT_EQ("", tsv.err);
  std::vector<std::string> header;
  const auto rows = Rows(tsv.out, '\t', &header);
  EXPECT_EQ(Cells("v_upper J_upper v_lower J_lower E_upper E_lower wavenumber branch moment "
                  "honl_london A intensity",
                  ' '),
            header);
  // R(0) of 1-0: near 2147 cm-1, |M| near 0.108 D, A = 3.1361891e-7 nu^3 M^2 S/(2J'+1) near 12
  // s-1 (by hand: 3.1361891e-7 * 2147.05^3 * 0.10781^2 * 1 / 3 = 12.03).
  const auto &R0 = rows.at({1, 1, 0, 0});
  // Cells are addressed by the header order checked above: 4 and 5 are the energies, 6 the
  // wavenumber, 7 the branch, 8 the moment, 9 the Honl-London factor and 10 the A coefficient.
  EXPECT_EQ("R", R0[7]);
  EXPECT_NEAR(2147.05, std::stod(R0[6]), 0.01);
  EXPECT_NEAR(0.1078, std::stod(R0[8]), 1e-4);
  EXPECT_NEAR(12.03, std::stod(R0[10]), 0.01);
  EXPECT_EQ("0", R0[5]); // energy_origin = "lowest": v = 0, J = 0 at 0
  // Every line is upward in energy: dJ = +-1 only (a Sigma state has no Q branch).
  for (const auto &[key, cells] : rows) {
    EXPECT_EQ(1, std::abs(std::get<1>(key) - std::get<3>(key)));
    EXPECT_GT(std::stod(cells[6]), 0);
  }
  // No files are passed this time: the run reads the co.toml that the first one left in the test's
  // folder.
  const ProcessResult csv = Run({"co.toml", "--transitions", "--format", "csv"});
  ASSERT_EQ(0, csv.status) << csv.err;
  // Compares the cells as text, so csv must print the very digits of the tsv, not merely close
  // values.
  EXPECT_EQ(rows, Rows(csv.out, ','));
  const ProcessResult json = Run({"co.toml", "--transitions", "--format=json"});
  ASSERT_EQ(0, json.status) << json.err;
  EXPECT_EQ(0u, json.out.find("{\n  \"notes\": [\n"));
  for (const auto &[key, cells] : rows) {
    // Rebuilds each JSON object from the tsv cells, with the header names as keys. Only cell 7,
    // the branch, is quoted; everything else must appear as a bare number with the same digits.
    std::string object = "{";
    for (std::size_t c = 0; c < cells.size(); ++c)
      object +=
          (c ? ", \"" : "\"") + header[c] + "\": " + (c == 7 ? "\"" + cells[c] + "\"" : cells[c]);
    EXPECT_NE(std::string::npos, json.out.find(object + "}")) << object;
  }
  // The lifetime of v = 1, J = 0: its one line P(1) of 1-0, about 30 ms.
  const std::size_t at = json.out.find("{\"v\": 1, \"J\": 0, ");
  ASSERT_NE(std::string::npos, at);
  // The search starts at the level found above, so it meets that level's own lifetime. The 12
  // added below is the length of the searched text, which leaves strtod at the number.
  const std::size_t lifetime = json.out.find("\"lifetime\": ", at);
  EXPECT_NEAR(0.028, std::strtod(json.out.c_str() + lifetime + 12, nullptr), 0.002);
  // The lowest level has nothing to decay to, so its lifetime is infinite, and JSON writes null
  // for it.
  EXPECT_NE(std::string::npos, json.out.find("{\"v\": 0, \"J\": 0, \"E\": 0, \"lifetime\": null}"));

  const ProcessResult four = Run({"co.toml", "--transitions", "--jobs", "4"});
  const ProcessResult one = Run({"co.toml", "--transitions", "--jobs", "1"});
  // FirstDifference gives an empty string for equal texts. The second comparison ties the default
  // number of jobs to the same bytes.
  EXPECT_EQ("", FirstDifference(one.out, four.out));
  EXPECT_EQ("", FirstDifference(tsv.out, one.out));
}

// The ExoMol files by their column rules: .states I12 F12.6 I6 I7 F12.6 ES12.4 A v, .trans I12
// I12 ES10.4 F15.6, .pf F8.1 F15.4, one blank between fields; every number comes back.
TEST_F(TransitionsCliTest, ExomolFilesReadBackByTheirColumns) {
  const ProcessResult run =
      Run({"co.toml", "--transitions", "--exomol", "out"}, {{"co.toml", kCO}});
  ASSERT_EQ(0, run.status) << run.err;
  // The exact listing also shows that no temporary or extra file stays behind.
  EXPECT_EQ((std::vector<std::string>{"CO.def", "CO.pf", "CO.states", "CO.trans"}),
            ListDir(work_ / "out"));
  const auto rows = Rows(run.out, '\t');
  std::map<int, std::pair<int, int>> state_of; // index -> v, J
  std::map<std::pair<int, int>, double> energy, lifetime;
  for (const std::string &line : Lines(ReadFile(work_ / "out/CO.states"))) {
    // The sum is 72, fields and blanks in order, and it gives the offsets used below: energy at
    // 13, degeneracy at 26, J at 33, uncertainty at 41, lifetime at 54, state label at 67 and v at
    // 69. It is fatal because substr and Field rely on that length.
    ASSERT_EQ(12u + 1 + 12 + 1 + 6 + 1 + 7 + 1 + 12 + 1 + 12 + 1 + 1 + 1 + 3, line.size()) << line;
    const int index = static_cast<int>(Field(line, 0, 12));
    const double E = Field(line, 13, 12);
    const int g = static_cast<int>(Field(line, 26, 6));
    const int J = static_cast<int>(Field(line, 33, 7));
    EXPECT_EQ("    0.000001", line.substr(41, 12)); // the tolerance, at the column's resolution
    const std::string tau = line.substr(54, 12);
    EXPECT_EQ(" X ", line.substr(66, 3));
    const int v = static_cast<int>(Field(line, 69, 3));
    // The degeneracy is 2J + 1 with no further factor, so J = 12 has 25.
    EXPECT_EQ(2 * J + 1, g);
    // The current state is not in the map yet, so its size plus one is the expected index: 1, 2, 3
    // and so on in file order without gaps, as .trans refers to states by it.
    EXPECT_EQ(state_of.size() + 1, static_cast<std::size_t>(index));
    state_of[index] = {v, J};
    energy[{v, J}] = E;
    lifetime[{v, J}] =
        tau == "         Inf" ? std::numeric_limits<double>::infinity() : Field(line, 54, 12);
  }
  // J = 0..12 gives 13 values and v = 0..3 gives 4, so 52 states, the number looked for in the
  // .def file below.
  EXPECT_EQ(13u * 4u, state_of.size());
  EXPECT_TRUE(std::isinf(lifetime.at({0, 0})));
  EXPECT_NEAR(0.028, lifetime.at({1, 0}), 0.002);
  std::size_t lines = 0;
  std::map<std::pair<int, int>, double> total_A;
  for (const std::string &line : Lines(ReadFile(work_ / "out/CO.trans"))) {
    ASSERT_EQ(12u + 1 + 12 + 1 + 10 + 1 + 15, line.size()) << line;
    // The two indices lead back to v and J, and at() throws if a transition names a state that
    // .states does not hold.
    const auto [v_upper, upper_J] = state_of.at(static_cast<int>(Field(line, 0, 12)));
    const auto [v_lower, lower_J] = state_of.at(static_cast<int>(Field(line, 13, 12)));
    const double A = Field(line, 26, 10), nu = Field(line, 37, 15);
    const auto &row = rows.at({v_upper, upper_J, v_lower, lower_J});
    // Four decimals of the mantissa leave at most 5e-5 of rounding in a mantissa of 1 or more,
    // hence a relative bound: 12.03 is written as 1.203 times ten and may be off by 0.0005, within
    // the 0.0006 allowed.
    EXPECT_NEAR(std::stod(row[10]), A, 5e-5 * A) << line;
    // Half a unit of the sixth decimal, the most that rounding to the column can change; the
    // energies below have the same bound.
    EXPECT_NEAR(std::stod(row[6]), nu, 5e-7) << line;
    EXPECT_NEAR(std::stod(row[4]), energy.at({v_upper, upper_J}), 5e-7);
    EXPECT_NEAR(std::stod(row[5]), energy.at({v_lower, lower_J}), 5e-7);
    // Summed from the printed table rather than the .trans column, so the rounding of four
    // decimals does not pile up in the total.
    total_A[{v_upper, upper_J}] += std::stod(row[10]);
    ++lines;
  }
  // Each file line was matched to a printed row above; equal counts then show that no row was left
  // out.
  EXPECT_EQ(rows.size(), lines);
  // A lifetime is one over the sum of A over the lines leaving the level. Levels without such
  // lines are absent from the map and so are not checked here.
  for (const auto &[level, A] : total_A)
    EXPECT_NEAR(1 / A, lifetime.at(level), 5e-5 / A);
  const std::vector<std::string> pf = Lines(ReadFile(work_ / "out/CO.pf"));
  ASSERT_EQ(500u, pf.size());
  for (std::size_t k = 0; k < pf.size(); ++k) {
    ASSERT_EQ(8u + 1 + 15, pf[k].size()) << pf[k];
    // One row per kelvin, from 1 up to T_max, so row k holds the temperature k + 1.
    EXPECT_EQ(static_cast<double>(k + 1), Field(pf[k], 0, 8));
  }
  // Q(296 K) of the notes, to the column's 4 decimals.
  const std::size_t note = run.out.find("Q(296 K) = ");
  ASSERT_NE(std::string::npos, note);
  // Index 295 is 296 K because the rows start at 1 K, and 11 is the length of the text searched
  // for.
  EXPECT_NEAR(std::strtod(run.out.c_str() + note + 11, nullptr), Field(pf[295], 9, 15), 5e-5);
  const std::string def = ReadFile(work_ / "out/CO.def");
  EXPECT_NE(std::string::npos, def.find("52 "));
  EXPECT_NE(std::string::npos, def.find(std::to_string(lines) + " "));

  // A symbolic link in the place of a file is refused, and what it points to stays.
  WriteFile(work_ / "elsewhere", "keep");
  // The real file must go first, since symlink fails on a name that is taken.
  ASSERT_EQ(0, unlink((work_ / "out/CO.pf").c_str()));
  ASSERT_EQ(0, symlink((work_ / "elsewhere").c_str(), (work_ / "out/CO.pf").c_str()));
  const ProcessResult refused = Run({"co.toml", "--exomol", "out"});
  EXPECT_EQ(1, refused.status);
  EXPECT_NE(std::string::npos, refused.err.find("CO.pf: is a symbolic link")) << refused.err;
  // Had the program opened the link for writing, this text would have been replaced.
  EXPECT_EQ("keep", ReadFile(work_ / "elsewhere"));
}

TEST_F(TransitionsCliTest, EnergyOriginLowestStartsTheLevelTableAtZero) {
  const ProcessResult run = Run({"co.toml"}, {{"co.toml", kCO}});
  ASSERT_EQ(0, run.status) << run.err;
  // The leading newline ties the match to the start of a row: v = 0, J = 0 and an energy of
  // exactly 0.
  EXPECT_NE(std::string::npos, run.out.find("\n0\t0\t0\t"));
  EXPECT_NE(std::string::npos, run.out.find("# energy_origin: \"lowest\""));
}

// Changes the first occurrence only. A missing pattern fails the test, so a case cannot run on
// unedited input and seem to check something.
std::string Replaced(std::string text, const std::string &from, const std::string &to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(std::string::npos, at) << from;
  return text.replace(at, from.size(), to);
}

// The upper state gives no Lambda; it follows from the label, 1 for a Pi state, and that is why J
// starts at 1. As with kCO, the positions in the expected messages are counted in this text.
const char *const kUpper = R"([molecule]
reduced_mass = 6.856208638

[potential]
form = "morse"
De = 60000
re = 1.235
beta = 2.5

[state]
label = "A 1Pi"
Te = 65000

[levels]
J = "1..6"
v = "0..2"

[dipole]
form = "constant"
value = 0.5
)";

// Each bad input: status 1, nothing on standard output, one line naming the file, the line and
// the key.
TEST_F(TransitionsCliTest, EveryBadInputGetsOneMessage) {
  const std::string points = std::string(kCO).substr(0, std::string(kCO).find("[dipole]")) +
                             "[dipole]\nform = \"points\"\nfile = \"dip.txt\"\nr_unit = "
                             "\"angstrom\"\nmoment_unit = \"debye\"\n";
  struct Case {
    const char *name;
    std::vector<std::string> arguments;
    std::map<std::string, std::string> files;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"a NaN in the dipole file",
       {"co.toml", "--transitions"},
       {{"co.toml", points}, {"dip.txt", "1.0 0.1\n1.1 0.2\nnan 0.3\n1.3 0.4\n1.4 0.5\n"}},
       "co.toml:18:8: dipole.file: dip.txt:3: 'nan' is not a number"},
      {"a NaN moment",
       {"co.toml", "--transitions"},
       {{"co.toml", points}, {"dip.txt", "1.0 0.1\n1.1 0.2\n1.2 nan\n1.3 0.4\n1.4 0.5\n"}},
       "co.toml:18:8: dipole.file: dip.txt:3: 'nan' is not a number"},
      {"no Te for the upper state",
       {"co.toml", "--transitions", "a.toml"},
       {{"co.toml", kCO}, {"a.toml", Replaced(kUpper, "Te = 65000\n", "")}},
       "a.toml:10:1: state.Te: missing key"},
      {"Lambda = 1 for a Sigma state",
       {"co.toml", "--transitions", "a.toml"},
       {{"co.toml",
         Replaced(kCO, "[levels]", "[state]\nlabel = \"X 1Sigma+\"\nLambda = 1\n\n[levels]")},
        {"a.toml", Replaced(kUpper, "A 1Pi", "A 1Sigma+")}},
       "co.toml:13:10: state.Lambda: 1 contradicts the label \"X 1Sigma+\", a state of Lambda = 0"},
      {"J below Lambda",
       {"a.toml"},
       {{"a.toml", Replaced(kUpper, "J = \"1..6\"", "J = \"0..6\"")}},
       "a.toml:15:5: levels.J: J = 0 is below Lambda = 1"},
      {"no dipole",
       {"co.toml", "--transitions"},
       {{"co.toml", std::string(kCO).substr(0, std::string(kCO).find("[dipole]"))}},
       "co.toml: missing table [dipole]"},
      {"a branch that does not exist",
       {"co.toml", "--transitions"},
       {{"co.toml", Replaced(kCO, "T = 296", "branches = [\"P\", \"S\"]")}},
       "co.toml:22:18: transitions.branches[1]: must be \"P\" or \"Q\" or \"R\", not \"S\""},
      {"an unknown key",
       {"co.toml", "--transitions"},
       {{"co.toml", Replaced(kCO, "T = 296", "temperature = 296")}},
       "co.toml:22:1: transitions.temperature: unknown key"},
      {"a temperature of 0 K",
       {"co.toml", "--transitions"},
       {{"co.toml", Replaced(kCO, "T = 296", "T = 0")}},
       "co.toml:22:5: transitions.T: must be above 0, not 0"},
      {"a band of dLambda = 2",
       {"co.toml", "--transitions", "a.toml"},
       {{"co.toml", kCO},
        {"a.toml", Replaced(Replaced(kUpper, "A 1Pi", "A 1Delta"), "\"1..6\"", "\"2..6\"")}},
       "co.toml: a band between Lambda' = 2 and Lambda'' = 0 is forbidden"},
  };
  for (const Case &c : cases) {
    const ProcessResult run = Run(c.arguments, c.files);
    EXPECT_EQ(1, run.status) << c.name << "\n" << run.err;
    EXPECT_EQ("", run.out) << c.name;
    // The message must start the output but may go on after the expected text; the newline count
    // below keeps it to a single line.
    EXPECT_EQ(0u, run.err.find("rovib-levels: " + c.message)) << c.name << "\n" << run.err;
    EXPECT_EQ(1, std::count(run.err.begin(), run.err.end(), '\n')) << c.name << "\n" << run.err;
  }
}

TEST_F(TransitionsCliTest, APiSigmaBandHasItsQBranch) {
  const ProcessResult run =
      Run({"co.toml", "--transitions", "a.toml"}, {{"co.toml", kCO}, {"a.toml", kUpper}});
  ASSERT_EQ(0, run.status) << run.err;
  const auto rows = Rows(run.out, '\t');
  // The Q branch from J' = 1..6 and each v', v'': 6 * 3 * 4 lines.
  int Q = 0;
  for (const auto &[key, cells] : rows)
    Q += cells[7] == "Q";
  EXPECT_EQ(6 * 3 * 4, Q);
  // Q(1) of 0-0: S = 2J'' + 1 = 3, A = 3.1361887e-7 nu^3 M^2 S / (2 (2J' + 1)) (the constant
  // checked by hand in tests/levels/transitions_test.cpp).
  const auto &line = rows.at({0, 1, 0, 1});
  // Taking nu and M from the printed row tests the formula for A alone, whatever the potential
  // gives. With S = 3 and J' = 1 the factor is 3 / (2 * 3) = 0.5.
  const double nu = std::stod(line[6]), M = std::stod(line[8]);
  EXPECT_EQ("3", line[9]);
  EXPECT_NEAR(3.1361887e-7 * nu * nu * nu * M * M * 3 / 6, std::stod(line[10]),
              1e-7 * std::stod(line[10]));
  EXPECT_NE(std::string::npos, run.out.find("raised by Te = 65000 cm-1"));
}

} // namespace
} // namespace rovib::testing
