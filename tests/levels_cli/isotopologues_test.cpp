// Several isotopologues in one run of rovib-levels: their levels against the exact Morse levels
// of each one's reduced mass, the isotopologue column of each format, the refusals of a list of
// atoms; and the levels of the shipped RKR example against the G(v) and B(v) it was built from.
#include "levels/reference_levels.h"
#include "levels_cli/input.h"
#include "support/test_support.h"

#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace rovib::levels::testing {
namespace {

using rovib::testing::ProcessResult;
using rovib::testing::RunBinary;
using rovib::testing::RunOptions;
using rovib::testing::TempDir;
using rovib::testing::WriteFile;

// The atomic masses (u) of AME 2020, written here.
constexpr double k12C = 12, k13C = 13.00335483507, k16O = 15.99491461957, k18O = 17.99915961286;

const char *const kThreeCO =
    "[molecule]\nname = \"CO\"\n"
    "atoms = [[\"12C\", \"16O\"], [\"13C\", \"16O\"], [\"12C\", \"18O\"]]\n"
    "[potential]\nform = \"morse\"\nDe = 88575.80407050287\n"
    "re = 1.128323\nbeta = 2.324762756737991\n"
    "[levels]\nJ = [0]\nv = [0, 1]\n";

ProcessResult RunLevels(const std::string &input, std::vector<std::string> arguments) {
  const TempDir dir;
  WriteFile(dir / "in.toml", input);
  RunOptions options;
  options.arguments = {"in.toml"};
  options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
  return RunBinary(ROVIB_LEVELS_BINARY, dir.path(), "", options);
}

std::vector<std::vector<std::string>> Rows(const std::string &out, char separator) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || line[0] == '#')
      continue;
    std::vector<std::string> cells;
    std::istringstream fields(line);
    for (std::string cell; std::getline(fields, cell, separator);)
      cells.push_back(cell);
    rows.push_back(cells);
  }
  return rows;
}

// G(1) - G(0) of each isotopologue of one run, against the exact Morse formula with its own
// reduced mass (to 1e-6 cm-1, as the Morse levels meet their exact values); a curve of we and
// wexe is the first isotopologue's, De = we^2/(4 wexe) and beta = sqrt(wexe mu_12C16O/Bu).
TEST(Isotopologues, OneRunGivesEachOnesMorseSpacing) {
  std::string constants = kThreeCO;
  constants.replace(constants.find("De = "), constants.find("[levels]") - constants.find("De = "),
                    "we = 2169.81358\nwexe = 13.28831\nre = 1.128323\n");
  const ProcessResult of_constants = RunLevels(constants, {});
  ASSERT_EQ(0, of_constants.status) << of_constants.err;
  const double mu0 = k12C * k16O / (k12C + k16O);
  const double De = 2169.81358 * 2169.81358 / (4 * 13.28831);
  const double beta = std::sqrt(13.28831 * mu0 / kRotational);
  const auto of_constants_rows = Rows(of_constants.out, '\t');
  ASSERT_EQ(7u, of_constants_rows.size());
  for (std::size_t k = 1; k < of_constants_rows.size(); k += 2) {
    const double mu = k == 1   ? mu0
                      : k == 3 ? k13C * k16O / (k13C + k16O)
                               : k12C * k18O / (k12C + k18O);
    EXPECT_NEAR(MorseLevel(De, beta, mu, 1) - MorseLevel(De, beta, mu, 0),
                std::stod(of_constants_rows[k + 1][3]) - std::stod(of_constants_rows[k][3]), 1e-6)
        << of_constants_rows[k][0];
  }
  const ProcessResult run = RunLevels(kThreeCO, {});
  ASSERT_EQ(0, run.status) << run.err;
  const auto rows = Rows(run.out, '\t');
  ASSERT_EQ(7u, rows.size());
  EXPECT_EQ("isotopologue", rows[0][0]);
  EXPECT_EQ("v", rows[0][1]);
  const std::map<std::string, double> masses = {{"12C16O", k12C * k16O / (k12C + k16O)},
                                                {"13C16O", k13C * k16O / (k13C + k16O)},
                                                {"12C18O", k12C * k18O / (k12C + k18O)}};
  const char *const order[] = {"12C16O", "12C16O", "13C16O", "13C16O", "12C18O", "12C18O"};
  for (std::size_t k = 1; k < rows.size(); k += 2) {
    ASSERT_EQ(order[k - 1], rows[k][0]);
    ASSERT_EQ(rows[k][0], rows[k + 1][0]);
    const double mass = masses.at(rows[k][0]);
    const double spacing = std::stod(rows[k + 1][3]) - std::stod(rows[k][3]);
    EXPECT_NEAR(MorseLevel(kCOMorseDe, kCOMorseBeta, mass, 1) -
                    MorseLevel(kCOMorseDe, kCOMorseBeta, mass, 0),
                spacing, 1e-6)
        << rows[k][0];
  }
  // Each isotopologue's reduced mass is in the notes, after its name.
  EXPECT_NE(std::string::npos, run.out.find("# 13C16O: molecule: CO, reduced mass 7.1724125"));
}

