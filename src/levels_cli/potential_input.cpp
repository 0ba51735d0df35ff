// The [potential] table of a rovib-levels input, read by the keys each form's definition gives.
#include "levels_cli/potential_input.h"

#include "levels/form_definitions.h"
#include "levels_cli/input_error.h"
#include "levels_cli/input_file.h"
#include "levels_cli/points_file.h"
#include "levels_cli/toml_number.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fmt/format.h>
#include <fmt/ranges.h>
#include <fstream>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <type_traits>
#include <vector>

namespace rovib::levels_cli {
namespace {

template <typename... Case> struct Overloaded : Case... { using Case::operator()...; };
template <typename... Case> Overloaded(Case...) -> Overloaded<Case...>;

const char *TypeName(const toml::node &node) {
  if (node.is_table())
    return "a table";
  if (node.is_array())
    return "an array";
  if (node.is_string())
    return "a string";
  if (node.is_integer())
    return "an integer";
  if (node.is_floating_point())
    return "a floating-point number";
  if (node.is_boolean())
    return "a boolean";
  return "a date or time";
}

// The values of one [potential] table, each failure naming the file, the line and the key.
class PotentialReader {
public:
  PotentialReader(const toml::table &table, const std::string &path,
                  std::string section = "potential")
      : table_(table), path_(path), section_(std::move(section)) {}

  const std::string &path() const { return path_; }
  const toml::table &Table() const { return table_; }

  [[noreturn]] void Fail(const toml::source_region &where, std::string_view key,
                         std::string_view text) const {
    throw InputError(
        fmt::format("{}:{}:{}: {}: {}", path_, where.begin.line, where.begin.column, key, text));
  }

  std::string Dotted(std::string_view key) const { return fmt::format("{}.{}", section_, key); }

  // Every key of the table is one of `allowed`.
  void CheckKeys(const std::vector<std::string_view> &allowed, std::string_view form) const {
    for (auto &&[key, node] : table_) {
      if (std::find(allowed.begin(), allowed.end(), key.str()) != allowed.end())
        continue;
      Fail(key.source(), Dotted(key.str()),
           fmt::format("unknown key{} (known: {})",
                       form.empty() ? "" : fmt::format(" of form \"{}\"", form),
                       fmt::join(allowed, ", ")));
    }
  }

  const toml::node *Find(std::string_view key) const { return table_.get(key); }

  const toml::node &Required(std::string_view key, std::string_view what) const {
    const toml::node *node = table_.get(key);
    if (node == nullptr)
      Fail(table_.source(), Dotted(key), fmt::format("missing key: give {}", what));
    return *node;
  }

  double Number(const toml::node &node, const std::string &key, levels::KeyCheck check) const {
    if (!node.is_number())
      Fail(node.source(), key, fmt::format("must be a number, not {}", TypeName(node)));
    const std::optional<double> exact = ExactNumber(node);
    if (!exact)
      Fail(node.source(), key, InexactIntegerReason(node));
    const double value = *exact;
    if (!std::isfinite(value))
      Fail(node.source(), key, "must be a finite number");
    if (check == levels::KeyCheck::Positive && !(value > 0))
      Fail(node.source(), key, fmt::format("must be above 0, not {}", value));
    return value;
  }

  int Integer(const toml::node &node, const std::string &key, int least) const {
    if (!node.is_integer())
      Fail(node.source(), key, fmt::format("must be an integer, not {}", TypeName(node)));
    const std::int64_t value = node.as_integer()->get();
    if (value < least || value > std::numeric_limits<int>::max())
      Fail(node.source(), key,
           fmt::format("must be an integer from {} to {}, not {}", least,
                       std::numeric_limits<int>::max(), value));
    return static_cast<int>(value);
  }

  std::string String(const toml::node &node, const std::string &key) const {
    if (!node.is_string())
      Fail(node.source(), key, fmt::format("must be a string, not {}", TypeName(node)));
    return node.as_string()->get();
  }

  // The index in `names` of the string at `node`.
  int Choice(const toml::node &node, const std::string &key, const std::string_view *names,
             std::size_t count) const {
    const std::string value = String(node, key);
    std::string known;
    for (std::size_t i = 0; i < count; ++i) {
      if (names[i] == value)
        return static_cast<int>(i);
      known += fmt::format("{}\"{}\"", known.empty() ? "" : " or ", names[i]);
    }
    Fail(node.source(), key, fmt::format("must be {}, not \"{}\"", known, value));
  }

  const toml::array &Array(const toml::node &node, const std::string &key) const {
    if (!node.is_array())
      Fail(node.source(), key, fmt::format("must be an array, not {}", TypeName(node)));
    const toml::array &array = *node.as_array();
    if (array.empty())
      Fail(node.source(), key, "must not be empty");
    return array;
  }

