"""Bound rovibrational levels of diatomic molecules.

Every bound level of a diatomic potential with its rotational constants, as numpy arrays, with
the same numbers as the table of the program ``rovib-levels``, and the overlaps of levels of two
electronic states (Franck-Condon factors, transition moments). Units: r in angstrom, energies in
cm-1, masses in u (CODATA 2018).

The computations run with the interpreter's lock released, and Ctrl-C stops any of them within a
fraction of a second (KeyboardInterrupt); so does setting their ``cancel=`` Event from another
thread (`Cancelled`), and `rovib.dask.cancel_flag` frees a dask worker when its task's future is
cancelled. See docs/python.md for a guide.

Examples
--------
>>> import rovib
>>> co = rovib.Morse.from_constants(2169.81358, 13.28831, 1.128323, 6.856208638)
>>> table = rovib.levels(co, 6.856208638, v="0..2")
>>> [round(E, 4) for E in table["E"]]
[1081.5847, 3224.8217, 5341.482]
"""

import collections
import os

import numpy

from . import _rovib
from ._rovib import (Cancelled, Dipole, Dunham, Emo, LennardJones, Level, LevelError, Mlr, Morse,
                     Points, Rkr, Series)

__version__ = _rovib.__version__

__all__ = [
    "Cancelled",
    "Dipole",
    "Dunham",
    "Emo",
    "Grid",
    "LennardJones",
    "Level",
    "LevelError",
    "LevelTable",
    "MissingLevel",
    "Mlr",
    "Morse",
    "Points",
    "Rkr",
    "Series",
    "atomic_mass",
    "franck_condon",
    "IsotopologueTable",
    "isotopologues",
    "ladder",
    "level",
    "levels",
    "lifetimes",
    "overlap",
    "partition_function",
    "reduced_mass",
    "transitions",
]

# The classes of the extension are the package's: their pickles and reprs name rovib.
# Every potential class of the extension (one per form) is the package's.
assert set(_rovib.potential_classes) <= set(__all__), "a potential class the package lacks"
for _type in (Cancelled, Dipole, Level, LevelError) + tuple(getattr(_rovib, n)
                                                       for n in _rovib.potential_classes):
    _type.__module__ = __name__
del _type

LevelError.__doc__ = """Bad data given to the level library, or a request it refuses.

A subclass of ValueError: the message is the library's one line naming what is wrong (a
negative mass, unsorted points, a bad grid, a range of more than 100000 values, ...).

Examples
--------
>>> import rovib
>>> co = rovib.Morse(88575.8, 1.128323, 2.3247)
>>> try:
...     rovib.levels(co, -1.0)
... except rovib.LevelError as error:
...     print(error)
reduced mass must be a positive finite number of u, got -1
"""

Cancelled.__doc__ = """A computation stopped because its ``cancel=`` was set.

Raised by `levels`, `ladder`, `level`, `isotopologues`, `transitions` and `lifetimes` within
about 50 ms of their ``cancel=`` (an Event or a callable, polled by the calling thread) being set,
or at once when it is set at the call. The computation's threads have ended when it arrives. A
subclass of ``concurrent.futures.CancelledError``, which is also dask's
``distributed.CancelledError``: one ``except CancelledError`` takes a future cancelled before its
task ran and a task stopped while it ran; it is an ``Exception``, so dask records it as the task's
outcome, and it is no `LevelError` or ``RuntimeError``, so no handler of bad data or missing
levels takes it.

Examples
--------
>>> import threading, rovib
>>> co = rovib.Morse.from_constants(2169.81358, 13.28831, 1.128323, 6.856208638)
>>> stop = threading.Event()
>>> stop.set()
>>> try:
...     rovib.levels(co, 6.856208638, J="0..3000", cancel=stop)
... except rovib.Cancelled as error:
...     print(error)
the computation was cancelled
"""


