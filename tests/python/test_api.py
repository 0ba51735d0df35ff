# The package's conventions: its version, numpydoc docstrings whose examples run, real
# signatures that the stubs repeat, LevelError, the table's attributes and one type per quantity,
# ranges as the program reads them, and the refusals the program makes.
import ast
import doctest
import inspect
import math
import pickle
import re

import numpy as np
import pytest
import rovib
import rovib.dask

from conftest import CO_MASS, SOURCE_DIR

FUNCTIONS = ["levels", "ladder", "level", "overlap", "franck_condon", "atomic_mass",
             "reduced_mass", "transitions", "lifetimes", "partition_function", "isotopologues"]
CLASSES = ["Level", "LevelError", "Cancelled", "LevelTable", "Grid", "MissingLevel"]
# Morse, Series and Points are documented by their own code; their examples run here too.
POTENTIALS = ["Morse", "Series", "Points"]


def test_the_version_is_the_programs():
    text = (SOURCE_DIR / "CMakeLists.txt").read_text()
    version = re.search(r"project\(rovib VERSION ([0-9.]+)", text).group(1)
    assert rovib.__version__ == version


def documented():
    yield "rovib", rovib
    for name in FUNCTIONS + CLASSES + POTENTIALS:
        yield name, getattr(rovib, name)
    yield "LevelTable.to_frame", rovib.LevelTable.to_frame
    yield "rovib.dask", rovib.dask
    yield "rovib.dask.cancel_flag", rovib.dask.cancel_flag


@pytest.mark.parametrize("name, item", list(documented()), ids=lambda x: x if isinstance(x, str) else "")
def test_the_docstring_examples_run(name, item):
    pytest.importorskip("pandas")
    finder = doctest.DocTestFinder(recurse=False)
    tests = finder.find(item, name, globs={"rovib": rovib, "np": np})
    examples = sum(len(test.examples) for test in tests)
    if name in POTENTIALS and examples == 0:
        return
    assert examples > 0, name
    runner = doctest.DocTestRunner(optionflags=doctest.ELLIPSIS)
    for test in tests:
        runner.run(test)
    assert runner.summarize(verbose=False).failed == 0, name


@pytest.mark.parametrize("name", FUNCTIONS + CLASSES + ["LevelTable.to_frame"])
def test_the_docstrings_have_numpydoc_sections(name):
    item = rovib
    for part in name.split("."):
        item = getattr(item, part)
    wanted = {"Examples"}
    if inspect.isfunction(item):
        wanted |= {"Returns", "Raises"} | ({"Parameters"} if name in FUNCTIONS else set())
    elif name not in ("LevelError", "Cancelled"):
        wanted |= {"Attributes"}
    text = inspect.getdoc(item)
    for section in wanted:
        assert re.search(rf"^{section}\n-{{{len(section)}}}$", text, re.M), (name, section)
    # Each parameter is described.
    if name in FUNCTIONS:
        for parameter in inspect.signature(item).parameters:
            assert re.search(rf"^{parameter}\b.* : ", text, re.M) or \
                re.search(rf"^\w+, {parameter} : |^{parameter}, \w+ : ", text, re.M), \
                (name, parameter)


def stub_functions():
    tree = ast.parse((SOURCE_DIR / "python" / "rovib" / "__init__.pyi").read_text())
    names = {node.name for node in tree.body if isinstance(node, (ast.FunctionDef, ast.ClassDef))
             and not node.name.startswith("_")}  # not the stubs' own helper types
    functions = {node.name: node for node in tree.body if isinstance(node, ast.FunctionDef)}
    return names, functions


def test_the_stubs_name_every_public_object_with_its_signature():
    assert (SOURCE_DIR / "python" / "rovib" / "py.typed").exists()
    names, functions = stub_functions()
    assert names == set(rovib.__all__)
    for name in FUNCTIONS:
        real = inspect.signature(getattr(rovib, name))
        stub = functions[name].args
        assert [a.arg for a in stub.args] == list(real.parameters), name
        defaults = [ast.literal_eval(d) for d in stub.defaults]
        real_defaults = [p.default for p in real.parameters.values()
                         if p.default is not inspect.Parameter.empty]
        assert defaults == real_defaults, name


