// Reads [dipole], [transitions], [state], [molecule] nuclear_spin_weights and abundance, and
// [levels] energy_origin, with messages that name the file, the line and the key.
#include "levels_cli/transitions_input.h"

#include "levels/ranges.h"
#include "levels_cli/input_error.h"
#include "levels_cli/input_file.h"
#include "levels_cli/points_file.h"
#include "levels_cli/toml_reader.h"

#include <cmath>
#include <filesystem>
#include <fmt/format.h>
#include <toml++/toml.h>
#include <vector>

namespace rovib::levels_cli {
namespace {

// The values of one input file, failing as the rest of the input does (FILE:LINE:COLUMN: KEY:
// TEXT), though without naming the type of a value of the wrong one.
class Reader : public TomlReader {
public:
  explicit Reader(std::string path) : TomlReader(std::move(path), TypeNaming::None) {}

  // With `open` the bound itself is refused: for least = 0, a value of 0 fails as "must be above
  // 0, not 0", but passes when `open` is false. Number has already ruled out nan and infinities.
  double AtLeast(const toml::node &node, std::string_view key, double least, bool open) const {
    const double value = Number(node, key);
    if (open ? !(value > least) : !(value >= least))
      Fail(node.source(), key,
           fmt::format("must be {} {}, not {}", open ? "above" : "at least", least, value));
    return value;
  }

  // Hides the base class's Array for calls made through a Reader, and gives one message for both a
  // wrong type and an empty array.
  const toml::array &Array(const toml::node &node, std::string_view key) const {
    if (!node.is_array() || node.as_array()->empty())
      Fail(node.source(), key, "must be a non-empty array");
    return *node.as_array();
  }