class Grid(collections.namedtuple("Grid", ["r_min", "r_max", "intervals"])):
    """The uniform radial grid the levels were computed on.

    A named tuple, so it goes back into ``grid=`` as it is.

    Attributes
    ----------
    r_min, r_max : float
        The grid's ends, angstrom.
    intervals : int
        The number of intervals of the grid.

    Examples
    --------
    >>> import rovib
    >>> grid = rovib.Grid(0.7, 3.0, 20000)
    >>> grid.r_max, grid.intervals
    (3.0, 20000)
    """

    __slots__ = ()


class MissingLevel(collections.namedtuple("MissingLevel", ["v", "J", "reason"])):
    """A level asked for that the potential does not have.

    Attributes
    ----------
    v : int
        Its vibrational quantum number.
    J : float
        Its rotational quantum number.
    reason : str
        Why it is missing, as ``rovib-levels`` says it.

    Examples
    --------
    >>> import rovib
    >>> missing = rovib.MissingLevel(90, 0.0, "above the last bound level")
    >>> missing.v, missing.reason
    (90, 'above the last bound level')
    """

    __slots__ = ()


class LevelTable(dict):
    """The table of levels of `levels`: a dict of numpy arrays, one per column.

    The columns are those of the table of ``rovib-levels``, in its order: ``v J E Bv Dv Hv
    r_mean r_inner r_outer passes warnings`` (v and passes int64, warnings text: the words
    joined by ";", or "-" for none; the others float64), one row per level in the order of J
    (as asked) then v. ``pandas.DataFrame(table)`` takes it as it is; the attributes hold what
    the program's notes say.

    Attributes
    ----------
    notes : list of str
        The notes of the program's table: the potential, the grid and how it was chosen, the
        constants, ...
    grid : Grid
        The grid the levels were computed on.
    asymptote : float
        The energy (cm-1) the levels lie below (for a series: the lower of its barrier tops
        within the grid and the bound above).
    missing : list of MissingLevel
        The levels asked for that the potential does not have (each also warned of).
    reduced_mass : float
        The reduced mass, u.

    Examples
    --------
    >>> import rovib
    >>> co = rovib.Morse.from_constants(2169.81358, 13.28831, 1.128323, 6.856208638)
    >>> table = rovib.levels(co, 6.856208638, J=[0, 1], v=[0])
    >>> list(table)[:4], table["J"].tolist(), table["warnings"].tolist()
    (['v', 'J', 'E', 'Bv'], [0.0, 1.0], ['-', '-'])
    >>> table.grid.intervals > 1000, round(table.asymptote, 3), table.reduced_mass
    (True, 88575.804, 6.856208638)
    """

    def __init__(self, columns, notes=(), grid=None, asymptote=0.0, missing=(),
                 reduced_mass=0.0):
        super().__init__(columns)
        self.notes = list(notes)
        self.grid = None if grid is None else Grid(*grid)
        self.asymptote = asymptote
        self.missing = [MissingLevel(*level) for level in missing]
        self.reduced_mass = reduced_mass

    def __repr__(self):
        return (f"rovib.LevelTable({len(self['E']) if 'E' in self else 0} levels, "
                f"columns {' '.join(self)})")

    def __reduce__(self):
        return (LevelTable, (dict(self), self.notes, self.grid, self.asymptote,
                             [tuple(level) for level in self.missing], self.reduced_mass))

    def to_frame(self):
        """The table as a pandas DataFrame, its notes in ``attrs``.

        Returns
        -------
        pandas.DataFrame
            One row per level, the columns of the table; ``frame.attrs`` holds ``notes``,
            ``grid``, ``asymptote``, ``missing`` and ``reduced_mass``.

        Raises
        ------
        ImportError
            Where pandas is not installed.

        Examples
        --------
        >>> import rovib
        >>> co = rovib.Morse.from_constants(2169.81358, 13.28831, 1.128323, 6.856208638)
        >>> frame = rovib.levels(co, 6.856208638, v=[0, 1]).to_frame()
        >>> frame[["v", "J"]].values.tolist(), len(frame.attrs["notes"]) > 3
        ([[0.0, 0.0], [1.0, 0.0]], True)
        """
        import pandas

        frame = pandas.DataFrame(self)
        frame.attrs.update(notes=list(self.notes), grid=self.grid, asymptote=self.asymptote,
                           missing=list(self.missing), reduced_mass=self.reduced_mass)
        return frame