def test_level_error_is_a_value_error_caught_by_name(co_x):
    assert issubclass(rovib.LevelError, ValueError)
    with pytest.raises(rovib.LevelError, match="reduced mass must be a positive"):
        rovib.levels(co_x, -1.0)
    with pytest.raises(rovib.LevelError, match="grid: need 0 < r_min < r_max"):
        rovib.levels(co_x, CO_MASS, grid=(3.0, 0.7, 1000))


def test_the_table_keeps_what_the_programs_table_has(co_x):
    with pytest.warns(RuntimeWarning, match="no level v = 90 at J = 1") as warned:
        table = rovib.levels(co_x, CO_MASS, J=[0, 1], v=[0, 1, 90], grid=(0.7, 3.0, 20000))
    assert warned[0].filename == __file__  # the caller's line, not the package's
    assert isinstance(table, dict) and isinstance(table, rovib.LevelTable)
    assert table.grid == rovib.Grid(0.7, 3.0, 20000) and table.grid.intervals == 20000
    assert [(m.v, m.J) for m in table.missing] == [(90, 0.0), (90, 1.0)]
    assert all(isinstance(m, rovib.MissingLevel) and "bound level" in m.reason
               for m in table.missing)
    assert any(note.startswith("grid: as given: 0.7 to 3 angstrom") for note in table.notes)
    assert table.asymptote == pytest.approx(co_x.De)
    assert table.reduced_mass == CO_MASS
    # The grid goes back in as it is; the table pickles with its attributes.
    again = rovib.levels(co_x, CO_MASS, J=[0, 1], v=[0, 1], grid=table.grid)
    assert np.array_equal(again["E"], table["E"])
    copy = pickle.loads(pickle.dumps(table))
    assert (copy.notes, copy.grid, copy.missing) == (table.notes, table.grid, table.missing)
    assert np.array_equal(copy["Bv"], table["Bv"])

    pandas = pytest.importorskip("pandas")
    frame = table.to_frame()
    assert frame.equals(pandas.DataFrame(table))
    assert frame.attrs["notes"] == table.notes and frame.attrs["grid"] == table.grid


def test_the_table_and_the_levels_have_the_same_types(co_x):
    table = rovib.levels(co_x, CO_MASS, J=[0, 2.5], v=[0, 1])
    levels = rovib.ladder(co_x, CO_MASS, J=[0, 2.5], v=[0, 1])
    for k, level in enumerate(levels):
        for name in ["v", "J", "E", "Bv", "passes", "warnings"]:
            value = table[name][k]
            assert getattr(level, name) == value, name
            assert isinstance(getattr(level, name), type(value.item() if hasattr(value, "item")
                                                         else value)), name
    assert table["J"].dtype == np.float64 and isinstance(levels[0].J, float)
    assert table["v"].dtype == np.int64 and isinstance(levels[0].v, int)
    assert all(isinstance(w, str) for w in table["warnings"]) and levels[0].warnings == "-"
    # Warnings are one text in both: the words joined by ";".
    grid = (0.9, 1.6, 300)
    narrow = rovib.levels(co_x, CO_MASS, v=[5, 20], grid=grid)
    assert narrow["warnings"].tolist() == ["tail-left", "tail-left;tail-right"]
    assert [lv.warnings for lv in rovib.ladder(co_x, CO_MASS, v=[5, 20], grid=grid)] == \
        narrow["warnings"].tolist()


RANGES = {
    "v 0..3": (dict(v="0..3"), [0, 1, 2, 3], [0.0] * 4),
    "J 0.5..2.5": (dict(J="0.5..2.5", v=[0]), [0, 0, 0], [0.5, 1.5, 2.5]),
    "J 1..2 v 4..5": (dict(J=" 1 .. 2", v="4..5"), [4, 5, 4, 5], [1.0, 1.0, 2.0, 2.0]),
}


@pytest.mark.parametrize("case", RANGES)
def test_ranges_are_read_as_the_program_reads_them(case, co_x):
    arguments, v, J = RANGES[case]
    table = rovib.levels(co_x, CO_MASS, **arguments)
    assert (table["v"].tolist(), table["J"].tolist()) == (v, J)


