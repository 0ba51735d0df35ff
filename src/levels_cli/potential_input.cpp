// The [potential] table of a rovib-levels input, read by the keys each form's definition gives.
#include "levels_cli/potential_input.h"

#include "levels/form_definitions.h"
#include "levels_cli/input_error.h"
#include "levels_cli/input_file.h"
#include "levels_cli/points_file.h"
#include "levels_cli/toml_reader.h"

#include <algorithm>
#include <filesystem>
#include <fmt/format.h>
#include <fmt/ranges.h>
#include <stdexcept>
#include <string_view>
#include <type_traits>
#include <vector>

namespace rovib::levels_cli {
namespace {

// Joins several lambdas into one visitor for std::visit, which picks the overload by the type the
// variant holds. A type with no matching lambda does not compile.
template <typename... Case> struct Overloaded : Case... { using Case::operator()...; };
template <typename... Case> Overloaded(Case...) -> Overloaded<Case...>;

// The values of one [potential] table (or a table within it), read as the rest of the input is.
class PotentialReader {
public:
  // Keeps a reference to `table`, which must outlive the reader. `section` is the prefix of the
  // key names in messages.
  PotentialReader(const toml::table &table, const std::string &path,
                  std::string section = "potential")
      : reader_(path, TypeNaming::DatesTogether), table_(table), section_(std::move(section)) {}

  const TomlReader &Reader() const { return reader_; }
  const std::string &path() const { return reader_.path(); }
  const toml::table &Table() const { return table_; }

  // Being noreturn, it lets PointsFile end in its handler without returning a value.
  [[noreturn]] void Fail(const toml::source_region &where, std::string_view key,
                         std::string_view text) const {
    reader_.Fail(where, key, text);
  }

  std::string Dotted(std::string_view key) const { return levels_cli::Dotted(section_, key); }

  // Every key of the table is one of `allowed`.
  void CheckKeys(const std::vector<std::string_view> &allowed, std::string_view form) const {
    reader_.CheckKeys(table_, section_, allowed,
                      form.empty() ? "" : fmt::format(" of form \"{}\"", form));
  }

  // Null when the key is absent; callers use that to tell a missing key from a wrong one.
  const toml::node *Find(std::string_view key) const { return table_.get(key); }

  const toml::node &Required(std::string_view key, std::string_view what) const {
    return reader_.Required(table_, section_, key, what);
  }

  double Number(const toml::node &node, const std::string &key, levels::KeyCheck check) const {
    return check == levels::KeyCheck::Positive ? reader_.Positive(node, key)
                                               : reader_.Number(node, key);
  }