def _documentation(function):
    """The docstring of an extension's function without the signature line pybind11 puts first."""
    return function.__doc__.split("\n", 1)[1].lstrip("\n")


def atomic_mass(atom):
    return _rovib.atomic_mass(atom)


def reduced_mass(first, second, charge=0):
    return _rovib.reduced_mass(first, second, charge)


# Their docstrings are the extension's (python/molecules.cpp).
atomic_mass.__doc__ = _documentation(_rovib.atomic_mass)
reduced_mass.__doc__ = _documentation(_rovib.reduced_mass)


def _jobs(jobs):
    """`jobs`, or for None the processors this process may run on."""
    if jobs is not None:
        return jobs
    try:
        return max(1, len(os.sched_getaffinity(0)))
    except (AttributeError, OSError):
        return max(1, os.cpu_count() or 1)


def levels(potential, reduced_mass, J=0, v="all", grid=None, tolerance=None, jobs=None,
           quasibound=False, cancel=None, Lambda=0):
    """The table of levels of a potential, as ``rovib-levels`` computes it.

    Parameters
    ----------
    potential : Morse, Series, Points, Mlr, Emo, LennardJones, Dunham or Rkr
        The curve.
    reduced_mass : float
        The reduced mass, u.
    J : float, sequence of float or str, default 0
        The rotational quantum numbers: a number, a list (or numpy array) of them, or a range
        "FIRST..LAST" of whole numbers ("0..40") or of half-integers ("0.5..20.5"), at most
        100000 values. No J may be asked twice.
    v : "all", int, sequence of int or str, default "all"
        "all" (every bound level of each J), a whole number, a list of them or a range
        "FIRST..LAST" ("0..10"). No v may be asked twice.
    grid : tuple or dict, optional
        ``(r_min, r_max, intervals)`` or a dict of those keys (angstrom); chosen from the
        potential and the levels when absent.
    tolerance : float, optional
        On the last energy correction, cm-1 (default 1e-8).
    jobs : int, optional
        Threads; by default the processors this process may run on (its CPU affinity). The
        numbers do not depend on it.
    quasibound : bool, default False
        Also the levels above the asymptote behind each J's centrifugal barrier, with the
        columns ``width`` (FWHM, cm-1, 0 for a bound level) and ``quasibound``.
    cancel : object with is_set(), or callable, optional
        Stops the computation with `Cancelled` once it is set: a ``threading.Event`` (set from
        another thread), a ``distributed.Event``, `rovib.dask.cancel_flag()`, or a function
        returning True to stop. The calling thread polls it every 50 ms (and once at the start);
        what the poll raises stops the computation and is raised.
    Lambda : int, default 0
        The state's Lambda (= Omega for a singlet), as for `transitions`: the centrifugal term
        is J(J+1) - Omega^2, and every J must be at least Omega.

    Returns
    -------
    LevelTable
        A dict of numpy arrays, one per column (``v J E Bv Dv Hv r_mean r_inner r_outer passes
        warnings``), with the notes, the grid, the asymptote, the missing levels and the
        reduced mass as attributes.

    Raises
    ------
    LevelError
        Bad data: a negative mass, a bad grid, a J range that is empty or too long, a value
        asked twice, ... (a ValueError).
    ValueError
        An argument of a wrong value, named in the message.
    TypeError
        An argument of a wrong type, or a potential of another type.
    KeyboardInterrupt
        Ctrl-C (or another signal handler's exception) stops the computation.
    Cancelled
        ``cancel`` was set.

    Warns
    -----
    RuntimeWarning
        For each level asked for that the potential does not have; the others are returned.

    Examples
    --------
    >>> import rovib
    >>> co = rovib.Morse.from_constants(2169.81358, 13.28831, 1.128323, 6.856208638)
    >>> table = rovib.levels(co, 6.856208638, J="0..2", v=[0])
    >>> [round(E, 4) for E in table["E"]]
    [1081.5847, 1085.4305, 1093.1219]
    >>> [round(B, 6) for B in table["Bv"]]
    [1.922905, 1.92288, 1.922831]
    """
    return LevelTable(*_rovib.levels(potential, reduced_mass, J, v, grid, tolerance, _jobs(jobs),
                                     bool(quasibound), cancel, Lambda))