  // "FIRST..LAST" of two whole numbers, or [FIRST, LAST].
  std::pair<double, double> Range(const toml::node &node, std::string_view key) const {
    // Both forms end as a pair of doubles with first <= last. The array form checks each end
    // separately, under a key such as "transitions.J[0]", and accepts any finite number from 0 up,
    // fractions included.
    double first = 0, last = 0;
    if (node.is_array()) {
      const toml::array &pair = *node.as_array();
      if (pair.size() != 2)
        Fail(node.source(), key, "must be \"FIRST..LAST\" or [FIRST, LAST]");
      first = AtLeast(pair[0], fmt::format("{}[0]", key), 0, false);
      last = AtLeast(pair[1], fmt::format("{}[1]", key), 0, false);
    } else {
      // As [levels] reads a range: whole numbers, or half-integers for J.
      const std::vector<double> values = TomlReader::Range(node, key, levels::RotationalRange);
      // The base class's Range returns every value of the range, and just its two ends are kept:
      // "0..5" gives {0, 5}.
      first = values.front();
      last = values.back();
    }
    // Catches reversed ends such as [5, 2]. Equal ends pass and make a range of one value.
    if (first > last)
      Fail(node.source(), key, fmt::format("the range {}..{} is empty", first, last));
    return {first, last};
  }
};

// The form is read first because it decides which other keys are allowed. Each case runs its own
// CheckKeys, so a key that belongs to another form is refused: "coefficients" beside form =
// "constant" fails as an unknown key.
levels::DipoleForm ReadDipole(const Reader &reader, const toml::table &dipole) {
  const toml::node &form = reader.Required(dipole, "dipole", "form",
                                           "form = \"constant\", \"polynomial\" or \"points\"");
  // The case numbers are positions in this list, so the two must change together. Choice fails on
  // any other string, which leaves the default to index 2, "points".
  switch (reader.Choice(form, "dipole.form", {"constant", "polynomial", "points"})) {
  case 0: {
    reader.CheckKeys(dipole, "dipole", {"form", "value"}, " of form \"constant\"");
    return levels::DipoleConstant{reader.Number(
        reader.Required(dipole, "dipole", "value", "the moment (debye)"), "dipole.value")};
  }
  case 1: {
    reader.CheckKeys(dipole, "dipole", {"form", "r_ref", "coefficients"},
                     " of form \"polynomial\"");
    levels::DipolePolynomial polynomial;
    polynomial.r_ref = reader.AtLeast(
        reader.Required(dipole, "dipole", "r_ref", "the expansion centre (angstrom)"),
        "dipole.r_ref", 0, false);
    const toml::array &coefficients = reader.Array(
        reader.Required(dipole, "dipole", "coefficients",
                        "the coefficients [M0, M1, ...] of (r - r_ref)^k (debye/angstrom^k)"),
        "dipole.coefficients");
    // The index k is both the power of (r - r_ref) and the number in the key, so a bad third
    // element is reported as "dipole.coefficients[2]".
    for (std::size_t k = 0; k < coefficients.size(); ++k)
      polynomial.coefficients.push_back(
          reader.Number(coefficients[k], fmt::format("dipole.coefficients[{}]", k)));
    return polynomial;
  }
  default: {
    reader.CheckKeys(dipole, "dipole", {"form", "file", "r_unit", "moment_unit"},
                     " of form \"points\"");
    levels::DipolePoints points;
    const toml::node &file =
        reader.Required(dipole, "dipole", "file", "the file of the points (r M)");
    const std::filesystem::path name = reader.String(file, "dipole.file");
    // A relative name is taken from the folder of the input file, not from the working directory:
    // "data/m.txt" in "runs/h2.toml" becomes "runs/data/m.txt".
    const std::filesystem::path where =
        name.is_absolute() ? name : std::filesystem::path(reader.path()).parent_path() / name;
    try {
      // The points are parsed by the reader for curves, so the second column arrives in `V` and is
      // moved into `M`, where it stands for the moment.
      CurvePoints curve = ParsePoints(ReadTextFile(where.string()), where.string());
      points.r = std::move(curve.r);
      points.M = std::move(curve.V);
    } catch (const std::runtime_error &error) {
      // Reports a failure to read or parse the points file at the place in the input that names
      // it, with the original text kept as the message.
      reader.Fail(file.source(), "dipole.file", error.what());
    }
    if (!(points.r.front() > 0))
      reader.Fail(file.source(), "dipole.file",
                  fmt::format("{}: r = {} is not above 0", where.string(), points.r.front()));
    // Index 0 is "angstrom". As Choice has refused everything but the two names, the other branch
    // means "bohr". The moment's unit below is read the same way.
    points.r_unit = reader.Choice(reader.Required(dipole, "dipole", "r_unit",
                                                  "the unit of r, \"angstrom\" or \"bohr\""),
                                  "dipole.r_unit", {"angstrom", "bohr"}) == 0
                        ? levels::LengthUnit::Angstrom
                        : levels::LengthUnit::Bohr;
    points.moment_unit = reader.Choice(reader.Required(dipole, "dipole", "moment_unit",
                                                       "the unit of M, \"debye\" or \"au\""),
                                       "dipole.moment_unit", {"debye", "au"}) == 0
                             ? levels::MomentUnit::Debye
                             : levels::MomentUnit::AtomicUnit;
    return points;
  }
  }
}

// The Lambda a state label names ("X 1Sigma+", "A1Pi", ...), or -1 when it names none.
int LambdaOfLabel(const std::string &label) {
  // Both the spelled names and the Greek capitals are searched for, as case-sensitive substrings
  // anywhere in the label. The table's order decides when a label holds several: the first entry
  // found wins. "A1Pi" matches no entry before "Pi" and gives 1.
  const std::pair<const char *, int> names[] = {{"Sigma", 0},  {"\u03a3", 0}, {"Delta", 2},
                                                {"\u0394", 2}, {"Phi", 3},    {"\u03a6", 3},
                                                {"Pi", 1},     {"\u03a0", 1}};
  for (const auto &[name, Lambda] : names)
    if (label.find(name) != std::string::npos)
      return Lambda;
  return -1;
}

// Lambda can come from the key Lambda, the key Omega or the label, and an explicit key must agree
// with a label that names a state. With none of them, input.state.Lambda keeps the value it
// started with.
void ReadState(const Reader &reader, const toml::table &top, SpectroscopyInput &input) {
  const toml::table *state = reader.Section(top, "state");
  const toml::source_region where = state ? state->source() : top.source();
  // Nothing fails here: the message is prepared while the position is at hand, for a run that
  // turns out to need Te. It is set before the early return, so it exists without a [state] table
  // too and then points at the top of the file.
  input.no_Te = reader.Where(where, "state.Te",
                             "missing key: an upper state needs Te, its curve's energy offset "
                             "above the lower curve (cm-1)");
  if (state == nullptr)
    return;
  reader.CheckKeys(*state, "state", {"label", "Lambda", "Omega", "Te"});
  int label_Lambda = -1;
  if (const toml::node *label = state->get("label")) {
    input.label = reader.String(*label, "state.label");
    label_Lambda = LambdaOfLabel(input.label);
  }
  const toml::node *Lambda = state->get("Lambda");
  const toml::node *Omega = state->get("Omega");
  if (Lambda && Omega)
    reader.Fail(Omega->source(), "state.Omega",
                "give Lambda or Omega, not both (for a singlet they are one number)");
  // At most one of the two keys is present by now, and `key` follows the one given so that
  // messages name what the user wrote.
  if (const toml::node *given = Lambda ? Lambda : Omega) {
    const char *key = Lambda ? "state.Lambda" : "state.Omega";
    input.state.Lambda = reader.Integer(*given, key, 0);
    // A label that names no state leaves label_Lambda at -1 and is not compared. The label "A1Pi"
    // with Lambda = 2 fails, since the label says 1.
    if (label_Lambda >= 0 && label_Lambda != input.state.Lambda)
      reader.Fail(given->source(), key,
                  fmt::format("{} contradicts the label \"{}\", a state of Lambda = {}",
                              input.state.Lambda, input.label, label_Lambda));
  } else if (label_Lambda >= 0) {
    input.state.Lambda = label_Lambda;
  }
  // has_Te tells a Te given as 0 from one left out, as the number alone would be 0 in both cases.
  if (const toml::node *Te = state->get("Te")) {
    input.state.Te = reader.Number(*Te, "state.Te");
    input.has_Te = true;
  }
}

// Reads just two keys of [molecule] and makes no CheckKeys call, because the table holds other
// keys as well. Each value left out keeps its default.
void ReadMolecule(const Reader &reader, const toml::table &top, SpectroscopyInput &input) {
  const toml::table *molecule = reader.Section(top, "molecule");
  if (molecule == nullptr)
    return;
  if (const toml::node *weights = molecule->get("nuclear_spin_weights")) {
    const toml::array &pair = reader.Array(*weights, "molecule.nuclear_spin_weights");
    if (pair.size() != 2)
      reader.Fail(weights->source(), "molecule.nuclear_spin_weights",
                  "must hold two weights, [even J, odd J] (H2: [1, 3])");
    input.state.weights.even =
        reader.AtLeast(pair[0], "molecule.nuclear_spin_weights[0]", 0, false);
    input.state.weights.odd = reader.AtLeast(pair[1], "molecule.nuclear_spin_weights[1]", 0, false);
    // Neither weight can be negative after AtLeast, so a sum of 0 means that both are 0. One zero
    // weight is allowed.
    if (input.state.weights.even + input.state.weights.odd == 0)
      reader.Fail(weights->source(), "molecule.nuclear_spin_weights", "must not both be 0");
    // Weights [1, 3] leave this true, while [0.5, 1.5] or a single fractional weight makes it
    // false.
    input.whole_weights = std::floor(input.state.weights.even) == input.state.weights.even &&
                          std::floor(input.state.weights.odd) == input.state.weights.odd;
  }
  if (const toml::node *abundance = molecule->get("abundance")) {
    // Together with the test below this keeps the abundance above 0 and at most 1: 0 is refused, 1
    // is accepted.
    input.transitions.abundance = reader.AtLeast(*abundance, "molecule.abundance", 0, true);
    if (input.transitions.abundance > 1)
      reader.Fail(abundance->source(), "molecule.abundance",
                  fmt::format("must be at most 1, not {}", input.transitions.abundance));
  }
}

// Each key is optional and overwrites one default of the request, so an empty [transitions] table
// changes nothing.
void ReadTransitions(const Reader &reader, const toml::table &table, SpectroscopyInput &input) {
  reader.CheckKeys(table, "transitions",
                   {"J", "v", "min_A", "min_intensity", "dv_max", "T", "T_max", "branches"});
  levels::TransitionRequest &request = input.transitions;
  if (const toml::node *J = table.get("J")) {
    const auto [first, last] = reader.Range(*J, "transitions.J");
    request.min_J = first;
    request.max_J = last;
  }
  if (const toml::node *v = table.get("v")) {
    const auto [first, last] = reader.Range(*v, "transitions.v");
    // Range also accepts half-integers and fractions, which suit J but not v, so whole numbers are
    // enforced here. The limit of 1e9 keeps `last`, and with it the smaller `first`, within a
    // 32-bit int for the casts below.
    if (first != std::floor(first) || last != std::floor(last) || last > 1e9)
      reader.Fail(v->source(), "transitions.v", "must be a range of whole numbers");
    request.v_min = static_cast<int>(first);
    request.v_max = static_cast<int>(last);
  }
  if (const toml::node *min_A = table.get("min_A"))
    request.min_A = reader.AtLeast(*min_A, "transitions.min_A", 0, false);
  if (const toml::node *min_intensity = table.get("min_intensity"))
    request.min_intensity = reader.AtLeast(*min_intensity, "transitions.min_intensity", 0, false);
  if (const toml::node *dv_max = table.get("dv_max"))
    request.dv_max = reader.Integer(*dv_max, "transitions.dv_max", 0);
  if (const toml::node *T = table.get("T"))
    request.T = reader.AtLeast(*T, "transitions.T", 0, true);
  if (const toml::node *max_T = table.get("T_max"))
    input.max_T = reader.Integer(*max_T, "transitions.T_max", 1);
  // The default of 3000 lies below this limit, so the test can succeed only when T_max was given,
  // and the lookup below then finds its node.
  if (input.max_T > 100000)
    reader.Fail(table.get("T_max")->source(), "transitions.T_max",
                fmt::format("must be at most 100000 K, not {}", input.max_T));
  if (const toml::node *branches = table.get("branches")) {
    const toml::array &list = reader.Array(*branches, "transitions.branches");
    // A given list replaces the default choice instead of adding to it: ["P", "R"] leaves Q off.
    // Repeated names have no further effect, and Array has refused an empty list, so at least one
    // branch ends up on.
    request.P = request.Q = request.R = false;
    for (std::size_t k = 0; k < list.size(); ++k) {
      const std::string key = fmt::format("transitions.branches[{}]", k);
      switch (reader.Choice(list[k], key, {"P", "Q", "R"})) {
      case 0:
        request.P = true;
        break;
      case 1:
        request.Q = true;
        break;
      default:
        request.R = true;
        break;
      }
    }
  }
}

} // namespace

SpectroscopyInput ReadSpectroscopy(const toml::table &top, const std::string &path,
                                   const std::vector<double> &J) {
  const Reader reader(path);
  SpectroscopyInput input;
  // A missing [dipole] is not a failure at this point. The message is kept in no_dipole, and
  // `dipole` stays empty.
  if (const toml::table *dipole = reader.Section(top, "dipole"))
    input.dipole = ReadDipole(reader, *dipole);
  else
    input.no_dipole = fmt::format("{}: missing table [dipole]: give the dipole (or transition) "
                                  "moment function, form = \"constant\", \"polynomial\" or "
                                  "\"points\"",
                                  path);
  // Has to come before the loop over J, which compares each value with the Lambda found here.
  ReadState(reader, top, input);
  for (double value : J)
    if (value < input.state.Lambda) {
      // The message goes to levels.J when the file has that key. Otherwise it goes to [state], or
      // to the top of the file, and says that J defaulted to 0: a label "A1Pi" without levels.J
      // fails because 0 is below 1.
      const toml::node *given = top.at_path("levels.J").node();
      const toml::node *state = top.at_path("state").node();
      const std::string why = fmt::format(
          "J = {} is below Lambda = {}: a state of Lambda (= Omega) has no such level; ask for "
          "J from {}",
          value, input.state.Lambda, input.state.Lambda);
      if (given != nullptr)
        reader.Fail(given->source(), "levels.J", why);
      reader.Fail(state != nullptr ? state->source() : top.source(), "levels.J",
                  "not given, so 0: " + why);
    }
  ReadMolecule(reader, top, input);
  if (const toml::table *transitions = reader.Section(top, "transitions"))
    ReadTransitions(reader, *transitions, input);
  // Only energy_origin is taken from [levels] here. Without it the request keeps its default
  // origin.
  if (const toml::table *levels = reader.Section(top, "levels"))
    if (const toml::node *origin = levels->get("energy_origin"))
      input.transitions.origin =
          reader.Choice(*origin, "levels.energy_origin", {"potential", "lowest"}) == 0
              ? levels::EnergyOrigin::Potential
              : levels::EnergyOrigin::Lowest;
  return input;
}

} // namespace rovib::levels_cli
