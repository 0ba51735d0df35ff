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
  RequiredUnless,  // in both, unless the key named `unless` is given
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
  std::string_view unless = {}; // KeyNeed::RequiredUnless: the key that stands in for this one
  // In the input: the table within [potential] the key lives in (empty: [potential] itself),
  // and its name there (empty: `name`).
  std::string_view within = {};
  std::string_view input_name = {};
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

template <> struct FormTraits<Mlr> {
  static constexpr std::string_view kName = "mlr";
  static constexpr std::string_view kClass = "Mlr";
  static constexpr std::string_view kSummary =
      "The Morse/long-range curve: V(r) = De [1 - (u_LR(r)/u_LR(re)) exp(-beta(r) y_p(r; re))]^2, "
      "u_LR = sum D_m C_m/r^m, beta(r) = beta_inf y_p + (1 - y_p) sum_i beta_i y_q^i about r_ref: "
      "De in cm-1, r in angstrom, C_m in cm-1 angstrom^m.";
  static const std::vector<Key<Mlr>> &Keys();
  static void Check(const Mlr &form);
};

template <> struct FormTraits<Emo> {
  static constexpr std::string_view kName = "emo";
  static constexpr std::string_view kClass = "Emo";
  static constexpr std::string_view kSummary =
      "The expanded Morse oscillator: V(r) = De [1 - exp(-beta(r) (r - re))]^2, beta(r) = sum_i "
      "beta_i y_p(r; r_ref)^i: De in cm-1, r in angstrom, beta_i in 1/angstrom.";
  static const std::vector<Key<Emo>> &Keys();
  static void Check(const Emo &form);
};

template <> struct FormTraits<LennardJones> {
  static constexpr std::string_view kName = "lennard_jones";
  static constexpr std::string_view kClass = "LennardJones";
  static constexpr std::string_view kSummary =
      "The Lennard-Jones (n, m) curve: V(r) = De [m (re/r)^n - n (re/r)^m]/(n - m) + De: De in "
      "cm-1, re in angstrom.";
  static const std::vector<Key<LennardJones>> &Keys();
  static void Check(const LennardJones &form);
};

template <> struct FormTraits<Dunham> {
  static constexpr std::string_view kName = "dunham";
  static constexpr std::string_view kClass = "Dunham";
  static constexpr std::string_view kSummary =
      "Dunham's expansion: V(r) = a0 xi^2 (1 + a1 xi + a2 xi^2 + ...), xi = (r - re)/re: a0 in "
      "cm-1, re in angstrom.";
  static const std::vector<Key<Dunham>> &Keys();
  static void Check(const Dunham &form);
};

template <> struct FormTraits<Rkr> {
  static constexpr std::string_view kName = "rkr";
  static constexpr std::string_view kClass = "Rkr";
  static constexpr std::string_view kSummary =
      "A Rydberg-Klein-Rees curve: the turning points of G(v) = sum_l G_l (v + 1/2)^l (l >= 1) and "
      "B(v) = sum_l B_l (v + 1/2)^l (l >= 0) up to v_max, as a points curve: G_l, B_l in cm-1, "
      "r in angstrom; it needs the reduced mass.";
  static const std::vector<Key<Rkr>> &Keys();
  static void Check(const Rkr &form);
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

// u_LR(r) of an MLR curve (cm-1): sum_i D_m(r) C_i/r^m_i.
double MlrLongRange(const Mlr &mlr, double r);

// The input's name of the form `potential` holds.
std::string_view FormName(const PotentialForm &potential);

// The names of every form, in the variant's order.
std::vector<std::string_view> FormNames();

} // namespace rovib::levels