class IsotopologueTable(LevelTable):
    """The table of levels of `isotopologues`: one LevelTable of every isotopologue's rows.

    Its first column, ``isotopologue``, names each row's molecule by its atoms ("12C16O"); the
    others are those of `levels`. The rows of each isotopologue follow one another in the order
    the atoms were given, so ``pandas.DataFrame(table)`` or ``table.to_frame()`` takes them all
    at once (``frame.groupby("isotopologue")``).

    Attributes
    ----------
    tables : dict of str to LevelTable
        Each isotopologue's own table, with its notes, grid, asymptote, missing levels and
        reduced mass.
    notes : list of str
        Every isotopologue's notes, each after its name ("13C16O: ...").
    grid, asymptote, missing, reduced_mass : dict
        Those of each isotopologue's table, by its name.

    Examples
    --------
    >>> import rovib
    >>> co = rovib.Morse(88575.80407, 1.128323, 2.3247628)
    >>> table = rovib.isotopologues(co, [("12C", "16O"), ("13C", "16O")], v=[0])
    >>> table["isotopologue"].tolist(), [round(E, 4) for E in table["E"]]
    (['12C16O', '13C16O'], [1081.5847, 1057.547])
    >>> round(table.reduced_mass["13C16O"], 9)
    7.172412501
    """

    def __init__(self, tables):
        tables = dict(tables)
        names = []
        for name, table in tables.items():
            names += [name] * len(table["E"])
        columns = {"isotopologue": numpy.array(names, dtype=str)}
        first = next(iter(tables.values()))
        for column in first:
            columns[column] = numpy.concatenate([table[column] for table in tables.values()])
        super().__init__(columns, [f"{name}: {note}" for name, table in tables.items()
                                   for note in table.notes])
        self.tables = tables
        self.grid = {name: table.grid for name, table in tables.items()}
        self.asymptote = {name: table.asymptote for name, table in tables.items()}
        self.missing = {name: table.missing for name, table in tables.items()}
        self.reduced_mass = {name: table.reduced_mass for name, table in tables.items()}

    def __repr__(self):
        return (f"rovib.IsotopologueTable({len(self['E'])} levels of {len(self.tables)} "
                f"isotopologues, columns {' '.join(self)})")

    def __reduce__(self):
        return (IsotopologueTable, (self.tables,))


