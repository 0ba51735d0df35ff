// The arguments every level function of the module takes, read as rovib-levels reads its input.
#include "call_support.h"

#include "levels/ranges.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <pybind11/numpy.h>

namespace py = pybind11;

namespace rovib::python {
namespace {

using levels::LevelError;

// A Python or numpy boolean, which is not taken for a number.
bool IsBoolean(const py::handle &value) {
  return py::isinstance<py::bool_>(value) ||
         py::isinstance(value, py::module_::import("numpy").attr("bool_"));
}

// One number, or a one-dimensional sequence of them (a list, a tuple, a numpy array, a range),
// as a list of `convert(item, rule)`: `one` is the rule for a lone number, `each` for an item,
// `shape` for anything else given as `name`.
template <typename Convert>
auto ListOf(const py::object &values, const std::string &name, const std::string &shape,
            const char *one, const char *each, Convert convert) {
  std::vector<decltype(convert(values, one))> result;
  if (IsNumber(values)) {
    result.push_back(convert(values, one));
    return result;
  }
  if (py::isinstance<py::array>(values)) {
    const auto array = values.cast<py::array>();
    if (array.ndim() != 1)
      throw py::value_error(name + " must be one-dimensional, not an array of " +
                            std::to_string(array.ndim()) + " dimensions");
  }
  if (IsBoolean(values) || !py::isinstance<py::iterable>(values))
    throw py::type_error(shape + ", not " + py::repr(values).cast<std::string>());
  py::list items; // holds each item while it is converted
  for (const py::handle item : values)
    items.append(item);
  for (const py::handle item : items)
    result.push_back(convert(item, each));
  return result;
}

// A quantum number as the program writes it in a message: 3, 2.5.
std::string QuantumNumberText(double value) {
  if (value == std::floor(value) && std::fabs(value) < 1e15)
    return std::to_string(static_cast<long long>(value));
  return TextOf(py::float_(value));
}

// Refuses an empty list and one that asks for a value twice, as rovib-levels does.
template <typename Value> void CheckList(const std::vector<Value> &values, const char *name) {
  if (values.empty())
    throw LevelError(std::string(name) + " must not be empty");
  std::vector<Value> sorted = values;
  std::sort(sorted.begin(), sorted.end());
  const auto twice = std::adjacent_find(sorted.begin(), sorted.end());
  if (twice != sorted.end())
    throw LevelError(std::string(name) + " asks for " +
                     QuantumNumberText(static_cast<double>(*twice)) + " twice");
}

// A range "FIRST..LAST" read by the library's `parse`, its message prefixed with `name`.
template <typename Parse> auto RangeOf(const py::object &text, const char *name, Parse parse) {
  try {
    return parse(text.cast<std::string>());
  } catch (const LevelError &error) {
    throw LevelError(std::string(name) + ": " + error.what());
  }
}

} // namespace

bool IsNumber(const py::handle &value) {
  if (IsBoolean(value) || py::isinstance<py::str>(value))
    return false;
  if (py::isinstance<py::array>(value) && value.cast<py::array>().ndim() != 0)
    return false;
  return py::hasattr(value, "__index__") || py::hasattr(value, "__float__");
}

std::string TextOf(const py::handle &value) {
  return py::str(value).cast<std::string>();
}

// `value` as a double; `rule` says what the argument must be ("tolerance must be a number").
double NumberOf(const py::handle &value, const std::string &rule) {
  if (!IsNumber(value))
    throw py::type_error(rule + ", not " + py::repr(value).cast<std::string>());
  const double number = PyFloat_AsDouble(value.ptr());
  if (number == -1.0 && PyErr_Occurred() != nullptr) {
    PyErr_Clear();
    throw py::value_error(rule + ", not " + TextOf(value));
  }
  return number;
}

// `value` as an int: an integer, or a float without a fraction.
int WholeOf(const py::handle &value, const std::string &rule) {
  const double number = NumberOf(value, rule);
  if (!(std::isfinite(number) && number == std::floor(number)))
    throw py::value_error(rule + ", not " + TextOf(value));
  constexpr int kLargest = std::numeric_limits<int>::max();
  if (std::fabs(number) > kLargest)
    throw py::value_error(rule + " (at most " + std::to_string(kLargest) + " in size), not " +
                          TextOf(value));
  return static_cast<int>(number);
}

// J: a number, a sequence of numbers, or a range "FIRST..LAST" as in rovib-levels' input.
std::vector<double> RotationalNumbersOf(const py::object &J) {
  std::vector<double> values =
      py::isinstance<py::str>(J)
          ? RangeOf(J, "J", levels::RotationalRange)
          : ListOf(J, "J", "J must be a number, a sequence of numbers or a range such as \"0..40\"",
                   "J must be a number", "J must be numbers", NumberOf);
  CheckList(values, "J");
  return values;
}

// v: "all", a whole number, a sequence of whole numbers or a range "FIRST..LAST".
std::optional<std::vector<int>> VibrationalNumbersOf(const py::object &v) {
  if (py::isinstance<py::str>(v) && v.cast<std::string>() == "all")
    return std::nullopt;
  std::vector<int> values =
      py::isinstance<py::str>(v)
          ? RangeOf(v, "v", levels::VibrationalRange)
          : ListOf(v, "v", "v must be \"all\", a whole number or a sequence of whole numbers",
                   "v must be a whole number", "v must be whole numbers", WholeOf);
  CheckList(values, "v");
  return values;
}

std::optional<levels::GridSpec> GridOf(const py::object &grid) {
  if (grid.is_none())
    return std::nullopt;
  const char *r_min_rule = "grid's r_min must be a number (angstrom)";
  const char *r_max_rule = "grid's r_max must be a number (angstrom)";
  const char *intervals_rule = "grid's intervals must be a whole number";
  levels::GridSpec result;
  if (py::isinstance<py::dict>(grid)) {
    const auto keys = grid.cast<py::dict>();
    for (const auto item : keys) {
      const auto key = TextOf(item.first);
      if (key != "r_min" && key != "r_max" && key != "intervals")
        throw py::value_error("grid has no key \"" + key + "\" (r_min, r_max, intervals)");
    }
    if (!keys.contains("r_min") || !keys.contains("r_max") || !keys.contains("intervals"))
      throw py::value_error("grid needs r_min, r_max (angstrom) and intervals");
    result.r_min = NumberOf(keys["r_min"], r_min_rule);
    result.r_max = NumberOf(keys["r_max"], r_max_rule);
    result.intervals = WholeOf(keys["intervals"], intervals_rule);
    return result;
  }
  const char *shape = "grid must be (r_min, r_max, intervals) or a dict of those keys";
  if (py::isinstance<py::str>(grid) || !py::isinstance<py::sequence>(grid))
    throw py::type_error(std::string(shape) + ", not " + py::repr(grid).cast<std::string>());
  const auto items = grid.cast<py::sequence>();
  if (items.size() != 3)
    throw py::value_error(shape);
  result.r_min = NumberOf(items[0], r_min_rule);
  result.r_max = NumberOf(items[1], r_max_rule);
  result.intervals = WholeOf(items[2], intervals_rule);
  return result;
}

levels::LevelRequest RequestOf(const py::object &J, const py::object &v, const py::object &grid,
                               const py::object &tolerance, const py::object &jobs) {
  levels::LevelRequest request;
  request.J = RotationalNumbersOf(J);
  request.v = VibrationalNumbersOf(v);
  request.grid = GridOf(grid);
  if (!tolerance.is_none())
    request.tolerance = NumberOf(tolerance, "tolerance must be a number (cm-1)");
  request.jobs = WholeOf(jobs, "jobs must be a whole number");
  if (request.jobs < 1)
    throw py::value_error("jobs must be at least 1");
  return request;
}

std::vector<double> DoublesOf(const py::handle &values, const std::string &name) {
  // Booleans, alone or as an array's type, are no numbers (the array cast would take them).
  const bool booleans = IsBoolean(values) || (py::isinstance<py::array>(values) &&
                                              values.cast<py::array>().dtype().kind() == 'b');
  if (booleans)
    throw py::type_error(name + " must be a one-dimensional sequence of numbers, not " +
                         py::repr(values).cast<std::string>());
  const auto array = py::array_t<double, py::array::c_style | py::array::forcecast>::ensure(values);
  if (!array || array.ndim() != 1)
    throw py::value_error(name + " must be a one-dimensional sequence of numbers");
  return {array.data(), array.data() + array.size()};
}

py::array_t<double> ArrayOf(const std::vector<double> &values) {
  return py::array_t<double>(static_cast<py::ssize_t>(values.size()), values.data());
}

std::string MissingText(const levels::MissingLevel &missing) {
  return "no level v = " + std::to_string(missing.v) +
         " at J = " + py::str(py::float_(missing.J)).cast<std::string>() + ": " + missing.reason;
}

void WarnMissing(const levels::LevelTable &table) {
  for (const levels::MissingLevel &missing : table.missing) {
    const std::string text = MissingText(missing);
    if (PyErr_WarnEx(PyExc_RuntimeWarning, text.c_str(), 2) != 0)
      throw py::error_already_set();
  }
}

} // namespace rovib::python
