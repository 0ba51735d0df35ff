"""Morse potentials of real molecules as rovib inputs.

The Morse curve De (1 - exp(-a d))^2, d = r - re, written as its Taylor series to d^14 in the
atomic units rovib reads, with a grid wide enough for the level's tails and an energy estimate
near the level. Shared by tools/morse-input and tools/accuracy-table; Python 3 standard library
only.
"""

import functools
import math
from dataclasses import dataclass

# The constants rovib converts with, at their single-precision values.
HARTREE = 219474.640625  # cm-1 per hartree
BOHR = 0.529177129268646240234375  # Angstrom per bohr
FK_PER_AMU = 0.059320319443941116  # 2 mu / hbar^2 in Angstrom^-2 per cm-1, per atomic mass unit

# The same constants as doubles of their decimal texts, which rovib --double converts with.
HARTREE_DOUBLE = 219474.64
BOHR_DOUBLE = 0.5291771
FK_PER_AMU_DOUBLE = 0.05932032

# Atomic masses of the isotopes, in atomic mass units (NIST, Atomic Weights and Isotopic
# Compositions).
MASSES = {
    "1H": 1.00782503207,
    "12C": 12.0,
    "14N": 14.0030740048,
    "16O": 15.99491461956,
    "35Cl": 34.96885268,
    "127I": 126.904473,
}


@dataclass(frozen=True)
class Molecule:
    """A diatomic molecule's ground electronic state and its spectroscopic constants."""

    name: str
    formula: str
    atoms: tuple  # the two isotopes, keys of MASSES
    we: float  # omega_e, cm-1
    wexe: float  # omega_e x_e, cm-1
    re: float  # equilibrium distance, Angstrom

    @property
    def mass(self):
        """Reduced mass in atomic mass units."""
        m1, m2 = (MASSES[atom] for atom in self.atoms)
        return m1 * m2 / (m1 + m2)


# Ground states X, constants of Huber and Herzberg, "Constants of Diatomic Molecules" (1979), as
# reproduced in the NIST Chemistry WebBook.
MOLECULES = {
    m.name: m
    for m in (
        Molecule("h2", "1H2", ("1H", "1H"), 4401.21, 121.33, 0.74144),
        Molecule("h35cl", "1H35Cl", ("1H", "35Cl"), 2990.946, 52.8186, 1.27455),
        Molecule("co", "12C16O", ("12C", "16O"), 2169.81358, 13.28831, 1.128323),
        Molecule("n2", "14N2", ("14N", "14N"), 2358.57, 14.324, 1.09768),
        Molecule("i2", "127I2", ("127I", "127I"), 214.50, 0.614, 2.666),
    )
}


@dataclass
class Morse:
    """The Morse curve of given constants and its power series in rovib's working units."""

    we: float
    wexe: float
    re: float
    mass: float
    fk_per_amu: float = FK_PER_AMU

    @property
    def FK(self):
        return self.mass * self.fk_per_amu

    @property
    def De(self):
        return self.we * self.we / (4 * self.wexe)

    @property
    def a(self):
        """Range parameter in Angstrom^-1."""
        return math.sqrt(self.wexe * self.FK)

    def level(self, v):
        """The pure Morse curve's vibrational energy above its minimum, cm-1."""
        return self.we * (v + 0.5) - self.wexe * (v + 0.5) ** 2

    @functools.cached_property
    def coefficients(self):
        """Coefficients of d^n, n = 0..14, in cm-1 per Angstrom^n (index n)."""
        c = [0.0] * 15
        for n in range(2, 15):
            c[n] = self.De * (-1) ** n * (2**n - 2) / math.factorial(n) * self.a**n
        return c

    def input_coefficients(self, hartree=HARTREE, bohr=BOHR):
        """C2..C15 as rovib reads them, in hartree per bohr^(k-1), for the mode that converts
        with `hartree` and `bohr`."""
        return [cn * bohr**n / hartree for n, cn in enumerate(self.coefficients) if n >= 1]

    def curve(self, r):
        """The Morse curve itself, cm-1."""
        return self.De * (1 - math.exp(-self.a * (r - self.re))) ** 2

    def potential(self, r, J=0):
        """The series potential plus the centrifugal term, cm-1."""
        d = r - self.re
        value = sum(cn * d**n for n, cn in enumerate(self.coefficients) if n >= 2)
        return value + J * (J + 1) / (self.FK * r * r)