// The same rows in csv and json, each led by its isotopologue.
TEST(Isotopologues, EachFormatLeadsWithTheIsotopologue) {
  const ProcessResult tsv = RunLevels(kThreeCO, {});
  const ProcessResult csv = RunLevels(kThreeCO, {"--format", "csv"});
  const ProcessResult json = RunLevels(kThreeCO, {"--format", "json"});
  ASSERT_EQ(0, csv.status) << csv.err;
  ASSERT_EQ(0, json.status) << json.err;
  EXPECT_EQ(Rows(tsv.out, '\t'), Rows(csv.out, ','));
  const auto rows = Rows(tsv.out, '\t');
  for (std::size_t k = 1; k < rows.size(); ++k)
    EXPECT_NE(std::string::npos,
              json.out.find("{\"isotopologue\": \"" + rows[k][0] + "\", \"v\": " + rows[k][1] +
                            ", \"J\": " + rows[k][2] + ", \"E\": " + rows[k][3] + ","))
        << rows[k][0] << " v = " << rows[k][1];
  EXPECT_NE(std::string::npos,
            json.out.find("{\"isotopologue\": \"12C18O\", \"reduced_mass\": 7.19986553"));
}

// One pair of atoms keeps the table of one molecule: no isotopologue column.
TEST(Isotopologues, OnePairMakesNoColumn) {
  const std::string one = "[molecule]\natoms = [\"12C\", \"16O\"]\n[potential]\nform = "
                          "\"morse\"\nDe = 88575.8\nre = 1.128323\nbeta = 2.3247\n"
                          "[levels]\nv = [0]\n";
  const ProcessResult run = RunLevels(one, {});
  ASSERT_EQ(0, run.status) << run.err;
  EXPECT_EQ(std::string::npos, run.out.find("isotopologue"));
  EXPECT_EQ("v", Rows(run.out, '\t').at(0).at(0));
}

