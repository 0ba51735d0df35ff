// The TOML input of rovib-levels: every form of potential and of level list read into the
// library's types, and every wrong input refused with one message naming file, line and key.
#include "levels_cli/input.h"
#include "levels_cli/input_error.h"
#include "support/levels_cli_kit.h"
#include "support/test_support.h"

#include <gtest/gtest.h>
#include <string>

namespace rovib::levels_cli {
namespace {

using rovib::testing::InputRefusal;
using rovib::testing::TempDir;
using rovib::testing::WriteFile;
using rovib::testing::levels_input::kMolecule;
using rovib::testing::levels_input::kMorse;

// ParseInput takes the TOML as a string and touches no file here. "co.toml" is the name given for
// it, in the role the refusals below show for in.toml. The keys of [grid] and [levels] set here
// all differ from the defaults checked in the next but one test, so a key that was read but
// dropped would show.
TEST(ReadInput, ReadsAMorseInputWithEveryOptionalKey) {
  const Input input =
      ParseInput("[molecule]\nname = \"CO\"\nmasses = [12, 15.9949146196]\n" + kMorse +
                     "[grid]\nr_min = 0.7\nr_max = 3.0\nintervals = 20000\n"
                     "[levels]\nJ = [0, 2.5, 1]\nv = [5, 0, 1]\ntolerance = 1e-9\n"
                     "quasibound = true\n",
                 "co.toml");
  EXPECT_EQ("CO", input.name);
  // The reduced mass is m1 m2 / (m1 + m2), about 6.8562086 u for these two masses. It is computed
  // on both sides, so the check allows for rounding, while values copied straight from the text
  // are compared exactly.
  EXPECT_DOUBLE_EQ(12 * 15.9949146196 / (12 + 15.9949146196), input.reduced_mass);
  // std::get throws std::bad_variant_access if another form of potential was read, which fails the
  // test here. The reference points into input, so input must outlive it.
  const auto &morse = std::get<levels::Morse>(input.potential);
  EXPECT_EQ(88575.8, morse.De);
  EXPECT_EQ(1.128323, morse.re);
  EXPECT_EQ(2.3247, morse.beta);
  // ASSERT rather than EXPECT, because the next three lines dereference the optional and must not
  // run when it is empty.
  ASSERT_TRUE(input.request.grid.has_value());
  EXPECT_EQ(0.7, input.request.grid->r_min);
  EXPECT_EQ(3.0, input.request.grid->r_max);
  EXPECT_EQ(20000, input.request.grid->intervals);
  EXPECT_EQ((std::vector<double>{0, 2.5, 1}), input.request.J); // J in the order asked
  EXPECT_EQ((std::vector<int>{0, 1, 5}), input.request.v);      // v ascending
  EXPECT_EQ(1e-9, input.request.tolerance);
  EXPECT_TRUE(input.request.quasibound);
}

// The reduced mass from the atoms' masses in the table of nuclides, with an ion's charge.
TEST(ReadInput, TakesTheReducedMassFromTheAtoms) {
  // A mass number picks the nuclide: 13C weighs 13.00335483507 u, not the 12 u that a bare "C"
  // gets further down.
  const Input neutral = ParseInput("[molecule]\natoms = [\"13C\", \"16O\"]\n" + kMorse, "co.toml");
  EXPECT_DOUBLE_EQ(13.00335483507 * 15.99491461957 / (13.00335483507 + 15.99491461957),
                   neutral.reduced_mass);
  // mass_source says in words where the reduced mass came from, with the masses in full, so a
  // change to the table of nuclides changes this string as well as the number above.
  EXPECT_EQ("of 13C (13.00335483507 u) and 16O (15.99491461957 u)", neutral.mass_source);
  // Symbols without a mass number stand for 12C and 16O here, as the expected value shows.
  const Input ion =
      ParseInput("[molecule]\natoms = [\"C\", \"O\"]\ncharge = 1\n" + kMorse, "co.toml");
  // The charge enters only the denominator: one electron mass, 5.48579909065e-4 u, is taken from
  // the sum of the atomic masses, while the product keeps the neutral atoms. The result rises by
  // about 2 parts in 100000, from 6.856209 to 6.856343, far more than EXPECT_DOUBLE_EQ lets pass,
  // so a dropped charge or a wrong sign fails.
  EXPECT_DOUBLE_EQ(12 * 15.99491461957 / (12 + 15.99491461957 - 5.48579909065e-4),
                   ion.reduced_mass);
  EXPECT_NE(std::string::npos, ion.mass_source.find("charge +1"));
}

TEST(ReadInput, DefaultsAndTheOtherWaysToAskForLevels) {
  // Neither [grid] nor [levels] is given, so all that the request holds below is a default.
  const Input plain = ParseInput(kMolecule + kMorse, "co.toml");
  // A reduced mass given directly goes through no arithmetic, hence the exact comparison.
  EXPECT_EQ(6.856208638, plain.reduced_mass);
  EXPECT_EQ(std::vector<double>{0}, plain.request.J);
  // An empty optional means that no v was singled out. The text "all" in the first row below gives
  // the same state, so code that uses the request has one case to handle, not two.
  EXPECT_FALSE(plain.request.v.has_value());
  EXPECT_FALSE(plain.request.grid.has_value());
  EXPECT_EQ(1e-8, plain.request.tolerance);
  EXPECT_FALSE(plain.request.quasibound);

  // Each row's text is pasted in under a [levels] header. A range includes both ends and advances
  // by 1, so "0.5..3.5" gives four values and " 2 .. 2", blanks included, gives one. A single
  // number becomes a list of one. In the last row [levels] itself stays empty, which leaves J at
  // its default of 0.
  const struct {
    const char *levels;
    std::vector<double> J;
    std::optional<std::vector<int>> v;
  } cases[] = {
      {"J = \"0..3\"\nv = \"all\"", {0, 1, 2, 3}, std::nullopt},
      {"J = 7\nv = 2", {7}, std::vector<int>{2}},
      {"J = \" 2 .. 2\"\nv = \"3..5\"", {2}, std::vector<int>{3, 4, 5}},
      {"J = \"0.5..3.5\"", {0.5, 1.5, 2.5, 3.5}, std::nullopt}, // half-integer J
      {"[grid]", {0}, std::nullopt},                            // an empty [grid] is no grid
  };
  for (const auto &c : cases) {
    const Input input = ParseInput(kMolecule + kMorse + "[levels]\n" + c.levels + "\n", "co.toml");
    // The row's text is added to each check, since a failure in a loop would otherwise not tell
    // which row it came from.
    EXPECT_EQ(c.J, input.request.J) << c.levels;
    EXPECT_EQ(c.v, input.request.v) << c.levels;
    EXPECT_FALSE(input.request.grid.has_value()) << c.levels;
  }
}

TEST(ReadInput, ReadsASeries) {
  // The coefficients must come back by position, the leading zero included: dropping it would
  // shift each later one to a lower order.
  const Input input = ParseInput(kMolecule + "[potential]\nform = \"series\"\nre_bohr = 2.13\n"
                                             "coefficients = [0, 0.5, -0.25, 1e-3]\n",
                                 "s.toml");
  const auto &series = std::get<levels::Series>(input.potential);
  EXPECT_EQ(2.13, series.re_bohr);
  EXPECT_EQ((std::vector<double>{0, 0.5, -0.25, 1e-3}), series.coefficients);
}

TEST(ReadInput, FindsThePointsFileBesideTheInput) {
  TempDir dir;
  // Commas with and without blanks around them are accepted, and the remark in the first line
  // yields no point, so four points are expected.
  WriteFile(dir / "curve.csv", "# r, V\n1, 10\n1.5,2\n2 ,0\n3, 5\n");
  // The file is named without a folder, and the test does not change its working directory. It is
  // found only if the name is resolved against the folder of in.toml.
  const std::string toml = kMolecule + "[potential]\nform = \"points\"\nfile = \"curve.csv\"\n"
                                       "r_unit = \"bohr\"\nenergy_unit = \"eV\"\nasymptote = 6\n";
  WriteFile(dir / "in.toml", toml);
  const Input input = ReadInput(dir / "in.toml");
  const auto &points = std::get<levels::Points>(input.potential);
  // The numbers stay as written. The units travel beside them as r_unit and energy_unit, so
  // whoever uses the points has to convert them.
  EXPECT_EQ((std::vector<double>{1, 1.5, 2, 3}), points.r);
  EXPECT_EQ((std::vector<double>{10, 2, 0, 5}), points.V);
  EXPECT_EQ(levels::LengthUnit::Bohr, points.r_unit);
  EXPECT_EQ(levels::EnergyUnit::ElectronVolt, points.energy_unit);
  // Comparing a value with an empty optional gives false, so this also checks that the asymptote
  // is present.
  EXPECT_EQ(6, points.asymptote);

  // Without the asymptote, in the other units.
  WriteFile(dir / "in.toml", kMolecule + "[potential]\nform = \"points\"\nfile = \"curve.csv\"\n"
                                         "r_unit = \"angstrom\"\nenergy_unit = \"hartree\"\n");
  const Input second = ReadInput(dir / "in.toml");
  const auto &other = std::get<levels::Points>(second.potential);
  EXPECT_EQ(levels::LengthUnit::Angstrom, other.r_unit);
  EXPECT_EQ(levels::EnergyUnit::Hartree, other.energy_unit);
  EXPECT_FALSE(other.asymptote.has_value());
}

TEST(ReadInput, RefusesWrongInputsNamingFileLineAndKey) {
  const std::string points = kMolecule + "[potential]\nform = \"points\"\nr_unit = \"bohr\"\n"
                                         "energy_unit = \"cm-1\"\n";
  // Only the start of each message is listed. The J ranges test separate limits:
  // "2147483646..2147483647" holds just two values but passes 999999999, while "0..100000000"
  // stays below that and holds too many. Likewise 3000000000 intervals do not fit a 32-bit int and
  // must be refused rather than wrapped, and 1e4 is refused because TOML reads it as a
  // floating-point number.
  const struct {
    std::string text;
    const char *message;
  } cases[] = {
      // Syntax, unknown keys and missing tables.
      {"[molecule\n", "in.toml:1:10: "},
      {kMolecule + kMorse + "[level]\nJ = 0\n", "in.toml:8:2: level: unknown key (known: "},
      {kMolecule + kMorse + "[levels]\nj = 0\n", "in.toml:9:1: levels.j: unknown key"},
      {kMolecule + kMorse + "gamma = 1\n",
       "in.toml:8:1: potential.gamma: unknown key of form \"morse\""},
      {kMolecule + kMorse + "re_bohr = 1\n", "in.toml:8:1: potential.re_bohr: unknown key"},
      {kMorse, "in.toml: missing table [molecule]"},
      {kMolecule, "in.toml: missing table [potential]"},
      {"molecule = 3\n" + kMorse, "in.toml:1:12: molecule: must be a table, not an integer"},
      // The molecule.
      {"[molecule]\nname = \"CO\"\n" + kMorse,
       "in.toml:1:1: molecule: give exactly one of reduced_mass = MU, masses = [M1, M2] (u) and "
       "atoms"},
      {"[molecule]\nreduced_mass = 1\nmasses = [1, 2]\n" + kMorse,
       "in.toml:2:16: molecule.reduced_mass: give exactly one of"},
      {"[molecule]\natoms = [\"12C\"]\n" + kMorse,
       "in.toml:2:9: molecule.atoms: must name two atoms, not 1"},
      {"[molecule]\natoms = [\"12C\", \"X\"]\n" + kMorse,
       "in.toml:2:17: molecule.atoms[1]: atom \"X\": no element has the symbol \"X\""},
      {"[molecule]\natoms = [\"12C\", 16]\n" + kMorse,
       "in.toml:2:17: molecule.atoms[1]: must be a string"},
      {"[molecule]\nreduced_mass = 1\ncharge = 1\n" + kMorse,
       "in.toml:3:10: molecule.charge: goes with atoms"},
      {"[molecule]\natoms = [\"H\", \"H\"]\ncharge = 11\n" + kMorse,
       "in.toml:3:10: molecule.charge: must lie between 10 and -10, not 11"},
      {"[molecule]\natoms = [\"H\", \"H\"]\ncharge = 0.5\n" + kMorse,
       "in.toml:3:10: molecule.charge: must be"},
      {"[molecule]\nreduced_mass = \"6.8\"\n" + kMorse,
       "in.toml:2:16: molecule.reduced_mass: must be a number, not a string"},
      {"[molecule]\nreduced_mass = -1\n" + kMorse,
       "in.toml:2:16: molecule.reduced_mass: must be above 0, not -1"},
      {"[molecule]\nreduced_mass = nan\n" + kMorse,
       "in.toml:2:16: molecule.reduced_mass: must be a finite number"},
      {"[molecule]\nmasses = [1, 2, 3]\n" + kMorse,
       "in.toml:2:10: molecule.masses: must hold two masses, not 3"},
      {"[molecule]\nmasses = [1, true]\n" + kMorse,
       "in.toml:2:14: molecule.masses[1]: must be a number, not a boolean"},
      {"[molecule]\nname = 1\nreduced_mass = 1\n" + kMorse,
       "in.toml:2:8: molecule.name: must be a string, not an integer"},
      // The potential.
      {kMolecule + "[potential]\nDe = 1\n", "in.toml:3:1: potential.form: missing key"},
      {kMolecule + "[potential]\nform = \"lippincott\"\n",
       "in.toml:4:8: potential.form: must be \"morse\" or \"series\" or \"points\" or \"mlr\" or "
       "\"emo\" or \"lennard_jones\" or \"dunham\""},
      {kMolecule + "[potential]\nform = \"morse\"\nDe = 1\nre = 1\n",
       "in.toml:3:1: potential.beta: missing key: give the range parameter (1/angstrom)"},
      {kMolecule + "[potential]\nform = \"morse\"\nDe = 0\nre = 1\nbeta = 1\n",
       "in.toml:5:6: potential.De: must be above 0, not 0"},
      {kMolecule + "[potential]\nform = \"series\"\nre_bohr = 2\ncoefficients = []\n",
       "in.toml:6:16: potential.coefficients: must not be empty"},
      {kMolecule + "[potential]\nform = \"series\"\nre_bohr = 2\ncoefficients = [1, \"2\"]\n",
       "in.toml:6:20: potential.coefficients[1]: must be a number, not a string"},
      {kMolecule + "[potential]\nform = \"series\"\nre_bohr = 2\n",
       "in.toml:3:1: potential.coefficients: missing key"},
      {points, "in.toml:3:1: potential.file: missing key"},
      {points + "file = 3\n", "in.toml:7:8: potential.file: must be a string, not an integer"},
      {points + "file = \"absent.csv\"\n",
       "in.toml:7:8: potential.file: cannot read absent.csv: No such file or directory"},
      // The grid.
      {kMolecule + kMorse + "[grid]\nr_min = 0.5\nr_max = 3\n",
       "in.toml:8:1: grid.intervals: missing key: give r_min, r_max and intervals together"},
      {kMolecule + kMorse + "[grid]\nr_min = 0.5\nr_max = 0.5\nintervals = 10\n",
       "in.toml:10:9: grid.r_max: must be above r_min = 0.5, not 0.5"},
      {kMolecule + kMorse + "[grid]\nr_min = 0.5\nr_max = 3\nintervals = 1e4\n",
       "in.toml:11:13: grid.intervals: must be an integer, not a floating-point number"},
      {kMolecule + kMorse + "[grid]\nr_min = 0.5\nr_max = 3\nintervals = 3000000000\n",
       "in.toml:11:13: grid.intervals: must be an integer from 8 to 2147483647, not 3000000000"},
      {kMolecule + kMorse + "[grid]\nr_min = 0.5\nr_max = 3\nintervals = 7\n",
       "in.toml:11:13: grid.intervals: must be an integer from 8 to 2147483647, not 7"},
      // The levels.
      {kMolecule + kMorse + "[levels]\nJ = \"0-40\"\n",
       "in.toml:9:5: levels.J: \"0-40\" is no range: write \"FIRST..LAST\""},
      {kMolecule + kMorse + "[levels]\nJ = \"1.5..3\"\n",
       "in.toml:9:5: levels.J: \"1.5..3\" is no"},
      {kMolecule + kMorse + "[levels]\nJ = \"5..1\"\n",
       "in.toml:9:5: levels.J: the range \"5..1\" is empty"},
      {kMolecule + kMorse + "[levels]\nJ = \"0..999999\"\n",
       "in.toml:9:5: levels.J: the range \"0..999999\" holds more than 100000 values"},
      {kMolecule + kMorse + "[levels]\nJ = \"2147483646..2147483647\"\n",
       "in.toml:9:5: levels.J: the range \"2147483646..2147483647\" reaches beyond 999999999"},
      {kMolecule + kMorse + "[levels]\nJ = \"0..100000000\"\n",
       "in.toml:9:5: levels.J: the range \"0..100000000\" holds more than 100000 values"},
      {kMolecule + kMorse + "[levels]\nv = \"0.5..2.5\"\n",
       "in.toml:9:5: levels.v: \"0.5..2.5\" is no range: write \"FIRST..LAST\" with two whole "
       "numbers"},
      {kMolecule + kMorse + "[levels]\nJ = [0, -1]\n",
       "in.toml:9:9: levels.J[1]: must be 0 or above, not -1"},
      {kMolecule + kMorse + "[levels]\nJ = [1, 2, 1]\n", "in.toml:9:5: levels.J: asks for 1 twice"},
      {kMolecule + kMorse + "[levels]\nJ = true\n",
       "in.toml:9:5: levels.J: must be a list of numbers or a range \"FIRST..LAST\", not a "
       "boolean"},
      {kMolecule + kMorse + "[levels]\nv = \"every\"\n", "in.toml:9:5: levels.v: \"every\" is no"},
      {kMolecule + kMorse + "[levels]\nv = [0, 1.5]\n",
       "in.toml:9:9: levels.v[1]: must be an integer, not a floating-point number"},
      {kMolecule + kMorse + "[levels]\nv = [-1]\n",
       "in.toml:9:6: levels.v[0]: must be an integer from 0 to"},
      {kMolecule + kMorse + "[levels]\nv = [3, 3]\n", "in.toml:9:5: levels.v: asks for 3 twice"},
      {kMolecule + kMorse + "[levels]\ntolerance = 0\n",
       "in.toml:9:13: levels.tolerance: must be above 0, not 0"},
      {kMolecule + kMorse + "[levels]\nquasibound = \"yes\"\n",
       "in.toml:9:14: levels.quasibound: must be true or false, not a string"},
  };
  for (const auto &c : cases) {
    const std::string message = InputRefusal(c.text);
    // Position 0 means that the message begins with the wanted text; found further along, it would
    // not count. EXPECT lets the remaining rows run after a failure.
    EXPECT_EQ(0u, message.find(c.message))
        << "got:  " << message << "\nwant: " << c.message << "\nfrom:\n"
        << c.text;
    // A refusal must fit on one line, even when the input it quotes has many.
    EXPECT_EQ(std::string::npos, message.find('\n')) << message;
  }
}

TEST(ReadInput, NamesTheInputFileAndThePointsLineWhenAPointIsWrong) {
  TempDir dir;
  WriteFile(dir / "curve.txt", "1 10\n2 5\n# fine so far\n3 x\n4 4\n");
  WriteFile(dir / "in.toml", kMolecule + "[potential]\nform = \"points\"\nfile = \"curve.txt\"\n"
                                         "r_unit = \"bohr\"\nenergy_unit = \"cm-1\"\n");
  try {
    ReadInput(dir / "in.toml");
    // Reached only if nothing was thrown; without it, a curve accepted by mistake would let the
    // test pass.
    FAIL() << "read a curve with a wrong point";
  } catch (const InputError &error) {
    EXPECT_EQ(dir / "in.toml:5:8: potential.file: " + dir / "curve.txt:4: 'x' is not a number "
                                                            "(remarks begin with '#')",
              error.what());
  }
  // The second path is the folder itself. On Linux a folder can be opened for reading and fails
  // only once it is read, so checking the opening alone would not catch it.
  for (const std::string &path : {dir / "absent.toml", dir.path()}) {
    try {
      ReadInput(path);
      FAIL() << "read " << path;
    } catch (const InputError &error) {
      // Nothing has been parsed yet, so the message names the path without line or key. The reason
      // after the colon is left unchecked, as it need not be the same for both paths.
      EXPECT_EQ(0u, std::string(error.what()).find("cannot read " + path + ": ")) << error.what();
    }
  }
}

} // namespace
} // namespace rovib::levels_cli