def read_in_double(morse):
    """The Morse curve that rovib --double reads from the input of `morse`.

    The input holds the series in atomic units, made with the single-precision constants; read
    with the double ones it is the series of another exact Morse curve: the coefficient of d^n
    becomes De' a'^n (-1)^n (2^n - 2)/n! with De' = De HARTREE'/HARTREE and a' = a BOHR/BOHR',
    about re' = re BOHR'/BOHR, and FK' = mass FK_PER_AMU'. Its levels are those of
    omega_e' = 2 a' sqrt(De'/FK') and omega_e x_e' = a'^2/FK'.
    """
    De = morse.De * HARTREE_DOUBLE / HARTREE
    a = morse.a * BOHR / BOHR_DOUBLE
    FK = morse.mass * FK_PER_AMU_DOUBLE
    return Morse(2 * a * math.sqrt(De / FK), a * a / FK, morse.re * BOHR_DOUBLE / BOHR, morse.mass,
                 FK_PER_AMU_DOUBLE)


def for_double(morse):
    """The same Morse curve for rovib --double: a from that mode's FK, so that its input,
    converted with the double constants, holds the series of the curve of these constants."""
    return Morse(morse.we, morse.wexe, morse.re, morse.mass, FK_PER_AMU_DOUBLE)


def turning_point(morse, energy, J, inner, potential=None):
    """The classical turning point at `energy` on the inner or outer wall, by bisection, of the
    series potential or of `potential(r)`."""
    potential = potential or (lambda r: morse.potential(r, J))
    lo, hi = (0.2 * morse.re, morse.re) if inner else (morse.re, 3 * morse.re)
    for _ in range(200):
        mid = 0.5 * (lo + hi)
        above = potential(mid) > energy
        if above == inner:
            lo = mid
        else:
            hi = mid
    return 0.5 * (lo + hi)


def grid_end(morse, energy, J, inner, tail):
    """Where the WKB decay beyond a turning point, integral of kappa dr, reaches `tail`."""
    r = turning_point(morse, energy, J, inner)
    step = (-1 if inner else 1) * morse.re * 1e-4
    decay = 0.0
    while decay < tail:
        r += step
        decay += math.sqrt(max(0.0, morse.FK * (morse.potential(r, J) - energy))) * abs(step)
    return r


def log_wave_function(morse, v, r):
    """The logarithm of |psi_v(r)| of the Morse curve at J = 0, unnormalised:
    psi = z^(alpha/2) e^(-z/2) L_v^alpha(z), z = 2 lam e^(-a (r - re)), lam = omega_e/(2 omega_e
    x_e), alpha = 2 lam - 2 v - 1, the Laguerre polynomial by its recurrence (rescaled, as it
    reaches beyond the double range for heavy molecules)."""
    lam = morse.we / (2 * morse.wexe)
    alpha = 2 * lam - 2 * v - 1
    z = 2 * lam * math.exp(-morse.a * (r - morse.re))
    previous, laguerre, scale = 1.0, 1.0, 0.0
    if v > 0:
        laguerre = 1.0 + alpha - z
    for k in range(1, v):
        previous, laguerre = laguerre, ((2 * k + 1 + alpha - z) * laguerre
                                        - (k + alpha) * previous) / (k + 1)
        if abs(laguerre) > 1e100:
            previous, laguerre, scale = previous * 1e-100, laguerre * 1e-100, scale + 100
    if laguerre == 0.0:
        return -math.inf
    return alpha / 2 * math.log(z) - z / 2 + math.log(abs(laguerre)) + scale * math.log(10)


