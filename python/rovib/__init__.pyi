# Type stubs of the package rovib (the Python wrappers and the classes of its extension _rovib).
from typing import Any, Callable, Dict, List, Literal, Mapping, NamedTuple, Optional, Sequence
from typing import Tuple, Union

import numpy
import numpy.typing

__version__: str

_Numbers = Union[float, Sequence[float], numpy.typing.ArrayLike]
_J = Union[float, Sequence[float], numpy.typing.ArrayLike, str]
_V = Union[Literal["all"], int, Sequence[int], numpy.typing.ArrayLike, str]
_GridArgument = Union[Tuple[float, float, int], Sequence[float], Mapping[str, float], None]

class LevelError(ValueError): ...

# The potential classes as they are today; their owner extends these stubs with the classes.
class Morse:
    def __init__(self, De: float, re: float, beta: float) -> None: ...
    @staticmethod
    def from_constants(we: float, wexe: float, re: float, reduced_mass: float) -> Morse: ...
    @property
    def De(self) -> float: ...
    @property
    def re(self) -> float: ...
    @property
    def beta(self) -> float: ...

class Series:
    def __init__(self, re_bohr: float, coefficients: _Numbers) -> None: ...
    @property
    def re_bohr(self) -> float: ...
    @property
    def coefficients(self) -> numpy.ndarray: ...

class Points:
    def __init__(
        self,
        r: _Numbers,
        V: _Numbers,
        r_unit: str = "angstrom",
        energy_unit: str = "cm-1",
        asymptote: Optional[float] = None,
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

_Potential = Union[Morse, Series, Points]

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

def levels(
    potential: _Potential,
    reduced_mass: float,
    J: _J = 0,
    v: _V = "all",
    grid: _GridArgument = None,
    tolerance: Optional[float] = None,
    jobs: Optional[int] = None,
) -> LevelTable: ...
def ladder(
    potential: _Potential,
    reduced_mass: float,
    J: _J = 0,
    v: _V = "all",
    grid: _GridArgument = None,
    tolerance: Optional[float] = None,
    jobs: Optional[int] = None,
) -> List[Level]: ...
def level(
    potential: _Potential,
    reduced_mass: float,
    v: int = 0,
    J: float = 0.0,
    grid: _GridArgument = None,
    tolerance: Optional[float] = None,
) -> Level: ...
def overlap(
    a: Level, b: Level, operator: Optional[Callable[[numpy.ndarray], Any]] = None
) -> float: ...
def franck_condon(
    lower: Union[Level, Sequence[Level]], upper: Union[Level, Sequence[Level]]
) -> numpy.ndarray: ...
def atomic_mass(atom: str) -> float: ...
def reduced_mass(first: str, second: str, charge: int = 0) -> float: ...
