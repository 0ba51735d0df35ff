// Every bound level of a diatomic potential, in double precision: the public interface of the
// level library that rovib-levels and the Python module share.
#pragma once

#include <atomic>
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace rovib::levels {

// CODATA 2018.
inline constexpr double kHartreeInWavenumbers = 219474.6313632; // cm-1
inline constexpr double kBohrInAngstrom = 0.529177210903;       // angstrom
inline constexpr double kElectronVoltInWavenumbers = 8065.543937;
inline constexpr double kRotationalFactor = 16.857629206; // hbar^2/(2 u angstrom^2), cm-1

// The most intervals a given grid may have: far finer than any level needs (Numerov's rounding
// error overtakes its h^4 error long before), at about 40 bytes a point for each J.
inline constexpr int kMostGridIntervals = 10000000;
// The most levels of one J a request may seek ("all", or the v listed below the asymptote): each
// one's wave function is held until its constants are computed.
inline constexpr int kMostLevelsPerJ = 500;

// A failure of the caller's data (a negative mass, unsorted points, ...) or a level that cannot be
// computed; `what()` is one line naming what is wrong.
class LevelError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// The computation was stopped by the caller's cancellation flag (LevelRequest::cancel).
class Cancelled : public std::runtime_error {
public:
  Cancelled() : std::runtime_error("the computation was cancelled") {}
};

// The loops over a whole grid look at the cancellation flag every kCancelStride points, so that
// even a grid of millions of points stops within a small part of a second.
inline constexpr std::size_t kCancelStride = std::size_t{1} << 16;

// Throws Cancelled once `cancel` (when given) is set: the searches call it between sweeps.
inline void ThrowIfCancelled(const std::atomic<bool> *cancel) {
  if (cancel != nullptr && cancel->load(std::memory_order_relaxed))
    throw Cancelled();
}

// V(r) = De (1 - exp(-beta (r - re)))^2: De in cm-1, re in angstrom, beta in 1/angstrom; or
// given by the spectroscopic constants we and wexe (cm-1) instead of De and beta, which then
// follow from the molecule's reduced mass: De = we^2/(4 wexe), beta = sqrt(wexe/Bc).
struct Morse {
  double De = 0;
  double re = 0;
  double beta = 0;
  std::optional<double> we = std::nullopt;
  std::optional<double> wexe = std::nullopt;
};

// V(r) = sum_k coefficients[k-2] (r - re_bohr)^(k-1) for k = 2, 3, ...: r in bohr, coefficient k
// in hartree/bohr^(k-1), as in rovib's input (coefficients[0] is C2, the linear term).
struct Series {
  double re_bohr = 0;
  std::vector<double> coefficients;
};

enum class LengthUnit { Angstrom, Bohr };
enum class EnergyUnit { Wavenumber, Hartree, ElectronVolt };
// The names an input gives the units, in the order of the enumerators.
inline constexpr std::string_view kLengthUnitNames[] = {"angstrom", "bohr"};
inline constexpr std::string_view kEnergyUnitNames[] = {"cm-1", "hartree", "eV"};
// One unit in angstrom, and in cm-1.
inline constexpr double LengthFactor(LengthUnit unit) {
  return unit == LengthUnit::Bohr ? kBohrInAngstrom : 1.0;
}
inline constexpr double EnergyFactor(EnergyUnit unit) {
  switch (unit) {
  case EnergyUnit::Wavenumber:
    return 1.0;
  case EnergyUnit::Hartree:
    return kHartreeInWavenumbers;
  case EnergyUnit::ElectronVolt:
    return kElectronVoltInWavenumbers;
  }
  return 1.0;
}

// How a table's curve goes on beyond its last point, and below its first.
enum class TableTail { Exponential, InversePower };
inline constexpr std::string_view kTableTailNames[] = {"exponential", "inverse-power"};
enum class InnerWall { Exponential, InversePower };
inline constexpr std::string_view kInnerWallNames[] = {"exponential", "inverse-power"};

// A curve given point by point (r strictly increasing, at least 4 points), interpolated; the
// asymptote is the last point's value unless given (in energy_unit). Beyond the last point the
// curve approaches the asymptote exponentially, or as A - sum C_m/r^m (tail_m, tail_C in cm-1
// angstrom^m; without tail_C, A and the C_m are fitted to the last points); below the first it
// rises as an exponential wall or as an inverse power, either matching the first point's value
// and slope.
struct Points {
  std::vector<double> r;
  std::vector<double> V;
  LengthUnit r_unit = LengthUnit::Angstrom;
  EnergyUnit energy_unit = EnergyUnit::Wavenumber;
  std::optional<double> asymptote = std::nullopt;
  TableTail tail = TableTail::Exponential;
  std::vector<int> tail_m = {};
  std::vector<double> tail_C = {};
  InnerWall inner_wall = InnerWall::Exponential;
};

// The Morse/long-range form (Le Roy and Henderson 2007; Le Roy et al. 2009, 2011):
// V(r) = De [1 - (u_LR(r)/u_LR(re)) exp(-beta(r) y_p(r; re))]^2, u_LR(r) = sum_i D_m(r) C_i/r^m_i,
// beta(r) = beta_inf y_p(r; r_ref) + (1 - y_p(r; r_ref)) sum_i beta_i y_q(r; r_ref)^i,
// beta_inf = ln(2 De/u_LR(re)), y_p(r; a) = (r^p - a^p)/(r^p + a^p). De in cm-1, r in angstrom,
// C_i in cm-1 angstrom^m_i; D_m = 1, or Tang and Toennies' damping of range `damping_b`
// (1/angstrom): 1 - exp(-b r) sum_{k<=m} (b r)^k/k!.
enum class Damping { None, TangToennies };
inline constexpr std::string_view kDampingNames[] = {"none", "tang-toennies"};
struct Mlr {
  double De = 0;
  double re = 0;
  int p = 0;
  int q = 0;                   // 0: the same as p
  std::optional<double> r_ref; // angstrom; nullopt: re
  std::vector<double> beta;    // beta_0, beta_1, ...
  std::vector<int> m;          // the powers of the long-range terms
  std::vector<double> C;       // their coefficients, cm-1 angstrom^m
  Damping damping = Damping::None;
  std::optional<double> damping_b; // 1/angstrom
};

// The expanded Morse oscillator: V(r) = De [1 - exp(-beta(r) (r - re))]^2 with
// beta(r) = sum_i beta_i y_p(r; r_ref)^i: De in cm-1, re and r_ref (nullopt: re) in angstrom,
// beta_i in 1/angstrom.
struct Emo {
  double De = 0;
  double re = 0;
  int p = 0;
  std::optional<double> r_ref;
  std::vector<double> beta;
};

// The Lennard-Jones (n, m) curve, n > m: V(r) = De [m (re/r)^n - n (re/r)^m]/(n - m) + De, from
// 0 at its minimum re (angstrom) to De (cm-1) far away.
struct LennardJones {
  double De = 0;
  double re = 0;
  int n = 12;
  int m = 6;
};

// Dunham's expansion: V(r) = a0 xi^2 (1 + a1 xi + a2 xi^2 + ...), xi = (r - re)/re; a0 in cm-1,
// re in angstrom, a = [a1, a2, ...] dimensionless.
struct Dunham {
  double re = 0;
  double a0 = 0;
  std::vector<double> a;
};

// A curve built by the Rydberg-Klein-Rees method from G(v) = sum_l G[l-1] (v + 1/2)^l and
// B(v) = sum_l B[l] (v + 1/2)^l (cm-1; Dunham's Y_l0, l >= 1, and Y_l1, l >= 0): the turning
// points from the bottom of the well to v_max (points_per_level for each unit of v), which then
// act as a points curve; the asymptote (cm-1 above the bottom) is G(v_max) unless given. It
// needs the molecule's reduced mass; the levels worth trusting lie below v_max.
struct Rkr {
  std::vector<double> G;
  std::vector<double> B;
  int v_max = 0;
  std::optional<double> asymptote = std::nullopt;
  int points_per_level = 20;
};

using PotentialForm = std::variant<Morse, Series, Points, Mlr, Emo, LennardJones, Dunham, Rkr>;

// The fewest intervals a grid may have.
inline constexpr int kFewestIntervals = 8;

// A uniform radial grid in angstrom (at least kFewestIntervals intervals).
struct GridSpec {
  double r_min = 0;
  double r_max = 0;
  int intervals = 0;
};

// Which levels to compute, and how.
struct LevelRequest {
  std::vector<double> J{0.0};        // rotational quantum numbers (real J allowed)
  std::optional<std::vector<int>> v; // nullopt: every bound level of each J
  std::optional<GridSpec> grid;      // nullopt: chosen from the potential and the levels
  double tolerance = 1e-8;           // cm-1, on the last energy correction
  int jobs = 1;                      // threads; results do not depend on it
  bool wavefunctions = false;        // keep r and psi of every level
  bool constants = true;             // compute Bv, Dv and Hv (false: left 0)
  bool quasibound = false; // also the levels behind each J's centrifugal barrier, with widths
  double Omega = 0;        // the centrifugal term is Bc [J(J+1) - Omega^2] / r^2; every J >= Omega
  // Set by another thread to stop the computation, which then throws Cancelled (within a sweep).
  const std::atomic<bool> *cancel = nullptr;
};

// One converged level.
struct Level {
  int v = 0;
  double J = 0;
  double E = 0;       // cm-1, on the potential's own energy scale
  double Bv = 0;      // cm-1: <psi|hbar^2/(2 mu r^2)|psi> of this J's wave function
  double Dv = 0;      // cm-1
  double Hv = 0;      // cm-1
  double r_mean = 0;  // angstrom
  double r_inner = 0; // classical turning points, angstrom
  double r_outer = 0;
  int passes = 0;          // energy corrections taken
  double width = 0;        // cm-1, full width at half maximum (0: bound)
  bool quasibound = false; // above the asymptote, behind the centrifugal barrier
  // Short words: "tail-left", "tail-right", "coarse", "near-asymptote", "rounding",
  // "extrapolated", "near-barrier-top" (quasibound, within its width of the barrier's top).
  std::vector<std::string> warnings;
  std::vector<double> r;   // angstrom, when asked for
  std::vector<double> psi; // normalised: sum psi^2 h = 1
};

// A level asked for that the potential does not have.
struct MissingLevel {
  int v = 0;
  double J = 0;
  std::string reason;
};

// The levels in the order of J (as asked) then v, with what the table's notes need.
struct LevelTable {
  std::vector<Level> levels;
  std::vector<MissingLevel> missing;
  std::vector<std::string> notes; // the grid used, the constants, the asymptote, ...
  GridSpec grid;                  // the grid used
  double asymptote = 0;           // cm-1 (series: the top of its barrier within the grid)
  double reduced_mass = 0;        // u
  bool quasibound = false;        // quasibound levels were sought (the table's width column)
  int sweeps = 0; // Numerov sweeps of the level searches on `grid` (node counts and matched
                  // sweeps; not the grid choice's pilots nor the one sweep of each level's Dv)
};

// Checks `potential` as ComputeLevels does (positive finite parameters; points: as many energies
// as radii, at least 4, finite, r positive and strictly increasing); throws LevelError naming
// what is wrong.
void CheckPotential(const PotentialForm &potential);

// Computes the levels of `potential` for a molecule of reduced mass `reduced_mass` (u); throws
// LevelError on bad data.
LevelTable ComputeLevels(const PotentialForm &potential, double reduced_mass,
                         const LevelRequest &request);

// Level v of rotational quantum number J alone, with the grid, tolerance and wave-function choice
// of `options` (whose J and v are ignored); throws LevelError when the potential has no such
// level, naming why.
Level ComputeLevel(const PotentialForm &potential, double reduced_mass, int v, double J,
                   LevelRequest options = {});

// V(r) in cm-1 at each r (angstrom), as the level search sees the curve (for a table: the spline,
// and outside it the extensions the table's notes describe); throws LevelError on bad data.
std::vector<double> EvaluatePotential(const PotentialForm &potential, const std::vector<double> &r);

} // namespace rovib::levels