TEST(Isotopologues, AListOfAtomsIsRefusedWhereItIsWrong) {
  const std::string head = "[molecule]\n";
  const std::string potential =
      "\n[potential]\nform = \"morse\"\nDe = 88575.8\nre = 1.128323\nbeta = 2.3247\n";
  const struct {
    const char *atoms;
    const char *message;
  } cases[] = {
      {"atoms = [[\"12C\"], [\"13C\", \"16O\"]]",
       "in.toml:2:10: molecule.atoms[0]: must name two atoms, not 1"},
      {"atoms = [\"12C\", [\"13C\", \"16O\"]]",
       "in.toml:2:10: molecule.atoms[0]: must be a pair of atoms, as [\"13C\", \"16O\"], not a "
       "string: atoms is one pair of names or a list of pairs, one for each isotopologue"},
      {"atoms = [[\"12C\", \"16O\"], [\"13C\", 16]]",
       "in.toml:2:34: molecule.atoms[1][1]: must be a string, not a number"},
      {"atoms = [[\"12C\", \"16O\"], [\"12C\", \"99O\"]]",
       "in.toml:2:34: molecule.atoms[1][1]: atom \"99O\": the table of masses has no such "
       "nuclide"},
      {"atoms = [[\"12C\", \"16O\"], [\"12C\", \"16O\"]]",
       "in.toml:2:26: molecule.atoms[1]: names 12C16O twice"},
  };
  for (const auto &c : cases) {
    try {
      levels_cli::ParseInput(head + c.atoms + potential, "in.toml");
      ADD_FAILURE() << "not refused: " << c.atoms;
    } catch (const std::exception &error) {
      EXPECT_EQ(0u, std::string(error.what()).find(c.message)) << error.what();
    }
  }
  const ProcessResult run = RunLevels(head + cases[0].atoms + potential, {});
  EXPECT_EQ(1, run.status);
  EXPECT_EQ("", run.out);
  EXPECT_EQ(0u, run.err.find(std::string("rovib-levels: ") + cases[0].message)) << run.err;
  // The charge applies to each; the wave functions take one molecule.
  const ProcessResult charged = RunLevels(
      "[molecule]\natoms = [[\"12C\", \"16O\"], [\"13C\", \"16O\"]]\ncharge = 1" + potential, {});
  ASSERT_EQ(0, charged.status) << charged.err;
  EXPECT_NE(std::string::npos, charged.out.find("# 13C16O: molecule: reduced mass "));
  EXPECT_NE(std::string::npos, charged.out.find("charge +1"));
  const ProcessResult waves = RunLevels(kThreeCO, {"--wavefunctions", "waves"});
  EXPECT_EQ(1, waves.status);
  EXPECT_NE(std::string::npos,
            waves.err.find("--wavefunctions, --franck-condon and --transitions take"));
}

// The shipped RKR example's levels give back its G(v) and B(v) within what first-order RKR
// allows (the library's test measures it on the same curve): E(0) lies Dunham's Y00 above G(0)
// to 0.01 cm-1, the spacings E(v) - E(0) agree with G(v) - G(0) to 0.3 cm-1, Bv with B(v) to
// 1.5e-5 of it.
TEST(Isotopologues, TheRkrExamplesLevelsGiveBackItsConstants) {
  const double we = 2169.81358, wexe = 13.28831, Be = 1.93128087, alphae = 0.01750441;
  const ProcessResult run = RunLevels(
      rovib::testing::ReadFile(std::string(ROVIB_SOURCE_DIR) + "/examples/levels/co_rkr.toml"), {});
  ASSERT_EQ(0, run.status) << run.err;
  const auto rows = Rows(run.out, '\t');
  ASSERT_EQ("v", rows.at(0).at(0));
  const double a1 = -1 - alphae * we / (6 * Be * Be);
  const double a2 = 1.25 * a1 * a1 - 2 * wexe / (3 * Be);
  const double Y00 = Be / 8 * (3 * a2 - 1.75 * a1 * a1);
  auto G = [&](int v) { return we * (v + 0.5) - wexe * (v + 0.5) * (v + 0.5); };
  double E0 = 0;
  int checked = 0;
  for (std::size_t k = 1; k < rows.size(); ++k) {
    if (rows[k][1] != "0")
      continue; // J = 0
    const int v = std::stoi(rows[k][0]);
    const double E = std::stod(rows[k][2]), Bv = std::stod(rows[k][3]);
    if (v == 0) {
      E0 = E;
      EXPECT_NEAR(Y00, E - G(0), 0.01);
    }
    EXPECT_NEAR(G(v) - G(0), E - E0, 0.3) << "v = " << v;
    const double B = Be - alphae * (v + 0.5);
    EXPECT_NEAR(B, Bv, 1.5e-5 * B) << "v = " << v;
    ++checked;
  }
  EXPECT_EQ(6, checked);
  EXPECT_NE(std::string::npos, run.out.find("620 pairs of turning points"));
}

} // namespace
} // namespace rovib::levels::testing
