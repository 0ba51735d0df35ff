// rovib.Dipole, rovib.transitions, rovib.lifetimes and rovib.partition_function on the level
// library's line lists: the same calls as rovib-levels --transitions, so the same numbers to the
// last bit; the computations run with the interpreter's lock released.
#include "transitions.h"

#include "call_support.h"
#include "levels/dipole.h"
#include "levels/levels.h"
#include "levels/partition.h"
#include "levels/transitions.h"
#include "potentials.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <optional>
#include <pybind11/numpy.h>
#include <pybind11/stl.h>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

namespace py = pybind11;
using namespace py::literals;

namespace rovib::python {
namespace {

// The request of the shared arguments for a line list: the wave functions kept, of Lambda's
// state; jobs None (only a direct call of the extension's function) is a thread per processor.
levels::LevelRequest RequestOf(const py::object &J, const py::object &v, const py::object &grid,
                               const py::object &tolerance, const py::object &jobs, int Lambda) {
  // None is replaced before the shared parser sees it. hardware_concurrency may return 0 when the
  // count is unknown, hence the floor of one thread.
  levels::LevelRequest request = python::RequestOf(
      J, v, grid, tolerance,
      jobs.is_none() ? py::int_(std::max(1u, std::thread::hardware_concurrency())) : jobs);
  if (Lambda < 0)
    throw py::value_error("Lambda must be 0 or above");
  // The same Lambda must also go into StateInfo, which both callers fill in themselves; the levels
  // and the line strengths would otherwise describe different states.
  request.Omega = Lambda;
  // Transition moments are integrals over the wave functions of both levels, so the line list
  // cannot be made from energies alone.
  request.wavefunctions = true;
  return request;
}

levels::NuclearSpinWeights WeightsOf(const py::object &weights) {
  // None leaves the weights as the library initialises them.
  if (weights.is_none())
    return {};
  const std::vector<double> pair = DoublesOf(weights, "nuclear_spin_weights");
  if (pair.size() != 2)
    throw py::value_error("nuclear_spin_weights must be [even J, odd J], e.g. [1, 3] for H2");
  // The order is even J first, then odd: [1, 3] gives weight 1 to J = 0, 2, 4 and weight 3 to J =
  // 1, 3, 5.
  return {pair[0], pair[1]};
}

levels::EnergyOrigin OriginOf(const std::string &origin) {
  // The match is exact, including case: "Lowest" is refused, and the error quotes the text
  // received.
  if (origin == "potential")
    return levels::EnergyOrigin::Potential;
  if (origin == "lowest")
    return levels::EnergyOrigin::Lowest;
  throw py::value_error("energy_origin must be \"potential\" or \"lowest\", not \"" + origin +
                        "\"");
}

levels::DipoleFunction DipoleOf(const py::object &dipole) {
  // The cast returns a copy, so the computation does not depend on the Python object once this
  // function has returned.
  if (py::isinstance<levels::DipoleFunction>(dipole))
    return dipole.cast<levels::DipoleFunction>();
  // A bare number is shorthand for a constant moment in debye: 0.5 acts like Dipole(0.5).
  if (IsNumber(dipole))
    return levels::DipoleFunction(
        levels::DipoleConstant{NumberOf(dipole, "dipole must be a rovib.Dipole or a number")});
  throw py::type_error("dipole must be a rovib.Dipole or a number (debye), not " +
                       py::repr(dipole).cast<std::string>());
}

// The levels and the line list of one state, computed without the lock.
struct Computed {
  // The list refers to levels by their index in this table, so the two must stay together and the
  // levels must not be reordered or filtered on their own.
  levels::LevelTable table;
  levels::LineList list;
};

Computed Compute(const py::object &potential, double reduced_mass, const py::object &dipole,
                 levels::LevelRequest request, const levels::StateInfo &state,
                 const levels::TransitionRequest &lines, const py::object &cancel_request) {
  // Both Python objects are turned into C++ values here, while the lock is held; the callable
  // below must not touch a Python object. Errors of type surface before any level is computed.
  const levels::PotentialForm form = FormOf(potential);
  const levels::DipoleFunction function = DipoleOf(dipole);
  return Interruptible(CancelRequest(cancel_request), [&](const std::atomic<bool> *cancel) {
    // The request is this function's own copy, so the flag's address is not left behind in the
    // caller's request.
    request.cancel = cancel;
    Computed computed;
    computed.table = levels::ComputeLevels(form, reduced_mass, request);
    // The lines join levels of this table, so the requested J and v must cover both ends of a
    // wanted line: v = 1 alone yields no line down to v = 0.
    computed.list = levels::ComputeLineList(computed.table, state, function, lines);
    return computed;
  });
}

py::dict Transitions(const py::object &potential, double reduced_mass, const py::object &dipole,
                     const py::object &J, const py::object &v, const py::object &T,
                     const py::object &grid, const py::object &tolerance, const py::object &jobs,
                     int Lambda, const py::object &nuclear_spin_weights,
                     const py::object &abundance, const std::string &energy_origin,
                     const py::object &min_A, const py::object &min_intensity,
                     const py::object &dv_max, const std::string &branches, bool quasibound,
                     const py::object &cancel) {
  // All arguments are converted and checked before Compute is called, so a mistake in the last of
  // them does not cost a full level calculation first.
  levels::LevelRequest request = RequestOf(J, v, grid, tolerance, jobs, Lambda);
  request.quasibound = quasibound;
  levels::StateInfo state;
  state.Lambda = Lambda;
  state.weights = WeightsOf(nuclear_spin_weights);
  levels::TransitionRequest lines;
  lines.T = NumberOf(T, "T must be a number (K)");
  lines.abundance = NumberOf(abundance, "abundance must be a number");
  lines.origin = OriginOf(energy_origin);
  lines.min_A = NumberOf(min_A, "min_A must be a number (s-1)");
  lines.min_intensity = NumberOf(min_intensity, "min_intensity must be a number");
  // None leaves the library's own setting for the largest change of v in place.
  if (!dv_max.is_none())
    lines.dv_max = WholeOf(dv_max, "dv_max must be a whole number");
  // Each letter is checked, but order and repetition do not matter: "RP" and "PRR" select the same
  // two branches. An empty string passes and switches all three off.
  for (char c : branches)
    if (c != 'P' && c != 'Q' && c != 'R')
      throw py::value_error("branches must be letters of \"PQR\", not \"" + branches + "\"");
  lines.P = branches.find('P') != std::string::npos;
  lines.Q = branches.find('Q') != std::string::npos;
  lines.R = branches.find('R') != std::string::npos;
  // Taken from the finished request and not from the argument, so that None has already become a
  // thread count and both stages use the same number.
  lines.jobs = request.jobs;
  const Computed computed = Compute(potential, reduced_mass, dipole, request, state, lines, cancel);
  WarnMissing(computed.table);
  // The variable shares its name with the namespace. levels::Line below still compiles because
  // lookup in front of :: skips variables, while levels[...] means this vector.
  const auto &levels = computed.table.levels;
  const auto &list = computed.list;
  const auto n = static_cast<py::ssize_t>(list.lines.size());
  // One row per line of the list, not per level; a level taking part in several lines appears in
  // several rows. The integer arrays start uninitialised and are filled at each k.
  py::array_t<std::int64_t> v_upper(n), v_lower(n);
  std::vector<double> upper_J, lower_J, E_upper, E_lower, wavenumber, moment, honl_london, A,
      intensity;
  py::list branch;
  for (py::ssize_t k = 0; k < n; ++k) {
    const levels::Line &line = list.lines[static_cast<std::size_t>(k)];
    // line.upper and line.lower are positions in the table's vector, not quantum numbers; v and J
    // have to be read from the levels found there.
    const levels::Level &a = levels[line.upper], &b = levels[line.lower];
    v_upper.mutable_at(k) = a.v;
    v_lower.mutable_at(k) = b.v;
    upper_J.push_back(a.J);
    lower_J.push_back(b.J);
    // Energies come from the list's terms and not from Level::E, because energy_origin was given
    // to the line request and the table knows nothing of it. The terms are indexed by level, as
    // `levels` is, and not by k.
    E_upper.push_back(list.upper_term[line.upper]);
    E_lower.push_back(list.lower_term[line.lower]);
    wavenumber.push_back(line.wavenumber);
    branch.append(levels::BranchName(line.branch));
    moment.push_back(line.moment);
    honl_london.push_back(line.honl_london);
    A.push_back(line.A);
    intensity.push_back(line.intensity);
  }
  // Insertion order fixes the column order, which should stay in step with the list in the
  // docstring of "transitions".
  py::dict columns;
  columns["v_upper"] = v_upper;
  columns["J_upper"] = ArrayOf(upper_J);
  columns["v_lower"] = v_lower;
  columns["J_lower"] = ArrayOf(lower_J);
  columns["E_upper"] = ArrayOf(E_upper);
  columns["E_lower"] = ArrayOf(E_lower);
  columns["wavenumber"] = ArrayOf(wavenumber);
  // The fixed one-character type suits the letters P, Q and R; a longer name would be cut to its
  // first character. It also keeps the column textual when there are no lines, where numpy would
  // otherwise choose float64.
  columns["branch"] = py::module_::import("numpy").attr("array")(branch, "dtype"_a = "<U1");
  columns["moment"] = ArrayOf(moment);
  columns["honl_london"] = ArrayOf(honl_london);
  columns["A"] = ArrayOf(A);
  columns["intensity"] = ArrayOf(intensity);
  return columns;
}

py::dict Lifetimes(const py::object &potential, double reduced_mass, const py::object &dipole,
                   const py::object &J, const py::object &v, const py::object &grid,
                   const py::object &tolerance, const py::object &jobs, int Lambda,
                   const std::string &energy_origin, const py::object &cancel) {
  // Runs the same two stages as Transitions but sets only the origin and the thread count.
  // Temperature, abundance, thresholds and branches stay as the library initialises them.
  const levels::LevelRequest request = RequestOf(J, v, grid, tolerance, jobs, Lambda);
  levels::StateInfo state;
  state.Lambda = Lambda;
  levels::TransitionRequest lines;
  lines.origin = OriginOf(energy_origin);
  lines.jobs = request.jobs;
  const Computed computed = Compute(potential, reduced_mass, dipole, request, state, lines, cancel);
  WarnMissing(computed.table);
  const auto &levels = computed.table.levels;
  // One row per level here, including levels with no line below them, whose lifetime is infinite.
  const auto n = static_cast<py::ssize_t>(levels.size());
  py::array_t<std::int64_t> vs(n);
  std::vector<double> Js;
  for (py::ssize_t k = 0; k < n; ++k) {
    vs.mutable_at(k) = levels[static_cast<std::size_t>(k)].v;
    Js.push_back(levels[static_cast<std::size_t>(k)].J);
  }
  py::dict columns;
  columns["v"] = vs;
  columns["J"] = ArrayOf(Js);
  // Both columns are taken whole from the list and rely on its per-level vectors having the order
  // and length of table.levels, the source of v and J above.
  columns["E"] = ArrayOf(computed.list.upper_term);
  // Decay rates add, and the lifetime is the inverse of the sum: lines with A of 30 and 20 per
  // second give 1 / 50 = 0.02 s.
  columns["lifetime"] = ArrayOf(computed.list.lifetime);
  return columns;
}

// The levels of a rovib.levels table (a dict with "v", "J" and "E") or of a list of rovib.Level.
std::vector<levels::Level> LevelsOf(const py::object &table) {
  std::vector<levels::Level> result;
  // A dict has to be recognised before the general loop, because iterating over one yields its
  // keys and not its rows.
  if (py::isinstance<py::dict>(table)) {
    const auto columns = table.cast<py::dict>();
    for (const char *key : {"v", "J", "E"})
      if (!columns.contains(key))
        throw py::value_error(std::string("levels needs the columns v, J and E; it has no ") + key);
    const std::vector<double> v = DoublesOf(columns["v"], "levels[\"v\"]");
    const std::vector<double> J = DoublesOf(columns["J"], "levels[\"J\"]");
    const std::vector<double> E = DoublesOf(columns["E"], "levels[\"E\"]");
    // The loop below indexes all three vectors by the length of v, so unequal columns would read
    // past the end of a shorter one.
    if (v.size() != J.size() || J.size() != E.size())
      throw py::value_error("levels' columns v, J and E differ in length");
    for (std::size_t i = 0; i < v.size(); ++i) {
      // Just the three columns are filled in; the other members, wave function included, keep
      // their initial values. This is enough for a sum over energies and J.
      levels::Level level;
      // The column was read as doubles; a whole v survives that exactly, so the cast gives back
      // the same integer.
      level.v = static_cast<int>(v[i]);
      level.J = J[i];
      level.E = E[i];
      result.push_back(level);
    }
    return result;
  }
  for (const py::handle item : table) {
    const auto &level = item.cast<const levels::Level &>();
    // Copies three scalars instead of the whole Level, which would bring along the r and psi
    // vectors for nothing.
    levels::Level copy;
    copy.v = level.v;
    copy.J = level.J;
    copy.E = level.E;
    result.push_back(copy);
  }
  return result;
}

py::object PartitionOf(const py::object &table, const py::object &T,
                       const py::object &nuclear_spin_weights, int Lambda) {
  // Turns either kind of input into plain C++ levels while the lock is held, so that the sums can
  // run without it.
  const std::vector<levels::Level> levels = LevelsOf(table);
  const levels::NuclearSpinWeights weights = WeightsOf(nuclear_spin_weights);
  // The kind of T decides the kind of result: a number gives a Python float, a sequence gives an
  // array with one value per temperature.
  if (IsNumber(T)) {
    const double temperature = NumberOf(T, "T must be a number or an array of numbers (K)");
    // Declared outside the block because the float object returned afterwards may only be created
    // once the lock is held again.
    double Q = 0;
    {
      py::gil_scoped_release unlocked;
      // By the formula in the docstring, a single level with J = 0 and spin weight 1 gives Q = 1
      // at any T for Lambda = 0, and Q = 2 for Lambda above 0.
      Q = levels::PartitionFunction(levels, temperature, Lambda, weights).Q;
    }
    return py::float_(Q);
  }
  const std::vector<double> temperatures = DoublesOf(T, "T");
  // Sized in advance and written by index, so the unlocked loop touches nothing but C++ memory.
  std::vector<double> Q(temperatures.size());
  {
    // Released once around the whole loop, not for each temperature. If a call throws, leaving the
    // block takes the lock back before pybind11 turns the exception into a Python one.
    py::gil_scoped_release unlocked;
    for (std::size_t k = 0; k < temperatures.size(); ++k)
      Q[k] = levels::PartitionFunction(levels, temperatures[k], Lambda, weights).Q;
  }
  return ArrayOf(Q);
}

// The unit `text` names among the library's two `names` (a unit's value is its place there), as
// the argument `name`.
template <typename Unit>
Unit UnitOf(const std::string_view (&names)[2], const std::string &text, const char *name) {
  // The index found is cast straight to the enumerator, so the names and the enumerators must keep
  // the same order. StateOf does the reverse, from enumerator to name.
  for (std::size_t i = 0; i < 2; ++i)
    if (names[i] == text)
      return static_cast<Unit>(i);
  throw py::value_error(std::string(name) + " must be \"" + std::string(names[0]) + "\" or \"" +
                        std::string(names[1]) + "\", not \"" + text + "\"");
}

levels::DipoleFunction MakeDipole(const py::object &value, const py::object &coefficients,
                                  const py::object &r_ref, const py::object &r, const py::object &M,
                                  const std::string &r_unit, const std::string &moment_unit) {
  // Each test counts as 0 or 1, so the sum is the number of forms given: value together with r
  // makes 2 and is refused, and M or r_ref alone makes 0 and is refused too.
  const int forms = !value.is_none() + !coefficients.is_none() + !r.is_none();
  if (forms != 1)
    throw py::value_error("give one form: value (constant), coefficients and r_ref (polynomial), "
                          "or r and M (points)");
  if (!value.is_none())
    return levels::DipoleFunction(
        levels::DipoleConstant{NumberOf(value, "value must be a number (debye)")});
  if (!coefficients.is_none()) {
    if (r_ref.is_none())
      throw py::value_error("a polynomial needs r_ref (angstrom)");
    // With coefficients [0.1, 2.0] and r_ref 1.1, the moment at r = 1.2 is 0.1 + 2.0 * 0.1 = 0.3
    // debye.
    return levels::DipoleFunction(
        levels::DipolePolynomial{NumberOf(r_ref, "r_ref must be a number (angstrom)"),
                                 DoublesOf(coefficients, "coefficients")});
  }
  // Reaching this point means that r is the one form given, so only M can still be absent.
  if (M.is_none())
    throw py::value_error("points need M as well as r");
  levels::DipolePoints points;
  points.r = DoublesOf(r, "r");
  points.M = DoublesOf(M, "M");
  // The numbers are stored as given, with their units beside them, and are not converted here.
  // That lets a pickled dipole return the points the user supplied.
  points.r_unit = UnitOf<levels::LengthUnit>(levels::kLengthUnitNames, r_unit, "r_unit");
  points.moment_unit =
      UnitOf<levels::MomentUnit>(levels::kMomentUnitNames, moment_unit, "moment_unit");
  return levels::DipoleFunction(points);
}

// A dipole's form as a tuple for pickling: ("constant", value), ("polynomial", r_ref,
// coefficients) or ("points", r, M, r_unit, moment_unit).
py::tuple StateOf(const levels::DipoleForm &form) {
  // get_if yields null when the variant holds another form, so the tests fall through in turn. The
  // std::get after them throws for anything but points, so a new form needs its own branch here
  // and in DipoleOfState.
  if (const auto *constant = std::get_if<levels::DipoleConstant>(&form))
    return py::make_tuple("constant", constant->value);
  if (const auto *polynomial = std::get_if<levels::DipolePolynomial>(&form))
    return py::make_tuple("polynomial", polynomial->r_ref, polynomial->coefficients);
  const auto &points = std::get<levels::DipolePoints>(form);
  // Units are written as names because DipoleOfState hands them to MakeDipole, which reads names;
  // the stored state then does not depend on enumerator values.
  return py::make_tuple(
      "points", points.r, points.M,
      std::string(levels::kLengthUnitNames[static_cast<std::size_t>(points.r_unit)]),
      std::string(levels::kMomentUnitNames[static_cast<std::size_t>(points.moment_unit)]));
}

// Rebuilds through MakeDipole, so a restored dipole passes the same checks as one made by the
// constructor. The unit names given for the first two forms are placeholders that MakeDipole does
// not read there.
levels::DipoleFunction DipoleOfState(const py::tuple &state) {
  const std::string form = state[0].cast<std::string>();
  const py::object none = py::none();
  if (form == "constant")
    return MakeDipole(state[1], none, none, none, none, "angstrom", "debye");
  // The slots are swapped on purpose: the tuple holds r_ref before the coefficients, while
  // MakeDipole takes the coefficients first. ("polynomial", 1.1, [0.1, 2.0]) becomes coefficients
  // [0.1, 2.0] about r_ref 1.1.
  if (form == "polynomial")
    return MakeDipole(none, state[2], state[1], none, none, "angstrom", "debye");
  // Any other tag is read as points, in the slot order StateOf writes: r, M, length unit, moment
  // unit.
  return MakeDipole(none, none, none, state[1], state[2], state[3].cast<std::string>(),
                    state[4].cast<std::string>());
}

} // namespace

void DefineTransitions(py::module_ &m) {
  // MakeDipole and the functions below recognise an argument left out by this None, which is why
  // their optional parameters are py::object and not C++ numbers.
  const auto none = py::none();
  py::class_<levels::DipoleFunction>(
      m, "Dipole",
      "A dipole (or transition) moment function M(r) in debye of r in angstrom: Dipole(value), "
      "Dipole(coefficients=[M0, M1, ...], r_ref=R) for sum M_k (r - R)^k, or Dipole(r=..., "
      "M=..., r_unit=\"angstrom\"|\"bohr\", moment_unit=\"debye\"|\"au\") for points joined by "
      "a cubic spline (beyond the ends M keeps the end's value).")
      .def(py::init(&MakeDipole), "value"_a = none, "coefficients"_a = none, "r_ref"_a = none,
           "r"_a = none, "M"_a = none, "r_unit"_a = "angstrom", "moment_unit"_a = "debye")
      .def(
          "__call__",
          [](const levels::DipoleFunction &dipole, const py::object &r) -> py::object {
            // A number gives a number back; anything else is read as a one-dimensional list of
            // radii.
            if (IsNumber(r))
              return py::float_(dipole(NumberOf(r, "r must be a number or an array of numbers")));
            // DoublesOf returns a separate vector, so overwriting the radii with the moments in
            // place does not alter the caller's array.
            std::vector<double> values = DoublesOf(r, "r");
            for (double &value : values)
              value = dipole(value);
            return ArrayOf(values);
          },
          "r"_a, "M (debye) at r (angstrom), a number or a one-dimensional array")
      .def("__repr__",
           [](const levels::DipoleFunction &dipole) {
             return "rovib.Dipole(" + dipole.Note() + ")";
           })
      .def(py::pickle([](const levels::DipoleFunction &dipole) { return StateOf(dipole.Form()); },
                      [](const py::tuple &state) { return DipoleOfState(state); }));

  // pybind11 pairs these names with the parameters of Transitions by position. Reordering one
  // without the other can still compile and would send values to the wrong parameter.
  m.def("transitions", &Transitions, "potential"_a, "reduced_mass"_a, "dipole"_a, "J"_a = 0,
        "v"_a = "all", "T"_a = 296.0, "grid"_a = none, "tolerance"_a = none, "jobs"_a = none,
        "Lambda"_a = 0, "nuclear_spin_weights"_a = none, "abundance"_a = 1.0,
        "energy_origin"_a = "potential", "min_A"_a = 0.0, "min_intensity"_a = 0.0,
        "dv_max"_a = none, "branches"_a = "PQR", "quasibound"_a = false, "cancel"_a = none,
        "The line list of one state as rovib-levels --transitions prints it: a dict of numpy "
        "arrays, one per column (v_upper J_upper v_lower J_lower E_upper E_lower wavenumber "
        "branch moment honl_london A intensity), by upper level then lower level.");
  // The names follow the parameters of Lifetimes, which has no quasibound, T or threshold
  // arguments, so passing one of those raises TypeError.
  m.def("lifetimes", &Lifetimes, "potential"_a, "reduced_mass"_a, "dipole"_a, "J"_a = 0,
        "v"_a = "all", "grid"_a = none, "tolerance"_a = none, "jobs"_a = none, "Lambda"_a = 0,
        "energy_origin"_a = "potential", "cancel"_a = none,
        "The radiative lifetime (s) of each level, 1 / sum A over every line to the levels below "
        "it among those computed (inf for none): a dict of numpy arrays v, J, E, lifetime.");
  // "levels" accepts the dict of columns or Level objects because PartitionOf takes a plain object
  // and sorts out the kind itself.
  m.def("partition_function", &PartitionOf, "levels"_a, "T"_a, "nuclear_spin_weights"_a = none,
        "Lambda"_a = 0,
        "Q(T) = sum g_ns (2 - delta(0, Lambda)) (2J + 1) exp(-c2 (E - E_lowest) / T) over the "
        "levels (a rovib.levels table or a list of rovib.Level), for T in K (a number or an "
        "array).");
}

} // namespace rovib::python
