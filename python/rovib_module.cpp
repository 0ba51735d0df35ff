// The extension `rovib._rovib` under the Python package `rovib`: the level library's potentials,
// levels and overlaps, with numpy arrays in and out. The computations run with the interpreter's
// lock released, on a thread of their own, and stop when a signal handler raises (Ctrl-C) or the
// caller's cancel= is set.
#include "call_support.h"
#include "cancel.h"
#include "levels/levels.h"
#include "levels/overlap.h"
#include "molecules.h"
#include "potentials.h"
#include "transitions.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <optional>
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#ifndef ROVIB_VERSION
// Used when the build does not define the macro itself; the module's __version__ is then the text
// "unknown".
#define ROVIB_VERSION "unknown"
#endif

namespace py = pybind11;
using namespace py::literals;

namespace rovib::python {
namespace {

using levels::Level;
using levels::LevelError;
using levels::LevelTable;
using levels::PotentialForm;

// ---- conversions --------------------------------------------------------------------------

// A read-only numpy view of `values`, which `owner` keeps alive.
py::array_t<double> ViewOf(const std::vector<double> &values, const py::object &owner) {
  // Passing `owner` as the array's base makes pybind11 point at the vector's memory instead of
  // copying it. The view therefore stays valid only while the vector is neither resized nor
  // reassigned.
  py::array_t<double> view(static_cast<py::ssize_t>(values.size()), values.data(), owner);
  // The memory belongs to a Level whose fields Python sees as read-only; with the flag left set,
  // an assignment such as level.psi[0] = 0 would change the level in place.
  view.attr("setflags")("write"_a = false);
  return view;
}

// The request of the shared arguments, with or without the levels' wave functions.
levels::LevelRequest RequestOf(const py::object &J, const py::object &v, const py::object &grid,
                               const py::object &tolerance, const py::object &jobs,
                               bool wavefunctions, bool quasibound) {
  // The qualification is needed: the seven-argument function here hides the shared five-argument
  // one of the enclosing namespace, so a plain call would not find it.
  levels::LevelRequest request = python::RequestOf(J, v, grid, tolerance, jobs);
  request.wavefunctions = wavefunctions;
  request.quasibound = quasibound;
  return request;
}

// Common path of Levels, Ladder and OneLevel. The request is taken by value because the cancel
// flag is written into it during the run, which leaves the caller's copy alone.
LevelTable Compute(const py::object &potential, double reduced_mass, levels::LevelRequest request,
                   const py::object &cancel) {
  // The form is taken out of the Python object before the computation starts, so the callable
  // below works on C++ values alone and needs no interpreter lock. A wrong potential raises
  // TypeError here, before any work is done.
  const PotentialForm form = FormOf(potential);
  // The callable captures locals of this frame by reference, so it must have finished by the time
  // this function returns.
  return Interruptible(CancelRequest(cancel), [&](const std::atomic<bool> *stop) {
    request.cancel = stop;
    return levels::ComputeLevels(form, reduced_mass, request);
  });
}

// The warnings column as rovib-levels prints it: the words joined by ";", or "-" for none.
std::string WarningText(const Level &level) {
  // The separator goes in only when some text is already there: the words a and b give "a;b", and
  // a single word stands without a semicolon.
  std::string text;
  for (const std::string &word : level.warnings)
    text += (text.empty() ? "" : ";") + word;
  return text.empty() ? "-" : text;
}

// ---- the functions of the module ----------------------------------------------------------

// The table and what its notes say: (columns, notes, (r_min, r_max, intervals), asymptote,
// [(v, J, reason) of each level missing], reduced_mass), for rovib.levels to wrap.
py::tuple Levels(const py::object &potential, double reduced_mass, const py::object &J,
                 const py::object &v, const py::object &grid, const py::object &tolerance,
                 const py::object &jobs, bool quasibound, const py::object &cancel,
                 const py::object &Lambda) {
  // The table reads only scalar fields of each level, so the wave functions are not requested;
  // Ladder and OneLevel pass true because their Level objects expose r and psi.
  levels::LevelRequest request = RequestOf(J, v, grid, tolerance, jobs, false, quasibound);
  // The projection travels to the library in the request's Omega field. It is checked here because
  // WholeOf is only asked for a whole number, and -1 is one.
  request.Omega = WholeOf(Lambda, "Lambda must be a whole number");
  if (request.Omega < 0)
    throw py::value_error("Lambda must be 0 or above");
  const LevelTable table = Compute(potential, reduced_mass, request, cancel);
  // Missing levels are also returned as data in the tuple below, so a caller can act on them
  // without catching warnings.
  WarnMissing(table);
  const auto n = static_cast<py::ssize_t>(table.levels.size());
  // These arrays start uninitialised at their full length, so the loop must write every index.
  // They are 64-bit whatever the width of the C++ int; the floating-point columns are gathered in
  // vectors and converted afterwards.
  py::array_t<std::int64_t> vs(n), passes(n);
  py::list warnings;
  std::vector<double> Js, E, Bv, Dv, Hv, r_mean, r_inner, r_outer;
  for (py::ssize_t i = 0; i < n; ++i) {
    const Level &level = table.levels[static_cast<std::size_t>(i)];
    vs.mutable_at(i) = level.v;
    passes.mutable_at(i) = level.passes;
    Js.push_back(level.J);
    E.push_back(level.E);
    Bv.push_back(level.Bv);
    Dv.push_back(level.Dv);
    Hv.push_back(level.Hv);
    r_mean.push_back(level.r_mean);
    r_inner.push_back(level.r_inner);
    r_outer.push_back(level.r_outer);
    warnings.append(WarningText(level));
  }
  // A Python dict keeps insertion order, so the order of these assignments is the column order the
  // caller sees, with the optional columns just before the warnings.
  py::dict columns;
  columns["v"] = vs;
  columns["J"] = ArrayOf(Js);
  columns["E"] = ArrayOf(E);
  columns["Bv"] = ArrayOf(Bv);
  columns["Dv"] = ArrayOf(Dv);
  columns["Hv"] = ArrayOf(Hv);
  columns["r_mean"] = ArrayOf(r_mean);
  columns["r_inner"] = ArrayOf(r_inner);
  columns["r_outer"] = ArrayOf(r_outer);
  columns["passes"] = passes;
  // The two columns exist only when quasibound levels were asked for; code reading the dict cannot
  // count on the keys otherwise.
  if (quasibound) {
    std::vector<double> width;
    py::array_t<bool> flag(n);
    for (py::ssize_t i = 0; i < n; ++i) {
      width.push_back(table.levels[static_cast<std::size_t>(i)].width);
      flag.mutable_at(i) = table.levels[static_cast<std::size_t>(i)].quasibound;
    }
    columns["width"] = ArrayOf(width);
    columns["quasibound"] = flag;
  }
  // The object dtype keeps ordinary Python strings of any length. Left to itself, numpy would
  // choose a fixed-width text type, or float64 for an empty list.
  columns["warnings"] = py::module_::import("numpy").attr("array")(warnings, "dtype"_a = "object");
  py::list missing;
  for (const levels::MissingLevel &level : table.missing)
    missing.append(py::make_tuple(level.v, level.J, level.reason));
  // The wrapper unpacks this by position, so a new item changes the contract with it. The reduced
  // mass is the one held by the table, not the argument echoed back.
  return py::make_tuple(columns, table.notes,
                        py::make_tuple(table.grid.r_min, table.grid.r_max, table.grid.intervals),
                        table.asymptote, missing, table.reduced_mass);
}

std::vector<Level> Ladder(const py::object &potential, double reduced_mass, const py::object &J,
                          const py::object &v, const py::object &grid, const py::object &tolerance,
                          const py::object &jobs, bool quasibound, const py::object &cancel) {
  // Runs like Levels but keeps the wave functions. Levels that were not found are reported and
  // left out, so callers should identify an entry by its v and J and not by its position in the
  // list.
  LevelTable table = Compute(potential, reduced_mass,
                             RequestOf(J, v, grid, tolerance, jobs, true, quasibound), cancel);
  WarnMissing(table);
  // The explicit move matters because a member of a local is not moved automatically on return;
  // without it each level's r and psi vectors would be copied.
  return std::move(table.levels);
}

Level OneLevel(const py::object &potential, double reduced_mass, const py::object &v,
               const py::object &J, const py::object &grid, const py::object &tolerance,
               bool quasibound, const py::object &cancel) {
  // v and J are first reduced to one whole number and one number, so lists and words such as "all"
  // do not get through. They are wrapped as Python objects again because the shared request parser
  // takes those.
  const py::int_ one_v(WholeOf(v, "v must be a whole number"));
  const py::float_ one_J(NumberOf(J, "J must be a number"));
  LevelTable table =
      Compute(potential, reduced_mass,
              RequestOf(one_J, one_v, grid, tolerance, py::int_(1), true, quasibound), cancel);
  // A missing level is an error here, where Levels and Ladder go on with the others: with one
  // level asked for there is nothing else to return. pybind11 raises it as RuntimeError. The check
  // must also precede front(), which is undefined on an empty vector.
  if (table.levels.empty())
    throw std::runtime_error(table.missing.empty() ? "the level was not found"
                                                   : MissingText(table.missing.front()));
  return std::move(table.levels.front());
}

// f at the overlap's points: a vectorised call, or one call per point if that fails.
std::vector<double> OperatorValues(const py::object &f, const std::vector<double> &points) {
  py::object values;
  try {
    // The first attempt passes all radii in one array, which suits numpy expressions and costs a
    // single Python call.
    values = f(ArrayOf(points));
  } catch (const py::error_already_set &) {
    // Functions of one number, such as math.exp, fail on an array and land here. The first error
    // is dropped, but if a call for a single point fails too, that error reaches the caller.
    py::list each;
    for (const double r : points)
      each.append(f(r));
    values = each;
  }
  const char *not_finite = "the operator is not finite on the levels' grid";
  // Tested before the conversion, because numpy turns None into nan when asked for doubles and the
  // message could then no longer say that the function returned nothing, typically for want of a
  // return statement.
  if (values.is_none())
    throw py::value_error(std::string(not_finite) + " (it returned None)");
  // ensure gives an empty handle and clears the Python error instead of throwing, so the message
  // below can replace it. forcecast accepts integers, and c_style makes the data contiguous, which
  // the pointer range further down relies on.
  auto array = py::array_t<double, py::array::c_style | py::array::forcecast>::ensure(values);
  if (!array)
    throw py::value_error("the operator must return numbers");
  // A constant operator such as lambda r: 2.0 gives a zero-dimensional array; its value is
  // repeated for each point, so three points give 2.0, 2.0, 2.0.
  if (array.ndim() == 0) {
    if (!std::isfinite(*array.data()))
      throw py::value_error(std::string(not_finite) + " (it returned " + TextOf(values) + ")");
    return std::vector<double>(points.size(), *array.data());
  }
  // The dimension is tested as well as the size: an array of shape (n, 1) has the right number of
  // values but is refused.
  if (array.ndim() != 1 || static_cast<std::size_t>(array.size()) != points.size())
    throw py::value_error("the operator must return one value for each of the " +
                          std::to_string(points.size()) + " radii it is given");
  std::vector<double> result(array.data(), array.data() + array.size());
  for (const double value : result)
    if (!std::isfinite(value))
      throw py::value_error(not_finite);
  return result;
}

// The operator is Python code and must run with the lock held, so it is evaluated in full before
// the lock is released for the integration. Only a double crosses back, so no Python object is
// made while unlocked.
double OverlapOf(const Level &a, const Level &b, const py::object &f) {
  if (f.is_none()) {
    py::gil_scoped_release unlocked;
    return levels::Overlap(a, b);
  }
  // The radii come from the library for this very pair, in the same order as the Overlap call
  // below, so that values[i] belongs to the point the integration expects at i.
  const std::vector<double> values = OperatorValues(f, levels::OverlapPoints(a, b));
  py::gil_scoped_release unlocked;
  return levels::Overlap(a, b, values);
}

// One rovib.Level or a sequence of them, given as `name`.
std::vector<Level> LevelListOf(const py::object &levels_or_level, const char *name) {
  // A single level becomes a list of one, so FranckCondonOf needs no separate case for it.
  if (py::isinstance<Level>(levels_or_level))
    return {levels_or_level.cast<Level>()};
  const std::string rule = std::string(name) + " must be a rovib.Level or a sequence of them";
  // A string is iterable too; without this test the complaint would be about its first character
  // instead of the argument.
  if (py::isinstance<py::str>(levels_or_level) || !py::isinstance<py::iterable>(levels_or_level))
    throw py::type_error(rule + ", not " + py::repr(levels_or_level).cast<std::string>());
  std::vector<Level> result;
  for (const py::handle item : levels_or_level) {
    // The number reported is the count of items accepted so far, which is the zero-based index of
    // the bad one: [level, 3] names item 1.
    if (!py::isinstance<Level>(item))
      throw py::type_error(rule + ", not " + py::repr(item).cast<std::string>() + " (item " +
                           std::to_string(result.size()) + ")");
    // The cast copies the level with its wave function. The caller can then use the result with
    // the lock released, whatever Python does to the sequence meanwhile.
    result.push_back(item.cast<Level>());
  }
  return result;
}

py::array_t<double> FranckCondonOf(const py::object &lower, const py::object &upper) {
  const std::vector<Level> a = LevelListOf(lower, "lower"), b = LevelListOf(upper, "upper");
  levels::FranckCondonTable table;
  {
    // The inner block ends the release before the numpy array is created, since allocating a
    // Python object needs the lock. The table is declared outside so that it outlives the block.
    py::gil_scoped_release unlocked;
    table = levels::FranckCondon(a, b);
  }
  py::array_t<double> factors(
      {static_cast<py::ssize_t>(table.rows), static_cast<py::ssize_t>(table.columns)});
  for (std::size_t i = 0; i < table.rows; ++i)
    for (std::size_t j = 0; j < table.columns; ++j)
      factors.mutable_at(static_cast<py::ssize_t>(i), static_cast<py::ssize_t>(j)) =
          table.Factor(i, j);
  return factors;
}

// Python's own repr gives the shortest text that reads back as the same double: 0.1 stays "0.1",
// where std::to_string would print "0.100000" and lose digits beyond the sixth decimal.
std::string Repr(double value) {
  return py::repr(py::float_(value)).cast<std::string>();
}

// ---- the classes --------------------------------------------------------------------------

constexpr const char *kLevelDoc = R"(One converged level with its normalised wave function.

Made by `rovib.level` and `rovib.ladder`; it pickles, wave function and all. The attributes
are read-only and of the same types as the columns of `rovib.levels`' table.

Attributes
----------
v : int
    Vibrational quantum number (the nodes of the wave function).
J : float
    Rotational quantum number, as asked for.
E : float
    Energy in cm-1, on the potential's own energy scale.
Bv, Dv, Hv : float
    Rotational constants (cm-1) of this J's wave function, by Hutson's perturbation theory.
r_mean : float
    <r> in angstrom.
r_inner, r_outer : float
    Classical turning points in angstrom; ``turning_points`` is the pair.
passes : int
    Energy corrections taken.
warnings : str
    The warnings of the table's column: words joined by ";", or "-" for none.
r, psi : numpy.ndarray
    The grid (angstrom) and the wave function on it, normalised so that sum(psi**2) h = 1;
    read-only views of the level's own values.

Examples
--------
>>> import rovib
>>> co = rovib.Morse.from_constants(2169.81358, 13.28831, 1.128323, 6.856208638)
>>> level = rovib.level(co, 6.856208638, v=1)
>>> level.v, level.J, round(level.E, 4), level.warnings
(1, 0.0, 3224.8217, '-')
)";

void DefineLevel(py::module_ &m) {
  // No constructor is bound, so Python code gets a Level from the module's functions or from
  // unpickling, not by calling the class.
  py::class_<Level>(m, "Level", kLevelDoc)
      .def_readonly("v", &Level::v)
      .def_readonly("J", &Level::J)
      .def_readonly("E", &Level::E, "cm-1, on the potential's own energy scale")
      .def_readonly("Bv", &Level::Bv, "cm-1: <psi|hbar^2/(2 mu r^2)|psi> of this J's level")
      .def_readonly("Dv", &Level::Dv, "cm-1")
      .def_readonly("Hv", &Level::Hv, "cm-1")
      .def_readonly("r_mean", &Level::r_mean, "<r>, angstrom")
      .def_readonly("r_inner", &Level::r_inner, "inner classical turning point, angstrom")
      .def_readonly("r_outer", &Level::r_outer, "outer classical turning point, angstrom")
      .def_readonly("width", &Level::width, "FWHM of a quasibound level, cm-1 (0: bound)")
      .def_readonly("quasibound", &Level::quasibound,
                    "above the asymptote, behind the centrifugal barrier")
      .def_property_readonly("turning_points",
                             [](const Level &l) { return py::make_tuple(l.r_inner, l.r_outer); })
      .def_readonly("passes", &Level::passes)
      .def_property_readonly("warnings", &WarningText,
                             "the words of the table's warnings column joined by \";\", or "
                             "\"-\" for none")
      .def_property_readonly(
          "r", [](const py::object &self) { return ViewOf(self.cast<const Level &>().r, self); },
          "the grid, angstrom")
      .def_property_readonly(
          "psi",
          [](const py::object &self) { return ViewOf(self.cast<const Level &>().psi, self); },
          "the wave function on r, normalised: sum psi^2 h = 1")
      .def("__repr__",
           [](const Level &l) {
             return "rovib.Level(v=" + std::to_string(l.v) + ", J=" + Repr(l.J) +
                    ", E=" + Repr(l.E) + ")";
           })
      .def(py::pickle(
          [](const Level &l) {
            // The setter below reads these nine slots by position, with seven of the doubles
            // nested in slot 2. New fields belong at the end, or existing pickles would be read
            // into the wrong members.
            return py::make_tuple(
                l.v, l.J, py::make_tuple(l.E, l.Bv, l.Dv, l.Hv, l.r_mean, l.r_inner, l.r_outer),
                l.passes, l.warnings, l.r, l.psi, l.width, l.quasibound);
          },
          [](const py::tuple &t) {
            Level l;
            l.v = t[0].cast<int>();
            l.J = t[1].cast<double>();
            // at() throws when fewer than seven values are stored, so a truncated tuple raises an
            // error instead of reading past the vector.
            const auto values = t[2].cast<std::vector<double>>();
            l.E = values.at(0);
            l.Bv = values.at(1);
            l.Dv = values.at(2);
            l.Hv = values.at(3);
            l.r_mean = values.at(4);
            l.r_inner = values.at(5);
            l.r_outer = values.at(6);
            l.passes = t[3].cast<int>();
            l.warnings = t[4].cast<std::vector<std::string>>();
            l.r = t[5].cast<std::vector<double>>();
            l.psi = t[6].cast<std::vector<double>>();
            // A tuple of seven slots ends at psi; width and quasibound then keep the values a new
            // Level starts with. A size above 8 guarantees that slots 7 and 8 both exist.
            if (t.size() > 8) { // a level pickled with its width
              l.width = t[7].cast<double>();
              l.quasibound = t[8].cast<bool>();
            }
            return l;
          }));
}

} // namespace
} // namespace rovib::python

// The name must match the extension's file name, because Python looks up an init function built
// from it.
PYBIND11_MODULE(_rovib, m) {
  using namespace rovib::python;
  m.doc() = "The compiled part of the package rovib (import rovib, not this).";
  m.attr("__version__") = ROVIB_VERSION;
  // With ValueError as its base, one except ValueError clause catches the library's errors along
  // with the argument checks thrown as py::value_error.
  py::register_exception<rovib::levels::LevelError>(m, "LevelError", PyExc_ValueError);
  DefineCancelled(m);
  DefinePotentials(m);
  // Comes before the functions using Level are bound: pybind11 writes signatures at that moment
  // and would put the raw C++ type name there for a class it does not know yet.
  DefineLevel(m);
  DefineMolecules(m);
  DefineTransitions(m);
  // The package's wrappers give these their signatures, defaults and documentation.
  m.def("levels", &Levels);
  // Bound without argument names, these functions accept positional arguments only, all of them,
  // in the order of the C++ parameters. Reordering parameters means changing the wrappers too.
  m.def("ladder", &Ladder);
  m.def("level", &OneLevel);
  m.def("overlap", &OverlapOf);
  m.def("franck_condon", &FranckCondonOf);
}