  // The points of the file named at `node`, relative to the input's folder.
  CurvePoints PointsFile(const toml::node &node, const std::string &key) const {
    const std::filesystem::path name = reader_.String(node, key);
    // For an input "runs/a.toml" the name "curve.dat" leads to "runs/curve.dat". An input path
    // with no folder part has an empty parent, so the name is then taken from the current folder.
    const std::filesystem::path where =
        name.is_absolute() ? name : std::filesystem::path(path()).parent_path() / name;
    try {
      return ParsePoints(ReadTextFile(where.string()), where.string());
    } catch (const std::runtime_error &error) {
      // A failure to read or parse the points is reported at the key that names the file, with the
      // original message kept as its text.
      Fail(node.source(), key, error.what());
    }
  }

private:
  TomlReader reader_;
  const toml::table &table_;
  std::string section_;
};

// One key's value into `form`.
template <typename Form>
void ReadKey(const PotentialReader &reader, const toml::node &node, const levels::Key<Form> &key,
             Form &form) {
  // The name used in messages is the one the input is written with, which may differ from the
  // key's own. Elements of an array add their index, counted from 0, as in [2] for the third.
  const std::string name = reader.Dotted(key.input_name.empty() ? key.name : key.input_name);
  auto item = [&](std::size_t k) { return fmt::format("{}[{}]", name, k); };
  std::visit(
      Overloaded{
          [&](double Form::*member) { form.*member = reader.Number(node, name, key.check); },
          [&](std::optional<double> Form::*member) {
            form.*member = reader.Number(node, name, key.check);
          },
          [&](int Form::*member) { form.*member = reader.Reader().Integer(node, name, key.least); },
          [&](std::vector<double> Form::*member) {
            const toml::array &array = reader.Reader().Array(node, name);
            // Elements are appended, so the member has to be empty when its key is read.
            for (std::size_t k = 0; k < array.size(); ++k)
              (form.*member).push_back(reader.Number(array[k], item(k), key.check));
          },
          [&](std::vector<int> Form::*member) {
            const toml::array &array = reader.Reader().Array(node, name);
            for (std::size_t k = 0; k < array.size(); ++k)
              (form.*member).push_back(reader.Reader().Integer(array[k], item(k), key.least));
          },
          [&](const levels::ChoiceField<Form> &choice) {
            // Choice gives the position in `names`, and `set` receives that position as an int;
            // the order of the names therefore carries their meaning.
            choice.set(form, static_cast<int>(reader.Reader().Choice(
                                 node, name, {choice.names, choice.names + choice.count})));
          },
          [&](levels::PointsFileField /*unused*/) {
            // The branch is compiled for Points alone, because other forms need not have the
            // members r and V.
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
  // The names are gathered first, so that a misspelt key is reported before a required one is
  // found missing.
  std::vector<std::string_view> allowed;
  if (within.empty())
    allowed.push_back("form");
  for (const auto &key : keys) {
    if (key.place == levels::KeyPlace::ModuleOnly)
      continue;
    // At the top level a key that lives in an inner table contributes the table's name instead of
    // its own; within an inner table, keys from elsewhere are skipped. Several keys may share one
    // table, hence the search before adding.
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
    // Reached with the key absent, this call serves to report it, with `what` telling the user
    // what was expected.
    if (node == nullptr && key.need != levels::KeyNeed::Optional && !stood_in)
      node = &reader.Required(input_name(key), key.what);
    if (node != nullptr)
      ReadKey(reader, *node, key, form);
  }
}

// Reads the top-level keys, then each inner table once, then checks the form as a whole. An absent
// optional key leaves its member as the default construction made it.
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
    // An absent table is passed over whole: keys required within it are demanded only once the
    // table is there.
    if (node == nullptr)
      continue;
    if (!node->is_table())
      reader.Fail(
          node->source(), reader.Dotted(within),
          fmt::format("must be a table, not {}", TypeName(*node, TypeNaming::DatesTogether)));
    // The inner reader has the longer section name, so messages give the full path of a key.
    const PotentialReader inner(*node->as_table(), reader.path(), reader.Dotted(within));
    ReadKeys(inner, within, "", form);
  }
  // What the keys cannot say alone (one C for each m, De and beta or we and wexe, ...).
  try {
    Traits::Check(form);
  } catch (const levels::LevelError &error) {
    // Such a rule may involve several keys, so the message points at the table and not at one of
    // them.
    reader.Fail(reader.Table().source(), "potential", error.what());
  }
  return form;
}

} // namespace

levels::PotentialForm ReadPotential(const toml::table &potential, const std::string &path) {
  const PotentialReader reader(potential, path);
  const std::vector<std::string_view> names = levels::FormNames();
  std::string choices;
  // Three names A, B and C give "A", "B" or "C", each in its quotes; two give "A" or "B".
  for (std::size_t i = 0; i < names.size(); ++i)
    choices += fmt::format("{}\"{}\"",
                           i == 0                  ? ""
                           : i + 1 == names.size() ? " or "
                                                   : ", ",
                           names[i]);
  const toml::node &form = reader.Required("form", fmt::format("form = {}", choices));
  const std::size_t index = reader.Reader().Choice(form, "potential.form", names);
  std::optional<levels::PotentialForm> result;
  std::size_t at = 0;
  // Turns the index found at run time into a type: the lambda is compiled for every form, but
  // reads only the one whose turn matches. ForEachForm must visit the forms in the order of
  // FormNames, or the keys of another form would be read.
  levels::ForEachForm([&](auto tag) {
    if (at++ == index)
      result = ReadForm<typename decltype(tag)::Type>(reader);
  });
  // Filled because `index` is a position in `names` and ForEachForm visits a form for each of
  // them.
  return *result;
}

} // namespace rovib::levels_cli
