// The run's floating-point environment: double arithmetic rounded to nearest, and an invalid
// operation, a division by zero or an overflow ending the run with its report before the
// failing result is used. Also the two math routines with their own error reports, and the
// conversion of a loop counter to an array index. The working precision's helpers, which store
// results under this environment, are in working_precision.h.
#pragma once

#include "textio/run_end.h"

#include <cstdint>

namespace rovib::textio {

/// The trapped kinds of floating-point exception.
enum class TrapKind { Invalid, DivideByZero, Overflow };

/// The error types a math routine can report of its own.
enum class MathErrorType { Domain, Sing, Overflow, Underflow, TotalLoss, PartialLoss };

/// Puts the environment in force for the run, reporting failures to `run_end`. With
/// `hardware_traps` the processor traps where it can; otherwise, or where it cannot, the
/// exception flags are tested wherever a result is stored. Returns true when traps are in force.
bool EnterFloatingPointEnvironment(RunEnd &run_end, bool hardware_traps);
/// Restores the environment that was in force before the run (for in-process callers).
void LeaveFloatingPointEnvironment();
/// True while a trap's report is being made (the run then ends by leaving the process).
bool InFloatingPointTrap();

namespace detail {
extern bool flag_check_active;
void CheckFlags();
/// Makes `value` exist before anything that follows runs: the operations that give it cannot be
/// moved past this point by the compiler, so a flag test after it sees their flags.
template <typename T> inline void Settle(T &value) {
#if defined(__x86_64__)
  // The values settled are floats and doubles, whose arithmetic is done in SSE registers: the
  // value is held in its register ("+x") rather than in memory. The barrier is as strong: the asm
  // reads the value, so the operations that give it are done before it, and rewrites it, so no
  // use of it can be moved ahead; being volatile it stays in order with the flag test, and the
  // memory clobber keeps every load and store on its side. A value in memory ("+m") also made
  // the compiler copy it to the stack ahead of the test of the route, so the hardware route,
  // where the barrier never runs, paid a store for every stored result.
  __asm__ __volatile__("" : "+x"(value) : : "memory");
#else
  __asm__ __volatile__("" : "+m"(value) : : "memory");
#endif
}
/// Tests the flags of the operations that gave `value`, where results are found by their flags.
template <typename T> inline void CheckFlagsOf(T &value) {
  if (flag_check_active) {
    Settle(value);
    CheckFlags();
  }
}
} // namespace detail

/// Reports a trapped exception and ends the run.
[[noreturn]] void FloatingPointError(TrapKind kind);
/// Reports a math routine's own error ("**" or "sqrt") and ends the run; the types that carry
/// no report return.
void MathError(const char *routine, MathErrorType type);

namespace detail {
extern const char *volatile running_routine;
extern double (*volatile pow_function)(double, double);
double CheckedPower(double a, double b);
} // namespace detail

/// a raised to b by the C library's double pow, called at run time.
inline double Power(double a, double b) {
  if (detail::flag_check_active)
    return detail::CheckedPower(a, b);
  detail::running_routine = "**";
  const double result = detail::pow_function(a, b);
  detail::running_routine = nullptr;
  return result;
}
/// The double square root; a negative argument is a DOMAIN error.
double SquareRoot(double x);
/// A double loop counter truncated toward zero to a 32-bit index.
std::int32_t ToIndex(double counter);

} // namespace rovib::textio
