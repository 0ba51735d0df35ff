// Each potential form defined once: its name, its keys with their units and checks, and its
// check. The TOML reader, the Python module and the curve's notes are all driven from here.
#pragma once

#include "levels/levels.h"

#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace rovib::levels {

// What a number key must hold.
enum class KeyCheck { Finite, Positive };

// Where a key is given, and whether it must be.
enum class KeyNeed {
  Required,        // in the input and in the module
  Optional,        // in neither
  RequiredInInput, // in the input; the module defaults it to the form's own default
};
enum class KeyPlace { Both, InputOnly, ModuleOnly };

// A key naming one of a list of words, stored as an enumeration of the form.
template <typename Form> struct ChoiceField {
  const std::string_view *names = nullptr;
  std::size_t count = 0;
  int (*get)(const Form &) = nullptr;
  void (*set)(Form &, int) = nullptr;
};

// A key whose value the input reads from a file of points (r V), into the form's r and V.
struct PointsFileField {};

template <typename Form>
using KeyField = std::variant<double Form::*, std::optional<double> Form::*, int Form::*,
                              std::vector<double> Form::*, std::vector<int> Form::*,
                              ChoiceField<Form>, PointsFileField>;

// One key of a form: `what` completes "give ..." in the message of a missing key, with its unit.
template <typename Form> struct Key {
  std::string_view name;
  std::string_view what;
  KeyField<Form> field;
  KeyNeed need = KeyNeed::Required;
  KeyCheck check = KeyCheck::Finite;
  int least = 0; // integers (and each integer of a list): the smallest allowed
  KeyPlace place = KeyPlace::Both;
};

// The definition of each form: kName (the input's `form`), kClass (the module's class), kSummary
// (the formula and units, one line), Keys() in the order the module takes them positionally, and
// Check (the library's own check, which every way in passes).
template <typename Form> struct FormTraits;

template <> struct FormTraits<Morse> {
  static constexpr std::string_view kName = "morse";
  static constexpr std::string_view kClass = "Morse";
  static constexpr std::string_view kSummary =
      "V(r) = De (1 - exp(-beta (r - re)))^2: De in cm-1, re in angstrom, beta in 1/angstrom.";
  static const std::vector<Key<Morse>> &Keys();
  static void Check(const Morse &form);
};

template <> struct FormTraits<Series> {
  static constexpr std::string_view kName = "series";
  static constexpr std::string_view kClass = "Series";
  static constexpr std::string_view kSummary =
      "V(r) = sum_k C_k (r - re_bohr)^(k-1), k = 2, 3, ...: r in bohr, C_k in hartree/bohr^(k-1), "
      "as in rovib's input.";
  static const std::vector<Key<Series>> &Keys();
  static void Check(const Series &form);
};

template <> struct FormTraits<Points> {
  static constexpr std::string_view kName = "points";
  static constexpr std::string_view kClass = "Points";
  static constexpr std::string_view kSummary =
      "A curve given point by point (r increasing), interpolated; the asymptote is the last "
      "point's value unless given.";
  static const std::vector<Key<Points>> &Keys();
  static void Check(const Points &form);
};

// A type standing for the form `Form` in ForEachForm.
template <typename Form> struct FormTag { using Type = Form; };

namespace detail {
template <typename Visitor, std::size_t... Index>
void ForEachFormOf(Visitor &&visitor, std::index_sequence<Index...> /*unused*/) {
  (visitor(FormTag<std::variant_alternative_t<Index, PotentialForm>>{}), ...);
}
} // namespace detail

// Calls `visitor(FormTag<Form>{})` for each form of PotentialForm, in the variant's order; a
// form without a FormTraits fails to compile wherever this is used.
template <typename Visitor> void ForEachForm(Visitor &&visitor) {
  detail::ForEachFormOf(visitor, std::make_index_sequence<std::variant_size_v<PotentialForm>>{});
}

// The input's name of the form `potential` holds.
std::string_view FormName(const PotentialForm &potential);

// The names of every form, in the variant's order.
std::vector<std::string_view> FormNames();

} // namespace rovib::levels
