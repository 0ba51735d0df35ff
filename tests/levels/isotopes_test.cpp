// The table of atomic masses: the names of atoms, the reduced masses it gives, and the reduced
// masses written in the examples and the documentation, which must come from it.
#include "levels/isotopes.h"
#include "levels/levels.h"

#include <cmath>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

namespace rovib::levels::testing {
namespace {

TEST(Isotopes, NamesGiveTheirNuclides) {
  struct Case {
    const char *name;
    int Z, A;
    double mass; // u, as NIST's table gives it
  } const cases[] = {
      {"H", 1, 1, 1.00782503223},
      {"1H", 1, 1, 1.00782503223},
      {"D", 1, 2, 2.01410177812},
      {"2H", 1, 2, 2.01410177812},
      {"T", 1, 3, 3.0160492779},
      {"12C", 6, 12, 12.0},
      {"C", 6, 12, 12.0},
      {"13C", 6, 13, 13.00335483507},
      {"16O", 8, 16, 15.99491461957},
      {"18O", 8, 18, 17.99915961286},
      {"35Cl", 17, 35, 34.968852682},
      {"Cl", 17, 35, 34.968852682},
      {"37Cl", 17, 37, 36.965902602},
      {"127I", 53, 127, 126.904473},
      {"14C", 6, 14, 14.0032419884},
  };
  for (const Case &c : cases) {
    const Isotope &isotope = FindIsotope(c.name);
    EXPECT_EQ(c.Z, isotope.Z) << c.name;
    EXPECT_EQ(c.A, isotope.A) << c.name;
    EXPECT_EQ(c.mass, isotope.mass) << c.name;
  }
}

TEST(Isotopes, EveryElementWithAStableNuclideHasItsMostAbundantOneByItsSymbol) {
  int elements = 0;
  for (const Isotope &isotope : IsotopeTable()) {
    EXPECT_GT(isotope.mass, isotope.A - 0.5) << IsotopeName(isotope);
    EXPECT_LT(isotope.mass, isotope.A + 0.5) << IsotopeName(isotope);
    EXPECT_EQ(&isotope, &FindIsotope(IsotopeName(isotope)));
    if (isotope.abundance > 0 && &FindIsotope(isotope.symbol) == &isotope)
      ++elements;
  }
  EXPECT_GE(elements, 83); // H to Bi but Tc and Pm, and Th and U
}

TEST(Isotopes, BadNamesAreRefusedWithTheReason) {
  struct Case {
    const char *name;
    const char *part;
  } const cases[] = {
      {"", "write the mass number"},
      {"12", "write the mass number"},
      {"12c", "write the mass number"},
      {"CO", "write the mass number"},
      {"Xx", "no element has the symbol"},
      {"14O", "has no such nuclide (it has 16O, 17O, 18O)"},
      {"012C", "mass number must be a whole"},
      {"1234C", "mass number must be a whole"},
      {"Tc", "has no stable nuclide"},
      {"12C ", "write the mass number"},
  };
  for (const Case &c : cases) {
    try {
      FindIsotope(c.name);
      ADD_FAILURE() << '"' << c.name << "\" accepted";
    } catch (const LevelError &error) {
      EXPECT_NE(std::string::npos, std::string(error.what()).find(c.part))
          << '"' << c.name << "\": " << error.what();
    }
  }
}

// Watson's charge-modified reduced mass: an electron fewer leaves m1 m2 / (m1 + m2 - m_e).
TEST(Isotopes, ReducedMassesOfNeutralMoleculesAndOfIons) {
  const Isotope &H = FindIsotope("H"), &C = FindIsotope("12C"), &O = FindIsotope("16O");
  EXPECT_NEAR(0.503912516115, ReducedMassOf(H, H), 1e-12);
  EXPECT_NEAR(6.856208638003, ReducedMassOf(C, O), 1e-12);
  const double ion = 12.0 * 15.99491461957 / (27.99491461957 - 5.48579909065e-4);
  EXPECT_NEAR(ion, ReducedMassOf(C, O, 1), 1e-12);
  EXPECT_GT(ReducedMassOf(C, O, 1), ReducedMassOf(C, O));
  EXPECT_LT(ReducedMassOf(C, O, -1), ReducedMassOf(C, O));
  // A charge no ion carries is refused, not turned into a negative reduced mass (H2 at +3675).
  EXPECT_GT(ReducedMassOf(H, H, 10), 0.5);
  for (int charge : {11, -11, 3675, 4000})
    EXPECT_THROW(ReducedMassOf(H, H, charge), LevelError) << charge;
}

std::string SourceFile(const std::string &relative) {
  std::ifstream file(std::string(ROVIB_SOURCE_DIR) + "/" + relative);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// Each reduced mass written in the examples and the documentation, as written, agrees with the
// table to its last digit (within half a unit of it). rovib's own examples were made with the
// table's 2003 predecessor, which moves a reduced mass by at most 2e-10 of itself, and are held
// to that.
TEST(Isotopes, TheReducedMassesOfTheExamplesAndTheDocumentationComeFromTheTable) {
  struct Case {
    const char *file;
    const char *text; // the mass as the file writes it
    const char *first;
    const char *second;
    double relative; // 0: to the last digit written
  } const cases[] = {
      {"README.md", "0.503912516", "H", "H", 0},
      {"README.md", "0.979592539", "H", "35Cl", 0},
      {"README.md", "6.856208638", "12C", "16O", 0},
      {"README.md", "7.001537002", "14N", "14N", 0},
      {"README.md", "63.4522365", "127I", "127I", 0},
      {"examples/levels/co.toml", "6.856208638", "12C", "16O", 0},
      {"examples/levels/co_a.toml", "6.856208638", "12C", "16O", 0},
      {"examples/levels/co_points.toml", "6.856208638", "12C", "16O", 0},
      {"examples/levels/h2.toml", "0.503912516", "H", "H", 0},
      {"examples/levels/hcl_series.toml", "0.979593", "H", "35Cl", 0},
      {"examples/levels/hcl_dunham.toml", "0.979593", "H", "35Cl", 0},
      {"examples/levels/co_constants.toml", "6.856208638", "12C", "16O", 0},
      {"examples/levels/co_lines.toml", "6.856208638", "12C", "16O", 0},
      {"examples/levels/li2_mlr.toml", "3.5080017183", "7Li", "7Li", 0},
      {"examples/levels/li2_emo.toml", "3.5080017183", "7Li", "7Li", 0},
      {"examples/levels/ar2_lj.toml", "19.981191562", "40Ar", "40Ar", 0},
      {"examples/python/scan_with_dask.py", "6.856208638", "12C", "16O", 0},
      {"docs/python.md", "6.856208638", "12C", "16O", 0},
      {"docs/python.md", "7.172412501", "13C", "16O", 0},
      {"docs/python.md", "7.199865534", "12C", "18O", 0},
      {"examples/h2_v0_j0.in", "0.503912516035", "H", "H", 2e-10},
      {"examples/h35cl_v0_j0.in", "0.9795925392479589", "H", "35Cl", 2e-10},
      {"examples/co_v0_j0.in", "6.856208638000723", "12C", "16O", 2e-10},
      {"examples/n2_v0_j0.in", "7.0015370024", "14N", "14N", 2e-10},
      {"examples/i2_v0_j0.in", "63.4522365", "127I", "127I", 2e-10},
  };
  for (const Case &c : cases) {
    const std::string text = SourceFile(c.file);
    EXPECT_NE(std::string::npos, text.find(c.text)) << c.file << " does not write " << c.text;
    const std::string written = c.text;
    const std::size_t point = written.find('.');
    const double last_digit = std::pow(10.0, -static_cast<double>(written.size() - point - 1));
    const double value = std::stod(written);
    const double mass = ReducedMassOf(FindIsotope(c.first), FindIsotope(c.second));
    const double allowed = c.relative > 0 ? c.relative * mass : 0.5 * last_digit * (1 + 1e-9);
    EXPECT_NEAR(mass, value, allowed) << c.file << ": " << c.first << c.second;
  }
}

} // namespace
} // namespace rovib::levels::testing
