#include "levels_cli/input.h"

#include "levels/isotopes.h"
#include "levels/potential_forms.h"
#include "levels/ranges.h"
#include "levels_cli/input_error.h"
#include "levels_cli/input_file.h"
#include "levels_cli/input_nesting.h"
#include "levels_cli/potential_input.h"
#include "levels_cli/toml_number.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fmt/format.h>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <optional>
#include <sstream>
#include <toml++/toml.h>
#include <unordered_set>

namespace rovib::levels_cli {
namespace {

// The largest charge a molecular ion may carry, in units of e.
constexpr int kMostCharge = 10;

const char *TypeName(toml::node_type type) {
  switch (type) {
  case toml::node_type::none:
    return "nothing";
  case toml::node_type::table:
    return "a table";
  case toml::node_type::array:
    return "an array";
  case toml::node_type::string:
    return "a string";
  case toml::node_type::integer:
    return "an integer";
  case toml::node_type::floating_point:
    return "a floating-point number";
  case toml::node_type::boolean:
    return "a boolean";
  case toml::node_type::date:
    return "a date";
  case toml::node_type::time:
    return "a time";
  case toml::node_type::date_time:
    return "a date-time";
  }
  return "an unknown value";
}

std::string Dotted(std::string_view section, std::string_view key) {
  return section.empty() ? std::string(key) : fmt::format("{}.{}", section, key);
}

// Reads the values of one input file, failing with a message that names the file, the line and
// the key.
class TomlReader {
public:
  explicit TomlReader(std::string path) : path_(std::move(path)) {}

  const std::string &path() const { return path_; }

  [[noreturn]] void Fail(const toml::source_region &where, std::string_view key,
                         std::string_view text) const {
    throw InputError(
        fmt::format("{}:{}:{}: {}: {}", path_, where.begin.line, where.begin.column, key, text));
  }

  // Every key of `table` is one of `allowed`.
  void CheckKeys(const toml::table &table, std::string_view section,
                 std::initializer_list<std::string_view> allowed,
                 std::string_view context = "") const {
    for (auto &&[key, node] : table) {
      if (std::find(allowed.begin(), allowed.end(), key.str()) != allowed.end())
        continue;
      std::string known;
      for (std::string_view name : allowed)
        known += fmt::format("{}{}", known.empty() ? "" : ", ", name);
      Fail(key.source(), Dotted(section, key.str()),
           fmt::format("unknown key{} (known: {})", context, known));
    }
  }

  // The table `name` at the top, or nullptr when absent.
  const toml::table *Section(const toml::table &top, std::string_view name) const {
    const toml::node *node = top.get(name);
    if (node == nullptr)
      return nullptr;
    if (!node->is_table())
      Fail(node->source(), name, fmt::format("must be a table, not {}", TypeName(node->type())));
    return node->as_table();
  }

  const toml::table &RequiredSection(const toml::table &top, std::string_view name) const {
    const toml::table *table = Section(top, name);
    if (table == nullptr)
      throw InputError(fmt::format("{}: missing table [{}]", path_, name));
    return *table;
  }

  const toml::node &Required(const toml::table &table, std::string_view section,
                             std::string_view key, std::string_view what) const {
    const toml::node *node = table.get(key);
    if (node == nullptr)
      Fail(table.source(), Dotted(section, key), fmt::format("missing key: give {}", what));
    return *node;
  }

  double Number(const toml::node &node, std::string_view key) const {
    if (!node.is_number())
      Fail(node.source(), key, fmt::format("must be a number, not {}", TypeName(node.type())));
    const std::optional<double> exact = ExactNumber(node);
    if (!exact)
      Fail(node.source(), key, InexactIntegerReason(node));
    const double value = *exact;
    if (!std::isfinite(value))
      Fail(node.source(), key, "must be a finite number");
    return value;
  }

  double Positive(const toml::node &node, std::string_view key) const {
    const double value = Number(node, key);
    if (!(value > 0))
      Fail(node.source(), key, fmt::format("must be above 0, not {}", value));
    return value;
  }

  int Integer(const toml::node &node, std::string_view key, int least) const {
    if (!node.is_integer())
      Fail(node.source(), key, fmt::format("must be an integer, not {}", TypeName(node.type())));
    const std::int64_t value = node.as_integer()->get();
    if (value < least || value > std::numeric_limits<int>::max())
      Fail(node.source(), key,
           fmt::format("must be an integer from {} to {}, not {}", least,
                       std::numeric_limits<int>::max(), value));
    return static_cast<int>(value);
  }

  std::string String(const toml::node &node, std::string_view key) const {
    if (!node.is_string())
      Fail(node.source(), key, fmt::format("must be a string, not {}", TypeName(node.type())));
    return node.as_string()->get();
  }

  // The index in `choices` of the string at `node`.
  std::size_t Choice(const toml::node &node, std::string_view key,
                     const std::vector<std::string_view> &choices) const {
    const std::string value = String(node, key);
    std::string known;
    for (auto choice = choices.begin(); choice != choices.end(); ++choice) {
      if (*choice == value)
        return static_cast<std::size_t>(std::distance(choices.begin(), choice));
      known += fmt::format("{}\"{}\"", known.empty() ? "" : " or ", *choice);
    }
    Fail(node.source(), key, fmt::format("must be {}, not \"{}\"", known, value));
  }

  const toml::array &Array(const toml::node &node, std::string_view key) const {
    if (!node.is_array())
      Fail(node.source(), key, fmt::format("must be an array, not {}", TypeName(node.type())));
    const toml::array &array = *node.as_array();
    if (array.empty())
      Fail(node.source(), key, "must not be empty");
    return array;
  }