def isotopologues(potential, atoms, J=0, v="all", grid=None, tolerance=None, jobs=None,
                  charge=0, quasibound=False, cancel=None):
    """The levels of one potential for several isotopologues, as one table.

    As ``rovib-levels`` does for ``[molecule] atoms = [["12C", "16O"], ["13C", "16O"], ...]``:
    each isotopologue's reduced mass comes from the table of nuclides (`reduced_mass`), and
    its levels from `levels`.

    Parameters
    ----------
    potential : Morse, Series, Points, Mlr, Emo, LennardJones, Dunham or Rkr
        The curve, the same for every isotopologue. Constants (a Morse curve's we and wexe, an
        RKR curve's G and B) are the first isotopologue's: the curve they make for its reduced
        mass serves every one.
    atoms : sequence of pairs of str
        The atoms of each isotopologue, as ``[("12C", "16O"), ("13C", "16O")]``, named as for
        `atomic_mass`; no isotopologue twice.
    J : float, sequence of float or str, default 0
        The rotational quantum numbers, as for `levels`, for each isotopologue.
    v : "all", int, sequence of int or str, default "all"
        The vibrational quantum numbers, as for `levels`.
    grid : tuple or dict, optional
        As for `levels`.
    tolerance : float, optional
        As for `levels`.
    jobs : int, optional
        Threads, as for `levels`.
    charge : int, default 0
        The charge of every isotopologue (Watson's reduced mass, as for `reduced_mass`).
    quasibound : bool, default False
        As for `levels`.
    cancel : object with is_set(), or callable, optional
        As for `levels`.

    Returns
    -------
    IsotopologueTable
        A LevelTable with the column ``isotopologue`` first ("12C16O"), the rows of each
        isotopologue one after the other, and each one's own table in ``tables``.

    Raises
    ------
    ValueError
        A pair that is not two names of nuclides, an isotopologue given twice, or what
        `levels` refuses.
    TypeError
        `atoms` is not a sequence of pairs of strings.
    Cancelled
        ``cancel`` was set (the isotopologues done so far are not returned).

    Examples
    --------
    >>> import rovib
    >>> co = rovib.Morse(88575.80407, 1.128323, 2.3247628)
    >>> table = rovib.isotopologues(co, [("12C", "16O"), ("12C", "18O")], v=[0, 1])
    >>> table["isotopologue"].tolist()
    ['12C16O', '12C16O', '12C18O', '12C18O']
    """
    if isinstance(atoms, (str, bytes)) or not hasattr(atoms, "__iter__"):
        raise TypeError(f"atoms must be a list of pairs of atoms, as [(\"12C\", \"16O\"), "
                        f"(\"13C\", \"16O\")], not {atoms!r}")
    tables = {}
    curve = None  # the constants' curve, for the first isotopologue's reduced mass
    for pair in atoms:
        if isinstance(pair, (str, bytes)) or not hasattr(pair, "__len__") or \
                not all(isinstance(atom, str) for atom in pair):
            raise TypeError(f"each item of atoms must be a pair of atoms, as (\"13C\", "
                            f"\"16O\"), not {pair!r}")
        if len(pair) != 2:
            raise ValueError(f"each item of atoms must name two atoms, not {len(pair)}: "
                             f"{pair!r}")
        first, second = (_rovib.isotope_name(atom) for atom in pair)
        name = first + second
        if name in tables:
            raise ValueError(f"atoms names {name} twice")
        mass = _rovib.reduced_mass(pair[0], pair[1], charge)
        if curve is None:
            curve = _rovib.mass_independent(potential, mass)
        tables[name] = levels(curve, mass, J, v, grid, tolerance, jobs, quasibound, cancel)
    if not tables:
        raise ValueError("atoms must name at least one isotopologue")
    return IsotopologueTable(tables)


def ladder(potential, reduced_mass, J=0, v="all", grid=None, tolerance=None, jobs=None,
           quasibound=False, cancel=None):
    """The levels of `levels`, each with its wave function.

    Parameters
    ----------
    potential : Morse, Series, Points, Mlr, Emo, LennardJones, Dunham or Rkr
        The curve.
    reduced_mass : float
        The reduced mass, u.
    J : float, sequence of float or str, default 0
        As for `levels`.
    v : "all", int, sequence of int or str, default "all"
        As for `levels`.
    grid : tuple or dict, optional
        As for `levels`.
    tolerance : float, optional
        As for `levels`.
    jobs : int, optional
        As for `levels`.
    quasibound : bool, default False
        As for `levels`: also the levels above the asymptote behind each J's centrifugal
        barrier, each with its ``width`` and ``quasibound``.
    cancel : object with is_set(), or callable, optional
        As for `levels`.

    Returns
    -------
    list of Level
        The levels in the order of J then v.

    Raises
    ------
    LevelError, ValueError, TypeError, KeyboardInterrupt, Cancelled
        As for `levels`.

    Warns
    -----
    RuntimeWarning
        For each level asked for that the potential does not have.

    Examples
    --------
    >>> import rovib
    >>> co = rovib.Morse.from_constants(2169.81358, 13.28831, 1.128323, 6.856208638)
    >>> [(level.v, round(level.E, 4)) for level in rovib.ladder(co, 6.856208638, v=range(3))]
    [(0, 1081.5847), (1, 3224.8217), (2, 5341.482)]
    """
    return _rovib.ladder(potential, reduced_mass, J, v, grid, tolerance, _jobs(jobs),
                         bool(quasibound), cancel)