REFUSED = {
    "J past the int range": (dict(J="2147483646..2147483647"), rovib.LevelError,
                             'J: the range "2147483646..2147483647" reaches beyond 999999999'),
    "J range too long": (dict(J="0..100000000"), rovib.LevelError,
                         'J: the range "0..100000000" holds more than 100000 values'),
    "J range empty": (dict(J="3..1"), rovib.LevelError, 'J: the range "3..1" is empty'),
    "J mixed range": (dict(J="0..2.5"), rovib.LevelError, 'J: "0..2.5" is no range'),
    "v half range": (dict(v="0.5..1.5"), rovib.LevelError, 'v: "0.5..1.5" is no range'),
    "v not all": (dict(v="every"), rovib.LevelError, 'v: "every" is no range'),
    "J twice": (dict(J=[0, 0]), rovib.LevelError, "J asks for 0 twice"),
    "J twice in an array": (dict(J=np.array([1.5, 0, 1.5])), rovib.LevelError,
                            "J asks for 1.5 twice"),
    "v twice": (dict(v=[3, 1, 3]), rovib.LevelError, "v asks for 3 twice"),
    "no v": (dict(v=[]), rovib.LevelError, "v must not be empty"),
    "no J": (dict(J=np.array([])), rovib.LevelError, "J must not be empty"),
}


@pytest.mark.parametrize("case", REFUSED)
def test_the_programs_refusals(case, co_x):
    arguments, error, message = REFUSED[case]
    with pytest.raises(error, match=re.escape(message)):
        rovib.levels(co_x, CO_MASS, **arguments)


def test_a_long_list_of_v_is_checked_for_twins_quickly(co_x):
    with pytest.raises(rovib.LevelError, match="v asks for 199999 twice"):
        rovib.levels(co_x, CO_MASS, v=list(range(200000)) + [199999])


@pytest.fixture(scope="module")
def pair(co_x):
    return rovib.ladder(co_x, CO_MASS, v=[0, 1])


OPERATORS = {
    "a scalar NaN": (lambda r: math.nan, ValueError, "not finite on the levels' grid"),
    "a numpy NaN": (lambda r: np.float64("nan"), ValueError, "not finite"),
    "an infinity": (lambda r: math.inf, ValueError, "not finite"),
    "None": (lambda r: None, ValueError, "not finite on the levels' grid .it returned None"),
    "a NaN array": (lambda r: r * math.nan, ValueError, "not finite on the levels' grid"),
    "None point by point": (lambda r: None if isinstance(r, float) else 1 / 0, ValueError,
                            "not finite"),
    "too few values": (lambda r: r[:-1], ValueError, "one value for each of the"),
}


@pytest.mark.parametrize("case", OPERATORS)
def test_an_operator_that_gives_no_finite_numbers_is_refused(case, pair):
    operator, error, message = OPERATORS[case]
    with pytest.raises(error, match=message):
        rovib.overlap(pair[0], pair[1], operator)


def test_a_constant_operator_multiplies_the_overlap(pair):
    assert rovib.overlap(pair[0], pair[0], lambda r: 2.0) == pytest.approx(2, abs=1e-12)


NOT_LEVELS = {
    "a number among levels": (lambda p: rovib.franck_condon([p[0], 1], p),
                              "lower must be a rovib.Level or a sequence of them, not 1 .item 1."),
    "a number": (lambda p: rovib.franck_condon(p, 3.0), "upper must be a rovib.Level"),
    "a text": (lambda p: rovib.franck_condon("levels", p), "lower must be a rovib.Level"),
    "a potential": (lambda p: rovib.franck_condon(p, [rovib.Morse(1.0, 1.0, 1.0)]),
                    "upper must be .* not rovib.Morse"),
}


@pytest.mark.parametrize("case", NOT_LEVELS)
def test_franck_condon_of_other_than_levels_raises_type_error(case, pair):
    call, message = NOT_LEVELS[case]
    with pytest.raises(TypeError, match=message):
        call(pair)
