// The module's potential classes, one per form of the level library, defined from the forms'
// own definitions: constructor keywords, properties, repr, pickling and V(r).
#include "potentials.h"

#include "call_support.h"
#include "levels/form_definitions.h"
#include "levels/mass_independent.h"
#include "levels/potential_forms.h"
#include "levels/rkr.h"

#include <cmath>
#include <cstddef>
#include <optional>
#include <pybind11/numpy.h>
#include <pybind11/stl.h>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace py = pybind11;
using namespace py::literals;

namespace rovib::python {
namespace {

// Builds one Python class per form of the level library from that form's list of keys, so that
// constructor, properties, repr and pickling follow the same order. ModuleKeys picks the keys
// Python sees; SetKey writes a Python value into a form and GetKey reads it back, both by visiting
// the type of the key's field. Forms built from arguments or from a pickled state pass through the
// library's Check before they are returned. Calling a curve evaluates V(r) on copies with the
// interpreter's lock released, and FormOf leads from a Python object back to the library's
// variant.
template <typename... Case> struct Overloaded : Case... { using Case::operator()...; };
// Lets `Overloaded{...}` deduce its bases from the lambdas it is given. The struct merges their
// call operators into one overload set, from which std::visit picks by the field's type; a field
// type that no lambda accepts does not compile.
template <typename... Case> Overloaded(Case...) -> Overloaded<Case...>;

using levels::KeyPlace;

std::string Repr(const py::handle &value) {
  return py::repr(value).cast<std::string>();
}

// The argument `name` as a number and as a whole number, the messages naming the value by its
// repr (the level functions' NumberOf and WholeOf take the whole rule and show str).
double NamedNumberOf(const py::handle &value, const std::string &name) {
  // IsNumber refuses booleans, which PyFloat_AsDouble would read as 0 or 1.
  if (!IsNumber(value))
    throw py::type_error(name + " must be a number, not " + Repr(value));
  const double number = PyFloat_AsDouble(value.ptr());
  // -1.0 is both a legal value and PyFloat_AsDouble's error mark, so only the pending exception
  // tells them apart: an argument of -1 passes, an int too large for a double does not. That
  // exception is cleared before another is thrown in its place.
  if (number == -1.0 && PyErr_Occurred() != nullptr) {
    PyErr_Clear();
    throw py::value_error(name + " must be a number, not " + Repr(value));
  }
  return number;
}

int NamedWholeOf(const py::handle &value, const std::string &name) {
  const double number = NamedNumberOf(value, name);
  // The limit 2e9 lies below 2147483647, the largest 32-bit int, so the cast below cannot
  // overflow. 3.0 gives 3, while 2.5, NaN and 3e9 are refused.
  if (!(std::isfinite(number) && number == std::floor(number) && std::fabs(number) < 2e9))
    throw py::value_error(name + " must be a whole number, not " + Repr(value));
  return static_cast<int>(number);
}

// "A", "B" or "C".
std::string ChoiceList(const std::string_view *names, std::size_t count) {
  std::string known;
  // The test for the first name comes before the test for the last, so a single name gets no
  // separator; two names are joined by "or" without a comma.
  for (std::size_t i = 0; i < count; ++i)
    known += std::string(i == 0           ? ""
                         : i + 1 == count ? " or "
                                          : ", ") +
             "\"" + std::string(names[i]) + "\"";
  return known;
}

// Pointers into the form's own key list, in its order. DefineForm's property getters keep them
// after this call, so Keys() has to return a list that stays in place. A key's position here is
// also its positional argument's number and its slot in a pickled state: reordering the keys
// changes both.
template <typename Form> std::vector<const levels::Key<Form> *> ModuleKeys() {
  std::vector<const levels::Key<Form> *> keys;
  for (const auto &key : levels::FormTraits<Form>::Keys())
    if (key.place != KeyPlace::InputOnly)
      keys.push_back(&key);
  return keys;
}

// `value` into the key `key` of `form`.
template <typename Form>
void SetKey(Form &form, const levels::Key<Form> &key, const py::handle &value) {
  const std::string name(key.name);
  std::visit(
      Overloaded{
          [&](double Form::*member) { form.*member = NamedNumberOf(value, name); },
          [&](std::optional<double> Form::*member) {
            // None empties an optional number; for a plain number NamedNumberOf refuses it.
            if (value.is_none())
              form.*member = std::nullopt;
            else
              form.*member = NamedNumberOf(value, name);
          },
          [&](int Form::*member) { form.*member = NamedWholeOf(value, name); },
          [&](std::vector<double> Form::*member) { form.*member = DoublesOf(value, name); },
          [&](std::vector<int> Form::*member) {
            // The items are read as doubles first, which brings in DoublesOf's one-dimensional
            // rule, and then each is checked for a fraction: [1, 2.0] is taken, [1, 2.5] is not.
            // The form's own vector is replaced only after the last item has passed.
            std::vector<int> whole;
            for (const double item : DoublesOf(value, name))
              whole.push_back(NamedWholeOf(py::float_(item), name + "'s items"));
            form.*member = whole;
          },
          [&](const levels::ChoiceField<Form> &choice) {
            if (!py::isinstance<py::str>(value))
              throw py::type_error(name + " must be " + ChoiceList(choice.names, choice.count) +
                                   ", not " + Repr(value));
            const std::string text = value.cast<std::string>();
            // Names are compared exactly, case included, and the form receives the position of the
            // match, which GetKey turns back into the name.
            for (std::size_t i = 0; i < choice.count; ++i)
              if (choice.names[i] == text) {
                choice.set(form, static_cast<int>(i));
                return;
              }
            throw py::value_error(name + " must be " + ChoiceList(choice.names, choice.count) +
                                  ", not \"" + text + "\"");
          },
          [&](levels::PointsFileField /*unused*/) {},
      },
      key.field);
}

// The key `key` of `form` as Python holds it (`pickled`: a choice as its index).
template <typename Form>
py::object GetKey(const Form &form, const levels::Key<Form> &key, bool pickled) {
  // Each lambda spells out py::object as its return type, because std::visit needs one common type
  // and the lambdas build different ones.
  return std::visit(
      Overloaded{
          [&](double Form::*member) -> py::object { return py::float_(form.*member); },
          [&](std::optional<double> Form::*member) -> py::object { return py::cast(form.*member); },
          [&](int Form::*member) -> py::object { return py::int_(form.*member); },
          [&](std::vector<double> Form::*member) -> py::object {
            // A pickled vector is a plain list. The property gives a numpy array holding a copy,
            // so writing into that array leaves the form unchanged.
            if (pickled)
              return py::cast(form.*member);
            return ArrayOf(form.*member);
          },
          [&](std::vector<int> Form::*member) -> py::object { return py::cast(form.*member); },
          [&](const levels::ChoiceField<Form> &choice) -> py::object {
            const int index = choice.get(form);
            // The position in `names` goes into the pickle, so the order of the names is part of
            // the pickled format.
            if (pickled)
              return py::int_(index);
            return py::str(std::string(choice.names[index]));
          },
          [&](levels::PointsFileField /*unused*/) -> py::object { return py::none(); },
      },
      key.field);
}

// Whether the key holds a value that repr should show (an absent optional does not).
template <typename Form> bool Shown(const Form &form, const levels::Key<Form> &key) {
  if (const auto *member = std::get_if<std::optional<double> Form::*>(&key.field))
    return (form.*(*member)).has_value();
  // A number that another key may replace counts as not given when it is 0, and repr leaves it
  // out. Other plain numbers are shown even when they are 0.
  if (const auto *member = std::get_if<double Form::*>(&key.field))
    return key.need != levels::KeyNeed::RequiredUnless || form.*(*member) != 0;
  return true;
}

// Check's result is not looked at, so a refusal has to come as an exception, and then no form
// reaches the caller.
template <typename Form> Form Checked(Form form) {
  levels::FormTraits<Form>::Check(form);
  return form;
}

// The form of positional `args` (in the keys' order) and keyword `kwargs`.
template <typename Form> Form FromArguments(const py::args &args, const py::kwargs &kwargs) {
  using Traits = levels::FormTraits<Form>;
  const auto keys = ModuleKeys<Form>();
  const std::string who = "rovib." + std::string(Traits::kClass);
  // Tested before the loop below, which uses the argument's position as an index into `keys`.
  if (args.size() > keys.size())
    throw py::type_error(who + " takes at most " + std::to_string(keys.size()) +
                         " arguments, not " + std::to_string(args.size()));
  // Records which keys were passed, since a value equal to the form's default would not show it.
  std::vector<bool> given(keys.size(), false);
  Form form;
  for (std::size_t k = 0; k < args.size(); ++k) {
    SetKey(form, *keys[k], args[k]);
    given[k] = true;
  }
  for (const auto item : kwargs) {
    const std::string name = py::str(item.first).cast<std::string>();
    std::size_t k = 0;
    while (k < keys.size() && keys[k]->name != name)
      ++k;
    if (k == keys.size()) {
      std::string known;
      for (const auto *key : keys)
        known += (known.empty() ? "" : ", ") + std::string(key->name);
      throw py::type_error(who + " has no argument \"" + name + "\" (" + known + ")");
    }
    // Python itself refuses a repeated keyword, so this catches a key already set by position:
    // with a first key `a`, the call (1, a=2) ends here.
    if (given[k])
      throw py::type_error(who + " got " + name + " twice");
    SetKey(form, *keys[k], item.second);
    given[k] = true;
  }
  // Tells whether the key named by `unless` was passed, whatever its value. The cast below is
  // needed because an element of vector<bool> is a proxy object, and the lambda's returns must
  // agree on bool.
  auto stood_in = [&](const levels::Key<Form> &key) {
    if (key.need != levels::KeyNeed::RequiredUnless)
      return false;
    for (std::size_t k = 0; k < keys.size(); ++k)
      if (keys[k]->name == key.unless)
        return static_cast<bool>(given[k]);
    return false;
  };
  // Runs after both loops, as a key may arrive by position or by keyword. The first missing key in
  // order is the one reported; a key that may be left out keeps the form's default.
  for (std::size_t k = 0; k < keys.size(); ++k)
    if (!given[k] && (keys[k]->need == levels::KeyNeed::Required ||
                      (keys[k]->need == levels::KeyNeed::RequiredUnless && !stood_in(*keys[k]))))
      throw py::type_error(who + " needs " + std::string(keys[k]->name) + ": " +
                           std::string(keys[k]->what));
  return Checked(std::move(form));
}

// The form of a pickled state: the keys' values in order. A state is checked as a new curve is:
// a forged or damaged one raises ValueError.
template <typename Form> Form FromState(const py::tuple &state) {
  const auto keys = ModuleKeys<Form>();
  // More values than keys would index past the list. Fewer are accepted: the keys left over keep
  // the form's defaults, and Check then judges the whole.
  if (state.size() > keys.size())
    throw py::value_error("a pickled rovib." + std::string(levels::FormTraits<Form>::kClass) +
                          " holds " + std::to_string(keys.size()) + " values, not " +
                          std::to_string(state.size()));
  Form form;
  for (std::size_t k = 0; k < state.size(); ++k) {
    const auto &key = *keys[k];
    // A choice is pickled as its index, whereas SetKey expects its name, so it is read here. With
    // three names the indices 0 to 2 pass and 3 is refused before `set` sees it.
    if (const auto *choice = std::get_if<levels::ChoiceField<Form>>(&key.field)) {
      const int index = NamedWholeOf(state[k], std::string(key.name));
      if (index < 0 || static_cast<std::size_t>(index) >= choice->count)
        throw py::value_error("a pickled " + std::string(key.name) + " must be 0 to " +
                              std::to_string(choice->count - 1) + ", not " + std::to_string(index));
      choice->set(form, index);
    } else {
      SetKey(form, key, state[k]);
    }
  }
  return Checked(std::move(form));
}

template <typename Form> std::string ReprOf(const Form &form) {
  std::string text = "rovib." + std::string(levels::FormTraits<Form>::kClass) + "(";
  bool first = true;
  for (const auto *key : ModuleKeys<Form>()) {
    if (!Shown(form, *key))
      continue;
    // Asked for unpickled, so a choice appears as the name the constructor takes and not as an
    // index.
    py::object value = GetKey(form, *key, false);
    std::string shown;
    if (py::isinstance<py::array>(value) || py::isinstance<py::list>(value)) {
      shown = Repr(py::list(value)); // every value, so that eval(repr(form)) makes the same form
    } else {
      shown = Repr(value);
    }
    text += (first ? "" : ", ") + std::string(key->name) + "=" + shown;
    first = false;
  }
  return text + ")";
}

// V(r) in cm-1 at r (angstrom; a number or an array), with the centrifugal term of J when J is
// given (which needs the reduced mass, u).
template <typename Form>
py::object Call(const Form &form, const py::object &r, const py::object &J,
                const py::object &reduced_mass) {
  // A missing mass is handed to Curve as 0; a mass of 0 given by the caller is refused below.
  const double mass = reduced_mass.is_none() ? 0.0 : NamedNumberOf(reduced_mass, "reduced_mass");
  if (!reduced_mass.is_none() && !(std::isfinite(mass) && mass > 0))
    throw py::value_error("reduced_mass must be a positive number of u");
  double rotation = 0;
  if (!J.is_none()) {
    const double value = NamedNumberOf(J, "J");
    if (!(std::isfinite(value) && value >= 0))
      throw py::value_error("J must be a number >= 0");
    if (reduced_mass.is_none())
      throw py::value_error("the centrifugal term of a J needs the reduced_mass (u)");
    // The factor over the mass is hbar^2/(2 mu), so only the division by r^2 is left for the loop
    // below. J = 2 multiplies it by 2 * 3 = 6. The check above keeps the mass from being 0 here.
    rotation = value * (value + 1) * levels::kRotationalFactor / mass;
  }
  // Noted before the conversion, which turns a lone number into an array of no dimensions. Such an
  // array has size 1, so V.front() exists.
  const bool scalar = IsNumber(r);
  // A failed conversion gives a null object here, not an exception. The flags ask for contiguous
  // doubles in row order, which the pointer range below relies on.
  const auto radii = py::array_t<double, py::array::c_style | py::array::forcecast>::ensure(r);
  if (!radii)
    throw py::type_error("r must be a number or an array of numbers (angstrom), not " + Repr(r));
  const std::vector<double> points(radii.data(), radii.data() + radii.size());
  std::vector<double> V;
  {
    // The form, like the points, is copied while the lock is still held, so the evaluation reads
    // no memory owned by Python. The block ends before the result is built, because making Python
    // objects needs the lock again.
    const levels::PotentialForm potential = form;
    py::gil_scoped_release unlocked;
    V = levels::Curve(potential, mass).Values(points);
  }
  for (std::size_t i = 0; i < V.size(); ++i)
    V[i] += rotation / (points[i] * points[i]);
  if (scalar)
    return py::float_(V.front());
  // Takes the shape of `r`: a 2 by 3 array was flattened to six points in row order, and the
  // values go back in the same order.
  py::array_t<double> result(radii.request().shape);
  std::copy(V.begin(), V.end(), result.mutable_data());
  return result;
}

// What a form's class has beyond the keys; nothing unless specialised.
template <typename Form> void DefineExtras(py::class_<Form> & /*cls*/) {}

// An explicit specialisation has to be declared before the code that would instantiate the general
// template, so this one and the next must stay above DefinePotentials.
template <> void DefineExtras<levels::Morse>(py::class_<levels::Morse> &cls) {
  cls.def_static(
      "from_constants",
      [](double we, double wexe, double re, double reduced_mass) {
        // Written as !(x > 0) so that NaN is refused together with zero and negative values; all
        // three constants end up in a divisor.
        if (!(we > 0) || !(wexe > 0) || !(reduced_mass > 0))
          throw py::value_error("we, wexe and reduced_mass must be positive");
        const double Bc = levels::kRotationalFactor / reduced_mass;
        // The values follow the order of Morse's members: De = we^2 / (4 wexe), re, then beta =
        // sqrt(wexe / Bc), in 1/angstrom. For we = 2000 and wexe = 10, De is 4000000 / 40 = 100000
        // cm-1.
        return Checked(levels::Morse{we * we / (4 * wexe), re, std::sqrt(wexe / Bc)});
      },
      "we"_a, "wexe"_a, "re"_a, "reduced_mass"_a,
      "The Morse curve of the spectroscopic constants we, wexe (cm-1) and re (angstrom) of "
      "a molecule of reduced mass `reduced_mass` (u).");
}

template <> void DefineExtras<levels::Rkr>(py::class_<levels::Rkr> &cls) {
  cls.def(
      "turning_points",
      [](const levels::Rkr &form, double reduced_mass) {
        // Declared outside the unlocked block so that the points outlive it; the arrays are made
        // once the lock is held again.
        std::vector<levels::RkrPoint> points;
        {
          py::gil_scoped_release unlocked;
          points = levels::RkrTurningPoints({form.G, form.B}, reduced_mass, form.v_max,
                                            form.points_per_level);
        }
        // Parallel columns: the same index in all four belongs to one turning-point pair.
        std::vector<double> v, E, r_inner, r_outer;
        for (const levels::RkrPoint &point : points) {
          v.push_back(point.v);
          E.push_back(point.E);
          r_inner.push_back(point.r_inner);
          r_outer.push_back(point.r_outer);
        }
        py::dict columns;
        columns["v"] = ArrayOf(v);
        columns["E"] = ArrayOf(E);
        columns["r_inner"] = ArrayOf(r_inner);
        columns["r_outer"] = ArrayOf(r_outer);
        return columns;
      },
      "reduced_mass"_a,
      "The turning points of the curve for a molecule of reduced mass `reduced_mass` (u): a dict "
      "of arrays v, E (= G(v), cm-1), r_inner and r_outer (angstrom), from the bottom of the well "
      "to v_max (pandas.DataFrame takes it as it is).");
}

template <typename Form> void DefineForm(py::module_ &m) {
  using Traits = levels::FormTraits<Form>;
  std::string signature;
  std::string keys_doc;
  for (const auto *key : ModuleKeys<Form>()) {
    // Only a key that is Required stands bare; one that another key may replace is also marked
    // "=...", and FromArguments enforces its rule.
    signature += (signature.empty() ? "" : ", ") + std::string(key->name) +
                 (key->need == levels::KeyNeed::Required ? "" : "=...");
    keys_doc += "\n  " + std::string(key->name) + ": " + std::string(key->what) +
                (key->need == levels::KeyNeed::Optional ? " (optional)" : "");
  }
  const std::string doc = std::string(Traits::kSummary) + "\n\nrovib." +
                          std::string(Traits::kClass) + "(" + signature + ")" + keys_doc +
                          "\n\nCalled as potential(r, J=None, reduced_mass=None): V(r) in cm-1 "
                          "(r in angstrom), plus the centrifugal term of J when J is given.";
  py::class_<Form> cls(m, std::string(Traits::kClass).c_str(), doc.c_str());
  // Takes untyped arguments because the keys are data, not a C++ signature; FromArguments matches
  // them and words the errors.
  cls.def(py::init([](const py::args &args, const py::kwargs &kwargs) {
    return FromArguments<Form>(args, kwargs);
  }));
  // The getter captures the pointer by value. It points into the library's key list, not into the
  // temporary vector, which is gone after the loop.
  for (const auto *key : ModuleKeys<Form>())
    cls.def_property_readonly(std::string(key->name).c_str(),
                              [key](const Form &form) { return GetKey(form, *key, false); });
  cls.def("__repr__", &ReprOf<Form>);
  cls.def("__call__", &Call<Form>, "r"_a, "J"_a = py::none(), "reduced_mass"_a = py::none(),
          "V(r) in cm-1 at r (angstrom: a number or an array), plus J(J+1) hbar^2/(2 mu r^2) "
          "when J is given with the reduced mass mu (u).");
  // The state holds values without names, so both directions must walk ModuleKeys in the same
  // order.
  cls.def(py::pickle(
      [](const Form &form) {
        py::list state;
        for (const auto *key : ModuleKeys<Form>())
          state.append(GetKey(form, *key, true));
        return py::tuple(state);
      },
      [](const py::tuple &state) { return FromState<Form>(state); }));
  DefineExtras(cls);
}

} // namespace

void DefinePotentials(py::module_ &m) {
  py::list names;
  // The tag passes only a type, from which each call defines one class and notes its name.
  levels::ForEachForm([&](auto tag) {
    using Form = typename decltype(tag)::Type;
    DefineForm<Form>(m);
    names.append(std::string(levels::FormTraits<Form>::kClass));
  });
  m.attr("potential_classes") = py::tuple(names);
  m.def(
      "mass_independent",
      [](const py::object &potential, double reduced_mass) {
        // FormOf returns a copy, so the work without the lock does not touch the Python object.
        const levels::PotentialForm form = FormOf(potential);
        levels::PotentialForm curve;
        {
          py::gil_scoped_release unlocked;
          curve = levels::MassIndependent(form, reduced_mass);
        }
        // Unwraps the variant so that Python receives the class of the form it holds; the cast
        // relies on that class having been registered, as the loop above does.
        return std::visit([](const auto &alternative) { return py::cast(alternative); }, curve);
      },
      "potential"_a, "reduced_mass"_a,
      "The curve of `potential` for `reduced_mass` (u) as a potential that needs no mass: a "
      "Morse of we and wexe as De and beta, an Rkr as its Points; any other as it is.");
}

levels::PotentialForm FormOf(const py::object &potential) {
  std::optional<levels::PotentialForm> form;
  std::string known;
  std::size_t count = 0, at = 0;
  // A first pass only counts the forms, so that the second can tell the last name and put "or"
  // before it.
  levels::ForEachForm([&](auto /*tag*/) { ++count; });
  levels::ForEachForm([&](auto tag) {
    using Form = typename decltype(tag)::Type;
    // The first matching class wins. The loop still runs on to the end, and `known` is used only
    // when nothing matched.
    if (!form && py::isinstance<Form>(potential))
      form = potential.cast<Form>();
    known += std::string(at == 0           ? ""
                         : at + 1 == count ? " or "
                                           : ", ") +
             "rovib." + std::string(levels::FormTraits<Form>::kClass);
    ++at;
  });
  if (!form)
    throw py::type_error("the potential must be a " + known);
  return *form;
}

} // namespace rovib::python
