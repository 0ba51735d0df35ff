# Type stubs of the package rovib (the Python wrappers and the classes of its extension _rovib).
from typing import Any, Callable, Dict, List, Literal, Mapping, NamedTuple, Optional, Sequence
from typing import Protocol, Tuple, Union

import concurrent.futures

import numpy
import numpy.typing

__version__: str

_Numbers = Union[float, Sequence[float], numpy.typing.ArrayLike]
_J = Union[float, Sequence[float], numpy.typing.ArrayLike, str]
_V = Union[Literal["all"], int, Sequence[int], numpy.typing.ArrayLike, str]
_GridArgument = Union[Tuple[float, float, int], Sequence[float], Mapping[str, float], None]

class LevelError(ValueError): ...

# Raised when a computation's cancel= is set (concurrent.futures.CancelledError is dask's too).
class Cancelled(concurrent.futures.CancelledError): ...

class _IsSet(Protocol):
    def is_set(self) -> bool: ...

# threading.Event, distributed.Event, rovib.dask.cancel_flag(), or a function: True to stop.
_Cancel = Union[_IsSet, Callable[[], object], None]

# The potential classes, one per form of the level library (docs/forms.md).
class Morse:
    # V(r) in cm-1 (r in angstrom), plus J(J+1) hbar^2/(2 mu r^2) when J is given.
    def __call__(
        self, r: _Numbers, J: Optional[float] = None, reduced_mass: Optional[float] = None
    ) -> Any: ...
    def __init__(
        self,
        De: float = ...,
        re: float = ...,
        beta: float = ...,
        we: Optional[float] = None,
        wexe: Optional[float] = None,
    ) -> None: ...
    @staticmethod
    def from_constants(we: float, wexe: float, re: float, reduced_mass: float) -> Morse: ...
    @property
    def De(self) -> float: ...
    @property
    def re(self) -> float: ...
    @property
    def beta(self) -> float: ...
    @property
    def we(self) -> Optional[float]: ...
    @property
    def wexe(self) -> Optional[float]: ...

class Series:
    # V(r) in cm-1 (r in angstrom), plus J(J+1) hbar^2/(2 mu r^2) when J is given.
    def __call__(
        self, r: _Numbers, J: Optional[float] = None, reduced_mass: Optional[float] = None
    ) -> Any: ...
    def __init__(self, re_bohr: float, coefficients: _Numbers) -> None: ...
    @property
    def re_bohr(self) -> float: ...
    @property
    def coefficients(self) -> numpy.ndarray: ...

class Points:
    # V(r) in cm-1 (r in angstrom), plus J(J+1) hbar^2/(2 mu r^2) when J is given.
    def __call__(
        self, r: _Numbers, J: Optional[float] = None, reduced_mass: Optional[float] = None
    ) -> Any: ...
    def __init__(
        self,
        r: _Numbers,
        V: _Numbers,
        r_unit: str = "angstrom",
        energy_unit: str = "cm-1",
        asymptote: Optional[float] = None,
        tail: str = "exponential",
        tail_m: Sequence[int] = ...,
        tail_C: _Numbers = ...,
        inner_wall: str = "exponential",
    ) -> None: ...
    @property
    def r(self) -> numpy.ndarray: ...
    @property
    def V(self) -> numpy.ndarray: ...
    @property
    def r_unit(self) -> str: ...
    @property
    def energy_unit(self) -> str: ...
    @property
    def asymptote(self) -> Optional[float]: ...
    @property
    def tail(self) -> str: ...
    @property
    def tail_m(self) -> List[int]: ...
    @property
    def tail_C(self) -> numpy.ndarray: ...
    @property
    def inner_wall(self) -> str: ...