def series_shift(morse, v, points=4000):
    """How far the series to d^14 moves level v from the Morse level, cm-1: to first order,
    <psi_v | series - Morse | psi_v> with the curve's own wave function at J = 0. It matches
    rovib --double on fine grids to a few per cent up to shifts of a few cm-1 and overestimates
    larger ones (H2 v = 10: 109 for 81 cm-1)."""
    energy = morse.level(v)
    inner = turning_point(morse, energy, 0, True, morse.curve)
    outer = turning_point(morse, energy, 0, False, morse.curve)
    width = outer - inner
    r1 = max(0.01 * morse.re, inner - width - 0.5 * morse.re)
    r2 = outer + 3 * width + morse.re
    step = (r2 - r1) / points
    radii = [r1 + i * step for i in range(points + 1)]
    logs = [log_wave_function(morse, v, r) for r in radii]
    top = max(logs)
    weights = [math.exp(2 * (value - top)) for value in logs]
    departure = sum(w * (morse.potential(r) - morse.curve(r)) for w, r in zip(weights, radii))
    return departure / sum(weights)


def rough_energy(morse, v, J):
    """The level's energy to a few per mil: Morse vibration plus the rigid rotor."""
    return morse.level(v) + J * (J + 1) / (morse.FK * morse.re**2)


def round_to(value, digits):
    """`value` rounded to `digits` significant digits."""
    return round(value, digits - 1 - math.floor(math.log10(abs(value))))


def choose_grid(morse, v, J, tail=16.0):
    """Grid ends (Angstrom, to 0.01) that leave the level's tails below 1e-5 at both ends and
    keep the inward solution far from single-precision overflow."""
    energy = rough_energy(morse, v, J)
    r1 = math.floor(100 * grid_end(morse, energy, J, True, tail)) / 100
    r2 = math.ceil(100 * grid_end(morse, energy, J, False, tail)) / 100
    return r1, r2


def choose_intervals(morse, v, J, r1, r2, hk=0.08):
    """Intervals, to the nearest 50, for which the step h times the largest local wave number
    k = sqrt(FK (E - U_min)) is about `hk`: at 0.08 Numerov's h^4 error has fallen below the
    floor that the single-precision working quantities set, and finer grids only add rounding;
    rovib --double wants 0.008."""
    k = math.sqrt(morse.FK * rough_energy(morse, v, J))
    return max(100, 50 * round((r2 - r1) * k / hk / 50))


def number(value):
    """The shortest text that reads back as the same double."""
    return repr(float(value))


def input_text(title, morse, v, J, sn=None, tre=0.01, r1=None, r2=None, guess=None,
               double=False):
    """An input file whose every line carries a remark after its values; with `double`, for
    rovib --double: converted with that mode's constants (give `morse` from for_double) and, by
    default, on ten times the intervals."""
    hartree, bohr = (HARTREE_DOUBLE, BOHR_DOUBLE) if double else (HARTREE, BOHR)
    if r1 is None or r2 is None:
        r1, r2 = choose_grid(morse, v, J)
    if sn is None:
        sn = choose_intervals(morse, v, J, r1, r2, 0.008 if double else 0.08)
    if guess is None:
        guess = round_to(rough_energy(morse, v, J), 3)
    rows = [
        (f"{r1:g}  {r2:g}  {sn}", "R1 R2 SN: grid ends (Angstrom) and intervals"),
        (f"{J}", "J"),
        (f"{guess:g}  {tre:g}", f"ENER TRE (cm-1): estimate of v = {v} and threshold"),
        (number(morse.mass), "RM: reduced mass (u)"),
        (number(morse.re / bohr), f"Re (bohr): re = {morse.re} Angstrom"),
        ("0", "EV (hartree): energy of the valley, echoed only"),
    ]
    for k, ck in enumerate(morse.input_coefficients(hartree, bohr), start=2):
        rows.append((number(ck), f"C{k} (hartree/bohr^{k - 1})"))
    width = max(len(values) for values, _ in rows) + 4
    lines = [f"{values:<{width}}{remark}" for values, remark in rows]
    lines.append("")
    lines.append(title)
    lines.append(
        f"Morse curve: omega_e = {morse.we} cm-1, omega_e x_e = {morse.wexe} cm-1, "
        f"De = {morse.De:.2f} cm-1, a = {morse.a:.6f} / Angstrom"
    )
    if J == 0:
        lines.append(f"Pure Morse level: E({v}) = {morse.level(v):.7f} cm-1")
    if double:
        lines.append("Converted with the constants of rovib --double (219474.64 cm-1 per "
                     "hartree, 0.5291771 Angstrom per bohr, FK = 0.05932032 RM): run it with "
                     "--double")
    return "\n".join(lines) + "\n"