def level(potential, reduced_mass, v=0, J=0.0, grid=None, tolerance=None, quasibound=False,
          cancel=None):
    """One level, with its wave function.

    Parameters
    ----------
    potential : Morse, Series, Points, Mlr, Emo, LennardJones, Dunham or Rkr
        The curve.
    reduced_mass : float
        The reduced mass, u.
    v : int, default 0
        The vibrational quantum number.
    J : float, default 0.0
        The rotational quantum number.
    grid : tuple or dict, optional
        As for `levels`.
    tolerance : float, optional
        As for `levels`.
    quasibound : bool, default False
        Also seek the level above the asymptote behind J's centrifugal barrier, as `levels`
        does; without it such a level is not found.
    cancel : object with is_set(), or callable, optional
        As for `levels`.

    Returns
    -------
    Level
        The level, its grid ``r`` and normalised wave function ``psi``.

    Raises
    ------
    RuntimeError
        The potential has no such level (the message says why).
    LevelError, ValueError, TypeError, KeyboardInterrupt, Cancelled
        As for `levels`.

    Examples
    --------
    >>> import rovib
    >>> co = rovib.Morse.from_constants(2169.81358, 13.28831, 1.128323, 6.856208638)
    >>> lv = rovib.level(co, 6.856208638, v=3, J=2)
    >>> lv.v, lv.J, round(lv.E, 4), lv.r.shape == lv.psi.shape
    (3, 2.0, 7442.7998, True)
    """
    return _rovib.level(potential, reduced_mass, v, J, grid, tolerance, bool(quasibound), cancel)


def overlap(a, b, operator=None):
    """The matrix element <a|f(r)|b> of two levels.

    Parameters
    ----------
    a, b : Level
        The levels, each of its own potential and grid (interpolated onto the finer grid where
        the grids differ).
    operator : callable, optional
        f of r in angstrom, called with a numpy array of radii (or, if that fails, point by
        point); None for 1.

    Returns
    -------
    float
        The overlap.

    Raises
    ------
    ValueError
        The operator returns other than one finite number for each radius (NaN, None, an array
        of another length).
    TypeError
        `a` or `b` is no Level.

    Examples
    --------
    >>> import rovib
    >>> co = rovib.Morse.from_constants(2169.81358, 13.28831, 1.128323, 6.856208638)
    >>> zero, one = rovib.ladder(co, 6.856208638, v=[0, 1])
    >>> round(rovib.overlap(zero, zero), 12), abs(rovib.overlap(zero, one)) < 1e-9
    (1.0, True)
    >>> round(rovib.overlap(zero, zero, lambda r: r), 6)
    1.132292
    """
    return _rovib.overlap(a, b, operator)


def franck_condon(lower, upper):
    """The Franck-Condon factors |<lower i|upper j>|^2 of two lists of levels.

    Parameters
    ----------
    lower, upper : Level or sequence of Level
        The levels of the two states (each of its own potential and grid).

    Returns
    -------
    numpy.ndarray
        The factors, of shape ``(len(lower), len(upper))``.

    Raises
    ------
    TypeError
        An argument, or an item of one, is no Level.

    Examples
    --------
    >>> import rovib
    >>> mu = 6.856208638
    >>> X = rovib.Morse.from_constants(2169.81358, 13.28831, 1.128323, mu)
    >>> A = rovib.Morse.from_constants(1518.24, 19.40, 1.2353, mu)
    >>> fcf = rovib.franck_condon(rovib.ladder(X, mu, v=[0]), rovib.ladder(A, mu, v="0..2"))
    >>> fcf.shape, fcf.round(4).tolist()
    ((1, 3), [[0.1106, 0.2098, 0.224]])
    """
    return _rovib.franck_condon(lower, upper)


