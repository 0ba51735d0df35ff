/*
 * Turns the TOML text of an input into an Input, checking keys, types and ranges on the way.
 * ParseInput drives the work section by section, and the helpers each read one section or value.
 * The order matters: the reduced mass must be known before an RKR potential can be tried out, and
 * the J values before the spectroscopy is read, which in turn gives Omega. Problems are reported
 * through reader.Fail with the place and the key concerned, and the code after such a call counts
 * on it not returning.
 */
#include "levels_cli/input.h"

#include "levels/isotopes.h"
#include "levels/potential_forms.h"
#include "levels/ranges.h"
#include "levels_cli/input_error.h"
#include "levels_cli/input_file.h"
#include "levels_cli/potential_input.h"
#include "levels_cli/toml_reader.h"

#include <algorithm>
#include <fmt/format.h>
#include <optional>
#include <toml++/toml.h>
#include <unordered_set>

namespace rovib::levels_cli {
namespace {

// The largest charge a molecular ion may carry, in units of e.
constexpr int kMostCharge = 10;

// The reduced mass (u) of [molecule], from exactly one of reduced_mass, masses and atoms; `source`
// says how the atoms gave it, for the notes.
double ReducedMass(const TomlReader &reader, const toml::table &molecule, std::string &source,
                   std::vector<Isotopologue> &isotopologues) {
  // Takes the value from whichever key is present. `source` is filled only for atoms, and
  // `isotopologues` only when atoms is a list of pairs; otherwise both stay as the caller passed
  // them.
  const toml::node *reduced = molecule.get("reduced_mass");
  const toml::node *masses = molecule.get("masses");
  const toml::node *atoms = molecule.get("atoms");
  const int given = (reduced != nullptr) + (masses != nullptr) + (atoms != nullptr);
  // The first key present, in this fixed order, marks the place of the error when several are
  // given: with reduced_mass and atoms both set, the message points at reduced_mass. With none it
  // is null, so the message falls back on the molecule table.
  const toml::node *first = reduced != nullptr ? reduced : masses != nullptr ? masses : atoms;
  if (given != 1)
    reader.Fail(given > 1 ? first->source() : molecule.source(),
                given == 0         ? "molecule"
                : first == reduced ? "molecule.reduced_mass"
                : first == masses  ? "molecule.masses"
                                   : "molecule.atoms",
                "give exactly one of reduced_mass = MU, masses = [M1, M2] (u) and atoms = "
                "[\"12C\", \"16O\"]");
  const toml::node *charge = molecule.get("charge");
  // The charge enters only the computation from atoms; a reduced mass or masses are used exactly
  // as written, so a charge beside them would have no effect.
  if (charge != nullptr && atoms == nullptr)
    reader.Fail(charge->source(), "molecule.charge",
                "goes with atoms = [...]; with a reduced mass or masses, give them as meant");
  if (reduced != nullptr)
    return reader.Positive(*reduced, "molecule.reduced_mass");
  if (masses != nullptr) {
    const toml::array &pair = reader.Array(*masses, "molecule.masses");
    if (pair.size() != 2)
      reader.Fail(masses->source(), "molecule.masses",
                  fmt::format("must hold two masses, not {}", pair.size()));
    const double m1 = reader.Positive(pair[0], "molecule.masses[0]");
    const double m2 = reader.Positive(pair[1], "molecule.masses[1]");
    // Masses of 12 and 16 give 192 / 28 = 6.857 u.
    return m1 * m2 / (m1 + m2);
  }
  const toml::array &pair = reader.Array(*atoms, "molecule.atoms");
  int charge_number = 0;
  if (charge != nullptr) {
    // The reader is given the lower bound; the upper one is tested here.
    charge_number = reader.Integer(*charge, "molecule.charge", -kMostCharge);
    if (charge_number > kMostCharge)
      reader.Fail(
          charge->source(), "molecule.charge",
          fmt::format("must lie between {0} and -{0}, not {1}", kMostCharge, charge_number));
  }
  // Must come before the test for two entries, since a list of isotopologues may have another
  // length. The first one supplies the reduced mass and its source, so ReadIsotopologues has to
  // return at least one.
  if (IsIsotopologueList(pair)) {
    isotopologues = ReadIsotopologues(pair, charge_number, reader.path());
    source = isotopologues.front().mass_source;
    return isotopologues.front().reduced_mass;
  }
  if (pair.size() != 2)
    reader.Fail(atoms->source(), "molecule.atoms",
                fmt::format("must name two atoms, not {}", pair.size()));
  // The pointers are used after the loop, so FindIsotope must return a reference to an entry that
  // outlives the call.
  const levels::Isotope *isotopes[2] = {};
  for (std::size_t k = 0; k < 2; ++k) {
    const std::string key = fmt::format("molecule.atoms[{}]", k);
    const std::string name = reader.String(pair[k], key);
    // A LevelError knows nothing of the input file; catching it here adds the position and key of
    // the atom that was not accepted.
    try {
      isotopes[k] = &levels::FindIsotope(name);
    } catch (const levels::LevelError &error) {
      reader.Fail(pair[k].source(), key, error.what());
    }
  }
  source = MassSource(*isotopes[0], *isotopes[1], charge_number);
  return levels::ReducedMassOf(*isotopes[0], *isotopes[1], charge_number);
}

// An empty section counts as no grid and gives nullopt, leaving the request without one; otherwise
// the three keys are needed together.
std::optional<levels::GridSpec> ReadGrid(const TomlReader &reader, const toml::table &grid) {
  reader.CheckKeys(grid, "grid", {"r_min", "r_max", "intervals"});
  if (grid.empty())
    return std::nullopt;
  // Has to run before the reads below, which dereference grid.get(...) without a test of their
  // own.
  for (const char *key : {"r_min", "r_max", "intervals"})
    reader.Required(grid, "grid", key, "r_min, r_max and intervals together, or none of them");
  levels::GridSpec result;
  result.r_min = reader.Positive(*grid.get("r_min"), "grid.r_min");
  result.r_max = reader.Number(*grid.get("r_max"), "grid.r_max");
  // r_min is already positive, so this also makes r_max positive; the negated form turns away NaN.
  if (!(result.r_max > result.r_min))
    reader.Fail(grid.get("r_max")->source(), "grid.r_max",
                fmt::format("must be above r_min = {}, not {}", result.r_min, result.r_max));
  result.intervals =
      reader.Integer(*grid.get("intervals"), "grid.intervals", levels::kFewestIntervals);
  return result;
}

// Fails at the first value, in the order given, that an earlier one equals.
template <typename Value>
void CheckDistinct(const TomlReader &reader, const toml::node &node, std::string_view key,
                   const std::vector<Value> &values) {
  // insert reports false for a value already in the set, so [0, 2, 1, 2] fails at its fourth
  // entry, before anything is sorted.
  std::unordered_set<Value> seen;
  seen.reserve(values.size());
  for (const Value &value : values)
    if (!seen.insert(value).second)
      reader.Fail(node.source(), key, fmt::format("asks for {} twice", value));
}

// Accepts a range string, a list or a single number, and keeps the order given. Values are doubles
// because J may be half-integral; a negative one in a list or alone is refused by read_one.
std::vector<double> ReadJ(const TomlReader &reader, const toml::node &node) {
  std::vector<double> J;
  auto read_one = [&](const toml::node &item, std::string_view key) {
    const double value = reader.Number(item, key);
    if (value < 0)
      reader.Fail(item.source(), key, fmt::format("must be 0 or above, not {}", value));
    J.push_back(value);
  };
  if (node.is_string()) {
    J = reader.Range(node, "levels.J", levels::RotationalRange);
  } else if (node.is_array()) {
    const toml::array &list = reader.Array(node, "levels.J");
    for (std::size_t k = 0; k < list.size(); ++k)
      read_one(list[k], fmt::format("levels.J[{}]", k));
  } else if (node.is_number()) {
    read_one(node, "levels.J");
  } else {
    reader.Fail(node.source(), "levels.J",
                fmt::format("must be a list of numbers or a range \"FIRST..LAST\", not {}",
                            TypeName(node)));
  }
  // Runs once after the three forms have been read, so ranges and lists are held to the same rule.
  CheckDistinct(reader, node, "levels.J", J);
  return J;
}

// Returns nullopt for "all", meaning no restriction, which differs from an empty vector, the
// result of an empty list.
std::optional<std::vector<int>> ReadV(const TomlReader &reader, const toml::node &node) {
  std::vector<int> v;
  if (node.is_string()) {
    // Tested before the range is parsed, since "all" has no FIRST..LAST form.
    if (node.as_string()->get() == "all")
      return std::nullopt;
    v = reader.Range(node, "levels.v", levels::VibrationalRange);
  } else if (node.is_array()) {
    const toml::array &list = reader.Array(node, "levels.v");
    for (std::size_t k = 0; k < list.size(); ++k)
      v.push_back(reader.Integer(list[k], fmt::format("levels.v[{}]", k), 0));
  } else if (node.is_integer()) {
    v.push_back(reader.Integer(node, "levels.v", 0));
  } else {
    reader.Fail(node.source(), "levels.v",
                fmt::format("must be \"all\", a list of integers or a range \"FIRST..LAST\", "
                            "not {}",
                            TypeName(node)));
  }
  CheckDistinct(reader, node, "levels.v", v);
  // Unlike J, the v values are put in ascending order: [3, 0, 1] becomes 0, 1, 3.
  std::sort(v.begin(), v.end());
  return v;
}

// Overwrites only the fields whose keys are present, so the others keep the values `request` came
// with. energy_origin is an accepted key but is not read here.
void ReadLevels(const TomlReader &reader, const toml::table &table, levels::LevelRequest &request) {
  reader.CheckKeys(table, "levels", {"J", "v", "tolerance", "energy_origin", "quasibound"});
  if (const toml::node *J = table.get("J"))
    request.J = ReadJ(reader, *J);
  if (const toml::node *v = table.get("v"))
    request.v = ReadV(reader, *v);
  if (const toml::node *tolerance = table.get("tolerance"))
    request.tolerance = reader.Positive(*tolerance, "levels.tolerance");
  if (const toml::node *quasibound = table.get("quasibound")) {
    // as_boolean() gives a null pointer for a node of another type, so the type is checked before
    // it is dereferenced.
    if (!quasibound->is_boolean())
      reader.Fail(quasibound->source(), "levels.quasibound",
                  fmt::format("must be true or false, not {}", TypeName(*quasibound)));
    request.quasibound = quasibound->as_boolean()->get();
  }
}

} // namespace

// Needs [molecule] and [potential]; grid and levels may be absent, and the request then keeps its
// defaults for them.
Input ParseInput(std::string_view text, const std::string &path) {
  const TomlReader reader(path);
  const toml::table top = ParseToml(text, path);
  // A new top-level section has to be added to this list as well as being read below.
  reader.CheckKeys(top, "",
                   {"molecule", "potential", "grid", "levels", "dipole", "transitions", "state"});

  Input input;
  const toml::table &molecule = reader.RequiredSection(top, "molecule");
  reader.CheckKeys(
      molecule, "molecule",
      {"name", "reduced_mass", "masses", "atoms", "charge", "nuclear_spin_weights", "abundance"});
  if (const toml::node *name = molecule.get("name"))
    input.name = reader.String(*name, "molecule.name");
  input.reduced_mass = ReducedMass(reader, molecule, input.mass_source, input.isotopologues);
  const toml::table &potential = reader.RequiredSection(top, "potential");
  input.potential = ReadPotential(potential, path);
  // An RKR curve is built from its constants with the reduced mass: its failures name the table.
  if (std::holds_alternative<levels::Rkr>(input.potential)) {
    try {
      // The curve is built and dropped at once: only its exception matters, so that unusable
      // constants are reported at the [potential] table while its position is still at hand.
      levels::Curve(input.potential, input.reduced_mass); // a list's first isotopologue's
    } catch (const levels::LevelError &error) {
      reader.Fail(potential.source(), "potential", error.what());
    }
  }
  if (const toml::table *grid = reader.Section(top, "grid"))
    input.request.grid = ReadGrid(reader, *grid);
  if (const toml::table *table = reader.Section(top, "levels"))
    ReadLevels(reader, *table, input.request);
  // Comes after [levels], because it is handed the J values read there.
  input.spectroscopy = ReadSpectroscopy(top, path, input.request.J);
  // Omega is taken from the state's Lambda, so the levels are computed for the same state that the
  // spectroscopy describes.
  input.request.Omega = input.spectroscopy.state.Lambda;
  return input;
}

// Only the reading of the file is inside the try: its runtime_error becomes an InputError with the
// same message, while errors from ParseInput pass through unchanged.
Input ReadInput(const std::string &path) {
  std::string text;
  try {
    text = ReadTextFile(path);
  } catch (const std::runtime_error &error) {
    throw InputError(error.what());
  }
  return ParseInput(text, path);
}

} // namespace rovib::levels_cli