  // "FIRST..LAST" as the list of its values, read by `parse` (levels::VibrationalRange or
  // levels::RotationalRange, whose message is the key's).
  template <typename Parse>
  auto Range(const toml::node &node, std::string_view key, Parse parse) const {
    try {
      return parse(String(node, key));
    } catch (const levels::LevelError &error) {
      Fail(node.source(), key, error.what());
    }
  }

private:
  std::string path_;
};

// The reduced mass (u) of [molecule], from exactly one of reduced_mass, masses and atoms; `source`
// says how the atoms gave it, for the notes.
double ReducedMass(const TomlReader &reader, const toml::table &molecule, std::string &source,
                   std::vector<Isotopologue> &isotopologues) {
  const toml::node *reduced = molecule.get("reduced_mass");
  const toml::node *masses = molecule.get("masses");
  const toml::node *atoms = molecule.get("atoms");
  const int given = (reduced != nullptr) + (masses != nullptr) + (atoms != nullptr);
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
    return m1 * m2 / (m1 + m2);
  }
  const toml::array &pair = reader.Array(*atoms, "molecule.atoms");
  int charge_number = 0;
  if (charge != nullptr) {
    charge_number = reader.Integer(*charge, "molecule.charge", -kMostCharge);
    if (charge_number > kMostCharge)
      reader.Fail(
          charge->source(), "molecule.charge",
          fmt::format("must lie between {0} and -{0}, not {1}", kMostCharge, charge_number));
  }
  if (IsIsotopologueList(pair)) {
    isotopologues = ReadIsotopologues(pair, charge_number, reader.path());
    source = isotopologues.front().mass_source;
    return isotopologues.front().reduced_mass;
  }
  if (pair.size() != 2)
    reader.Fail(atoms->source(), "molecule.atoms",
                fmt::format("must name two atoms, not {}", pair.size()));
  const levels::Isotope *isotopes[2] = {};
  for (std::size_t k = 0; k < 2; ++k) {
    const std::string key = fmt::format("molecule.atoms[{}]", k);
    const std::string name = reader.String(pair[k], key);
    try {
      isotopes[k] = &levels::FindIsotope(name);
    } catch (const levels::LevelError &error) {
      reader.Fail(pair[k].source(), key, error.what());
    }
  }
  source = MassSource(*isotopes[0], *isotopes[1], charge_number);
  return levels::ReducedMassOf(*isotopes[0], *isotopes[1], charge_number);
}

std::optional<levels::GridSpec> ReadGrid(const TomlReader &reader, const toml::table &grid) {
  reader.CheckKeys(grid, "grid", {"r_min", "r_max", "intervals"});
  if (grid.empty())
    return std::nullopt;
  for (const char *key : {"r_min", "r_max", "intervals"})
    reader.Required(grid, "grid", key, "r_min, r_max and intervals together, or none of them");
  levels::GridSpec result;
  result.r_min = reader.Positive(*grid.get("r_min"), "grid.r_min");
  result.r_max = reader.Number(*grid.get("r_max"), "grid.r_max");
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
  std::unordered_set<Value> seen;
  seen.reserve(values.size());
  for (const Value &value : values)
    if (!seen.insert(value).second)
      reader.Fail(node.source(), key, fmt::format("asks for {} twice", value));
}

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
                            TypeName(node.type())));
  }
  CheckDistinct(reader, node, "levels.J", J);
  return J;
}

std::optional<std::vector<int>> ReadV(const TomlReader &reader, const toml::node &node) {
  std::vector<int> v;
  if (node.is_string()) {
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
                            TypeName(node.type())));
  }
  CheckDistinct(reader, node, "levels.v", v);
  std::sort(v.begin(), v.end());
  return v;
}

void ReadLevels(const TomlReader &reader, const toml::table &table, levels::LevelRequest &request) {
  reader.CheckKeys(table, "levels", {"J", "v", "tolerance", "energy_origin", "quasibound"});
  if (const toml::node *J = table.get("J"))
    request.J = ReadJ(reader, *J);
  if (const toml::node *v = table.get("v"))
    request.v = ReadV(reader, *v);
  if (const toml::node *tolerance = table.get("tolerance"))
    request.tolerance = reader.Positive(*tolerance, "levels.tolerance");
  if (const toml::node *quasibound = table.get("quasibound")) {
    if (!quasibound->is_boolean())
      reader.Fail(quasibound->source(), "levels.quasibound",
                  fmt::format("must be true or false, not {}", TypeName(quasibound->type())));
    request.quasibound = quasibound->as_boolean()->get();
  }
}

} // namespace

Input ParseInput(std::string_view text, const std::string &path) {
  const TomlReader reader(path);
  CheckNesting(text, path);
  toml::table top;
  try {
    top = toml::parse(text, path);
  } catch (const toml::parse_error &error) {
    throw InputError(fmt::format("{}:{}:{}: {}", path, error.source().begin.line,
                                 error.source().begin.column, error.description()));
  }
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
      levels::Curve(input.potential, input.reduced_mass); // a list's first isotopologue's
    } catch (const levels::LevelError &error) {
      reader.Fail(potential.source(), "potential", error.what());
    }
  }
  if (const toml::table *grid = reader.Section(top, "grid"))
    input.request.grid = ReadGrid(reader, *grid);
  if (const toml::table *table = reader.Section(top, "levels"))
    ReadLevels(reader, *table, input.request);
  input.spectroscopy = ReadSpectroscopy(text, path, input.request.J);
  input.request.Omega = input.spectroscopy.state.Lambda;
  return input;
}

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