class Mlr:
    # V(r) in cm-1 (r in angstrom), plus J(J+1) hbar^2/(2 mu r^2) when J is given.
    def __call__(
        self, r: _Numbers, J: Optional[float] = None, reduced_mass: Optional[float] = None
    ) -> Any: ...
    def __init__(
        self,
        De: float,
        re: float,
        p: int,
        beta: _Numbers,
        m: Sequence[int],
        C: _Numbers,
        q: int = ...,
        r_ref: Optional[float] = None,
        damping: str = "none",
        damping_b: Optional[float] = None,
    ) -> None: ...
    De: float
    re: float
    p: int
    beta: numpy.ndarray
    m: List[int]
    C: numpy.ndarray
    q: int
    r_ref: Optional[float]
    damping: str
    damping_b: Optional[float]

class Emo:
    # V(r) in cm-1 (r in angstrom), plus J(J+1) hbar^2/(2 mu r^2) when J is given.
    def __call__(
        self, r: _Numbers, J: Optional[float] = None, reduced_mass: Optional[float] = None
    ) -> Any: ...
    def __init__(
        self, De: float, re: float, p: int, beta: _Numbers, r_ref: Optional[float] = None
    ) -> None: ...
    De: float
    re: float
    p: int
    beta: numpy.ndarray
    r_ref: Optional[float]

class LennardJones:
    # V(r) in cm-1 (r in angstrom), plus J(J+1) hbar^2/(2 mu r^2) when J is given.
    def __call__(
        self, r: _Numbers, J: Optional[float] = None, reduced_mass: Optional[float] = None
    ) -> Any: ...
    def __init__(self, De: float, re: float, n: int = 12, m: int = 6) -> None: ...
    De: float
    re: float
    n: int
    m: int

class Dunham:
    # V(r) in cm-1 (r in angstrom), plus J(J+1) hbar^2/(2 mu r^2) when J is given.
    def __call__(
        self, r: _Numbers, J: Optional[float] = None, reduced_mass: Optional[float] = None
    ) -> Any: ...
    def __init__(self, re: float, a0: float, a: _Numbers = ...) -> None: ...
    re: float
    a0: float
    a: numpy.ndarray

class Rkr:
    # V(r) in cm-1 (r in angstrom), plus J(J+1) hbar^2/(2 mu r^2) when J is given; the curve
    # needs the reduced_mass.
    def __call__(
        self, r: _Numbers, J: Optional[float] = None, reduced_mass: Optional[float] = None
    ) -> Any: ...
    def __init__(
        self,
        G: _Numbers,
        B: _Numbers,
        v_max: int,
        asymptote: Optional[float] = None,
        points_per_level: int = 20,
    ) -> None: ...
    def turning_points(self, reduced_mass: float) -> Dict[str, numpy.ndarray]: ...
    G: numpy.ndarray
    B: numpy.ndarray
    v_max: int
    asymptote: Optional[float]
    points_per_level: int

_Potential = Union[Morse, Series, Points, Mlr, Emo, LennardJones, Dunham, Rkr]

class Level:
    @property
    def v(self) -> int: ...
    @property
    def J(self) -> float: ...
    @property
    def E(self) -> float: ...
    @property
    def Bv(self) -> float: ...
    @property
    def Dv(self) -> float: ...
    @property
    def Hv(self) -> float: ...
    @property
    def r_mean(self) -> float: ...
    @property
    def r_inner(self) -> float: ...
    @property
    def r_outer(self) -> float: ...
    @property
    def turning_points(self) -> Tuple[float, float]: ...
    @property
    def passes(self) -> int: ...
    @property
    def warnings(self) -> str: ...
    @property
    def r(self) -> numpy.ndarray: ...
    @property
    def psi(self) -> numpy.ndarray: ...

class Grid(NamedTuple):
    r_min: float
    r_max: float
    intervals: int

class MissingLevel(NamedTuple):
    v: int
    J: float
    reason: str

class LevelTable(Dict[str, numpy.ndarray]):
    notes: List[str]
    grid: Optional[Grid]
    asymptote: float
    missing: List[MissingLevel]
    reduced_mass: float
    def __init__(
        self,
        columns: Mapping[str, numpy.ndarray],
        notes: Sequence[str] = ...,
        grid: Optional[Sequence[Any]] = ...,
        asymptote: float = ...,
        missing: Sequence[Tuple[int, float, str]] = ...,
        reduced_mass: float = ...,
    ) -> None: ...
    def to_frame(self) -> Any: ...