  // The points of the file named at `node`, relative to the input's folder.
  CurvePoints PointsFile(const toml::node &node, const std::string &key) const {
    const std::filesystem::path name = String(node, key);
    const std::filesystem::path where =
        name.is_absolute() ? name : std::filesystem::path(path_).parent_path() / name;
    try {
      return ParsePoints(ReadTextFile(where.string()), where.string());
    } catch (const std::runtime_error &error) {
      Fail(node.source(), key, error.what());
    }
  }

private:
  const toml::table &table_;
  const std::string &path_;
  std::string section_;
};

// One key's value into `form`.
template <typename Form>
void ReadKey(const PotentialReader &reader, const toml::node &node, const levels::Key<Form> &key,
             Form &form) {
  const std::string name = reader.Dotted(key.input_name.empty() ? key.name : key.input_name);
  auto item = [&](std::size_t k) { return fmt::format("{}[{}]", name, k); };
  std::visit(Overloaded{
                 [&](double Form::*member) { form.*member = reader.Number(node, name, key.check); },
                 [&](std::optional<double> Form::*member) {
                   form.*member = reader.Number(node, name, key.check);
                 },
                 [&](int Form::*member) { form.*member = reader.Integer(node, name, key.least); },
                 [&](std::vector<double> Form::*member) {
                   const toml::array &array = reader.Array(node, name);
                   for (std::size_t k = 0; k < array.size(); ++k)
                     (form.*member).push_back(reader.Number(array[k], item(k), key.check));
                 },
                 [&](std::vector<int> Form::*member) {
                   const toml::array &array = reader.Array(node, name);
                   for (std::size_t k = 0; k < array.size(); ++k)
                     (form.*member).push_back(reader.Integer(array[k], item(k), key.least));
                 },
                 [&](const levels::ChoiceField<Form> &choice) {
                   choice.set(form, reader.Choice(node, name, choice.names, choice.count));
                 },
                 [&](levels::PointsFileField /*unused*/) {
                   if constexpr (std::is_same_v<Form, levels::Points>) {
                     CurvePoints curve = reader.PointsFile(node, name);
                     form.r = std::move(curve.r);
                     form.V = std::move(curve.V);
                   }
                 },
             },
             key.field);
}

// The keys of `Form` that live in the table `within` of [potential] (empty: in [potential]).
template <typename Form>
void ReadKeys(const PotentialReader &reader, std::string_view within, std::string_view form_name,
              Form &form) {
  const auto &keys = levels::FormTraits<Form>::Keys();
  auto input_name = [](const levels::Key<Form> &key) {
    return key.input_name.empty() ? key.name : key.input_name;
  };
  std::vector<std::string_view> allowed;
  if (within.empty())
    allowed.push_back("form");
  for (const auto &key : keys) {
    if (key.place == levels::KeyPlace::ModuleOnly)
      continue;
    const std::string_view name = key.within == within ? input_name(key) : key.within;
    if (!(key.within == within || within.empty()))
      continue;
    if (std::find(allowed.begin(), allowed.end(), name) == allowed.end())
      allowed.push_back(name);
  }
  reader.CheckKeys(allowed, form_name);
  for (const auto &key : keys) {
    if (key.place == levels::KeyPlace::ModuleOnly || key.within != within)
      continue;
    const toml::node *node = reader.Find(input_name(key));
    const bool stood_in =
        key.need == levels::KeyNeed::RequiredUnless && reader.Find(key.unless) != nullptr;
    if (node == nullptr && key.need != levels::KeyNeed::Optional && !stood_in)
      node = &reader.Required(input_name(key), key.what);
    if (node != nullptr)
      ReadKey(reader, *node, key, form);
  }
}

template <typename Form> Form ReadForm(const PotentialReader &reader) {
  using Traits = levels::FormTraits<Form>;
  Form form;
  ReadKeys(reader, "", Traits::kName, form);
  std::vector<std::string_view> tables;
  for (const auto &key : Traits::Keys())
    if (!key.within.empty() && std::find(tables.begin(), tables.end(), key.within) == tables.end())
      tables.push_back(key.within);
  for (std::string_view within : tables) {
    const toml::node *node = reader.Find(within);
    if (node == nullptr)
      continue;
    if (!node->is_table())
      reader.Fail(node->source(), reader.Dotted(within),
                  fmt::format("must be a table, not {}", TypeName(*node)));
    const PotentialReader inner(*node->as_table(), reader.path(), reader.Dotted(within));
    ReadKeys(inner, within, "", form);
  }
  // What the keys cannot say alone (one C for each m, De and beta or we and wexe, ...).
  try {
    Traits::Check(form);
  } catch (const levels::LevelError &error) {
    reader.Fail(reader.Table().source(), "potential", error.what());
  }
  return form;
}

} // namespace

levels::PotentialForm ReadPotential(const toml::table &potential, const std::string &path) {
  const PotentialReader reader(potential, path);
  const std::vector<std::string_view> names = levels::FormNames();
  std::string choices;
  for (std::size_t i = 0; i < names.size(); ++i)
    choices += fmt::format("{}\"{}\"",
                           i == 0                  ? ""
                           : i + 1 == names.size() ? " or "
                                                   : ", ",
                           names[i]);
  const toml::node &form = reader.Required("form", fmt::format("form = {}", choices));
  const int index = reader.Choice(form, "potential.form", names.data(), names.size());
  std::optional<levels::PotentialForm> result;
  int at = 0;
  levels::ForEachForm([&](auto tag) {
    if (at++ == index)
      result = ReadForm<typename decltype(tag)::Type>(reader);
  });
  return *result;
}

} // namespace rovib::levels_cli