def transitions(potential, reduced_mass, dipole, J=0, v="all", T=296.0, grid=None, tolerance=None,
                jobs=None, Lambda=0, nuclear_spin_weights=None, abundance=1.0,
                energy_origin="potential", min_A=0.0, min_intensity=0.0, dv_max=None,
                branches="PQR", quasibound=False, cancel=None):
    """The line list of one state, as ``rovib-levels --transitions`` computes it.

    Every line between the levels of `J` and `v` that the selection rules allow (dJ = +-1, and 0
    where `Lambda` is not 0), from the higher level to the lower, with the matrix element of the
    dipole function between each level's own wave functions, the Honl-London factor (both
    Lambda-doublet components counted), the Einstein A and the intensity at `T`.

    Parameters
    ----------
    potential : Morse, Series, Points, Mlr, Emo, LennardJones, Dunham or Rkr
        The curve.
    reduced_mass : float
        The reduced mass, u.
    dipole : Dipole or float
        The dipole function M(r) (debye, r in angstrom), or a constant moment in debye.
    J : float, sequence of float or str, default 0
        The rotational quantum numbers, as for `levels`.
    v : "all", int, sequence of int or str, default "all"
        The vibrational quantum numbers, as for `levels`.
    T : float, default 296.0
        The temperature of the intensities, K.
    grid : tuple or dict, optional
        As for `levels`.
    tolerance : float, optional
        As for `levels`.
    jobs : int, optional
        Threads, as for `levels`; the numbers do not depend on it.
    Lambda : int, default 0
        The state's Lambda (= Omega for a singlet): the centrifugal term is J(J+1) - Omega^2.
    nuclear_spin_weights : sequence of two floats, optional
        The weights of the levels of even and of odd J (H2: [1, 3]); 1 and 1 when absent.
    abundance : float, default 1.0
        The isotopologue's share, in the intensities.
    energy_origin : {"potential", "lowest"}, default "potential"
        The scale of E_upper and E_lower: the potential's own, or above the lowest level.
    min_A : float, default 0.0
        Keep the lines of A at least this, s-1.
    min_intensity : float, default 0.0
        Keep the lines of intensity at least this, cm/molecule.
    dv_max : int, optional
        Keep the lines of abs(v' - v'') at most this.
    branches : str, default "PQR"
        The branches kept.
    quasibound : bool, default False
        As for `levels`: the levels behind each J's centrifugal barrier take part too.
    cancel : object with is_set(), or callable, optional
        As for `levels`.

    Returns
    -------
    dict
        Numpy arrays, one per column (``v_upper J_upper v_lower J_lower E_upper E_lower
        wavenumber branch moment honl_london A intensity``), by upper level then lower level:
        energies in cm-1, moment in debye, A in s-1, intensity in cm/molecule.

    Raises
    ------
    LevelError
        Bad data: a J below Lambda, a T that is not above 0, a bad dipole, ... (a ValueError).
    ValueError
        An argument of a wrong value, named in the message.
    TypeError
        A potential or a dipole of another type.
    KeyboardInterrupt
        Ctrl-C (or another signal handler's exception) stops the computation.
    Cancelled
        ``cancel`` was set.

    Examples
    --------
    >>> import rovib
    >>> co = rovib.Morse.from_constants(2169.81358, 13.28831, 1.128323, 6.856208638)
    >>> M = rovib.Dipole(coefficients=[0.1098, 3.2], r_ref=1.128323)
    >>> lines = rovib.transitions(co, 6.856208638, M, J=[0, 1], v=[0, 1])
    >>> list(lines["branch"]), [round(A, 3) for A in lines["A"]]
    (['P', 'R', 'R', 'R'], [35.862, 0.0, 12.076, 0.0])
    """
    return _rovib.transitions(potential, reduced_mass, dipole, J, v, T, grid, tolerance,
                              _jobs(jobs), Lambda, nuclear_spin_weights, abundance,
                              energy_origin, min_A, min_intensity, dv_max, branches,
                              bool(quasibound), cancel)