class IsotopologueTable(LevelTable):
    tables: Dict[str, LevelTable]
    def __init__(self, tables: Mapping[str, LevelTable]) -> None: ...

def isotopologues(
    potential: _Potential,
    atoms: Sequence[Tuple[str, str]],
    J: _J = 0,
    v: _V = "all",
    grid: _GridArgument = None,
    tolerance: Optional[float] = None,
    jobs: Optional[int] = None,
    charge: int = 0,
    quasibound: bool = False,
    cancel: _Cancel = None,
) -> IsotopologueTable: ...

def levels(
    potential: _Potential,
    reduced_mass: float,
    J: _J = 0,
    v: _V = "all",
    grid: _GridArgument = None,
    tolerance: Optional[float] = None,
    jobs: Optional[int] = None,
    quasibound: bool = False,
    cancel: _Cancel = None,
    Lambda: int = 0,
) -> LevelTable: ...
def ladder(
    potential: _Potential,
    reduced_mass: float,
    J: _J = 0,
    v: _V = "all",
    grid: _GridArgument = None,
    tolerance: Optional[float] = None,
    jobs: Optional[int] = None,
    quasibound: bool = False,
    cancel: _Cancel = None,
) -> List[Level]: ...
def level(
    potential: _Potential,
    reduced_mass: float,
    v: int = 0,
    J: float = 0.0,
    grid: _GridArgument = None,
    tolerance: Optional[float] = None,
    quasibound: bool = False,
    cancel: _Cancel = None,
) -> Level: ...
def overlap(
    a: Level, b: Level, operator: Optional[Callable[[numpy.ndarray], Any]] = None
) -> float: ...
def franck_condon(
    lower: Union[Level, Sequence[Level]], upper: Union[Level, Sequence[Level]]
) -> numpy.ndarray: ...
def atomic_mass(atom: str) -> float: ...
def reduced_mass(first: str, second: str, charge: int = 0) -> float: ...

class Dipole:
    def __init__(
        self,
        value: Optional[float] = None,
        coefficients: Optional[_Numbers] = None,
        r_ref: Optional[float] = None,
        r: Optional[_Numbers] = None,
        M: Optional[_Numbers] = None,
        r_unit: str = "angstrom",
        moment_unit: str = "debye",
    ) -> None: ...
    def __call__(self, r: Union[float, _Numbers]) -> Any: ...

def transitions(
    potential: _Potential,
    reduced_mass: float,
    dipole: Union[Dipole, float],
    J: _J = 0,
    v: _V = "all",
    T: float = 296.0,
    grid: _GridArgument = None,
    tolerance: Optional[float] = None,
    jobs: Optional[int] = None,
    Lambda: int = 0,
    nuclear_spin_weights: Optional[Sequence[float]] = None,
    abundance: float = 1.0,
    energy_origin: str = "potential",
    min_A: float = 0.0,
    min_intensity: float = 0.0,
    dv_max: Optional[int] = None,
    branches: str = "PQR",
    quasibound: bool = False,
    cancel: _Cancel = None,
) -> Dict[str, numpy.ndarray]: ...
def lifetimes(
    potential: _Potential,
    reduced_mass: float,
    dipole: Union[Dipole, float],
    J: _J = 0,
    v: _V = "all",
    grid: _GridArgument = None,
    tolerance: Optional[float] = None,
    jobs: Optional[int] = None,
    Lambda: int = 0,
    energy_origin: str = "potential",
    cancel: _Cancel = None,
) -> Dict[str, numpy.ndarray]: ...
def partition_function(
    levels: Union[LevelTable, Mapping[str, Any], Sequence[Level]],
    T: Union[float, _Numbers],
    nuclear_spin_weights: Optional[Sequence[float]] = None,
    Lambda: int = 0,
) -> Union[float, numpy.ndarray]: ...
