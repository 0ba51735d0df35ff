// The values of one rovib-levels input file, read from its TOML tables: every failure names the
// file, the line, the column and the key.
#pragma once

#include "levels/levels.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <toml++/toml.h>
#include <vector>

namespace rovib::levels_cli {

/// How a message names the type of a value it did not expect.
enum class TypeNaming {
  Each,            ///< ", not a date", ", not a time", ", not a date-time", ...
  DatesTogether,   ///< as Each, but ", not a date or time" for all three
  NumbersTogether, ///< as DatesTogether, but ", not a number" for an integer or a float
  None,            ///< no ", not ..." at all
};

/// "a table", "an integer", ... : what `node` is, as `naming` names it.
std::string TypeName(const toml::node &node, TypeNaming naming = TypeNaming::Each);

/// The tables of input `text` (the file at `path`), its nesting checked first (CheckNesting);
/// throws InputError ("PATH:LINE:COLUMN: what toml++ says") when it is no TOML.
toml::table ParseToml(std::string_view text, const std::string &path);

/// "section.key", or "key" at the top of the file.
std::string Dotted(std::string_view section, std::string_view key);

/// Reads the values of one input file, failing with InputError
/// ("FILE:LINE:COLUMN: KEY: TEXT").
class TomlReader {
public:
  explicit TomlReader(std::string path, TypeNaming naming = TypeNaming::Each)
      : path_(std::move(path)), naming_(naming) {}

  const std::string &path() const { return path_; }

  /// ", not a string" and the like for `node`, as this reader names types ("" with None).
  std::string NotType(const toml::node &node) const;

  /// "FILE:LINE:COLUMN: KEY: TEXT".
  std::string Where(const toml::source_region &where, std::string_view key,
                    std::string_view text) const;

  [[noreturn]] void Fail(const toml::source_region &where, std::string_view key,
                         std::string_view text) const;

  /// Every key of `table` is one of `allowed`; `context` follows "unknown key".
  void CheckKeys(const toml::table &table, std::string_view section,
                 const std::vector<std::string_view> &allowed, std::string_view context = "") const;

  /// The table `name` at the top, or nullptr when absent.
  const toml::table *Section(const toml::table &top, std::string_view name) const;

  const toml::table &RequiredSection(const toml::table &top, std::string_view name) const;

  const toml::node &Required(const toml::table &table, std::string_view section,
                             std::string_view key, std::string_view what) const;

  /// A finite number, integers only where a double holds them exactly.
  double Number(const toml::node &node, std::string_view key) const;

  double Positive(const toml::node &node, std::string_view key) const;

  int Integer(const toml::node &node, std::string_view key, int least) const;

  std::string String(const toml::node &node, std::string_view key) const;

  /// The index in `choices` of the string at `node`.
  std::size_t Choice(const toml::node &node, std::string_view key,
                     const std::vector<std::string_view> &choices) const;

  /// A non-empty array.
  const toml::array &Array(const toml::node &node, std::string_view key) const;

  /// "FIRST..LAST" as the list of its values, read by `parse` (levels::VibrationalRange or
  /// levels::RotationalRange, whose message is the key's).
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
  TypeNaming naming_;
};

} // namespace rovib::levels_cli