def lifetimes(potential, reduced_mass, dipole, J=0, v="all", grid=None, tolerance=None, jobs=None,
              Lambda=0, energy_origin="potential", cancel=None):
    """The radiative lifetime of each level: 1 / sum A over every line to the levels below.

    Parameters
    ----------
    potential : Morse, Series or Points
        The curve.
    reduced_mass : float
        The reduced mass, u.
    dipole : Dipole or float
        The dipole function M(r) (debye, r in angstrom), or a constant moment in debye.
    J : float, sequence of float or str, default 0
        The rotational quantum numbers, as for `levels`.
    v : "all", int, sequence of int or str, default "all"
        The vibrational quantum numbers, as for `levels`.
    grid : tuple or dict, optional
        As for `levels`.
    tolerance : float, optional
        As for `levels`.
    jobs : int, optional
        Threads, as for `levels`.
    Lambda : int, default 0
        The state's Lambda (= Omega for a singlet).
    energy_origin : {"potential", "lowest"}, default "potential"
        The scale of E.
    cancel : object with is_set(), or callable, optional
        As for `levels`.

    Returns
    -------
    dict
        Numpy arrays v, J, E (cm-1) and lifetime (s; inf for a level with no line below it
        among those computed), in the order of `levels`.

    Raises
    ------
    LevelError
        Bad data (a ValueError).
    TypeError
        A potential or a dipole of another type.
    KeyboardInterrupt
        Ctrl-C (or another signal handler's exception) stops the computation.
    Cancelled
        ``cancel`` was set.

    Examples
    --------
    >>> import rovib
    >>> co = rovib.Morse.from_constants(2169.81358, 13.28831, 1.128323, 6.856208638)
    >>> M = rovib.Dipole(coefficients=[0.1098, 3.2], r_ref=1.128323)
    >>> life = rovib.lifetimes(co, 6.856208638, M, J=[0, 1], v=[0, 1])
    >>> [f"{tau:.4g}" for tau in life["lifetime"]]
    ['inf', '0.02788', '1.12e+07', '0.08281']
    """
    return _rovib.lifetimes(potential, reduced_mass, dipole, J, v, grid, tolerance, _jobs(jobs),
                            Lambda, energy_origin, cancel)


def partition_function(levels, T, nuclear_spin_weights=None, Lambda=0):
    """Q(T) = sum g_ns (2 - delta(0, Lambda)) (2J + 1) exp(-c2 (E - E_lowest) / T).

    Parameters
    ----------
    levels : LevelTable, dict or sequence of Level
        The levels summed over: a table of `levels` (or a dict with v, J and E) or Levels.
    T : float or array of float
        Temperatures, K.
    nuclear_spin_weights : sequence of two floats, optional
        The weights of the levels of even and of odd J (H2: [1, 3]); 1 and 1 when absent.
    Lambda : int, default 0
        The state's Lambda: a level of Lambda > 0 counts twice.

    Returns
    -------
    float or numpy.ndarray
        Q at each T; c2 = 1.438776877 cm K.

    Raises
    ------
    LevelError
        A T that is not a positive finite number (a ValueError).
    ValueError
        Levels without the columns v, J and E, or weights that are not two.

    Examples
    --------
    >>> import rovib
    >>> co = rovib.Morse.from_constants(2169.81358, 13.28831, 1.128323, 6.856208638)
    >>> table = rovib.levels(co, 6.856208638, J="0..60", v=[0, 1])
    >>> round(rovib.partition_function(table, 296.0), 4)
    107.3996
    """
    return _rovib.partition_function(levels, T, nuclear_spin_weights, Lambda)
