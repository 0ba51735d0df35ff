#include "textio/float_env.h"

#include "textio/report_numbers.h"
#include "textio/report_table.h"

#include <cfenv>
#include <cmath>
#include <csignal>
#include <string>

namespace rovib::textio {

namespace detail {
bool flag_check_active = false;
// The math routine running at the moment, so that a trap inside it is its own error.
const char *volatile running_routine = nullptr;
// pow is called through a pointer the compiler cannot see through: a power with the exponent
// 2.0 must not become a multiplication, whose last bit can differ.
double (*volatile pow_function)(double, double) = &std::pow;
} // namespace detail

namespace {
using detail::pow_function;
using detail::running_routine;

constexpr int kTrapped = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW;

// The signal handler has no other way to reach the run than these; they are set by
// EnterFloatingPointEnvironment and describe the one run in progress.
RunEnd *active_run_end = nullptr;
volatile std::sig_atomic_t in_trap = 0;

std::fenv_t saved_environment;
struct sigaction saved_action;
bool traps_installed = false;

int ReportNumberOf(TrapKind kind) {
  switch (kind) {
  case TrapKind::Invalid:
    return kTrapInvalid;
  case TrapKind::DivideByZero:
    return kTrapDivideByZero;
  case TrapKind::Overflow:
    return kTrapOverflow;
  }
  return kTrapInvalid;
}

// 0: the routine's result is used, no report.
int ReportNumberOf(MathErrorType type) {
  switch (type) {
  case MathErrorType::Domain:
    return kMathDomain;
  case MathErrorType::Sing:
    return kMathSing;
  case MathErrorType::Overflow:
    return kMathOverflow;
  case MathErrorType::Underflow:
    return 0;
  case MathErrorType::TotalLoss:
    return kMathTotalLoss;
  case MathErrorType::PartialLoss:
    return 0;
  }
  return kMathDomain;
}

// A trap met inside a math routine is that routine's own error of the matching type.
MathErrorType RoutineErrorFor(TrapKind kind) {
  switch (kind) {
  case TrapKind::Invalid:
    return MathErrorType::Domain;
  case TrapKind::DivideByZero:
    return MathErrorType::Sing;
  case TrapKind::Overflow:
    return MathErrorType::Overflow;
  }
  return MathErrorType::Domain;
}

TrapKind KindOfSignal(int code) {
  switch (code) {
  case FPE_FLTDIV:
  case FPE_INTDIV:
    return TrapKind::DivideByZero;
  case FPE_FLTOVF:
  case FPE_INTOVF:
    return TrapKind::Overflow;
  default:
    return TrapKind::Invalid;
  }
}

void OnFloatingPointTrap(int, siginfo_t *info, void *) {
  in_trap = 1;
  const TrapKind kind = KindOfSignal(info->si_code);
  if (running_routine != nullptr)
    MathError(running_routine, RoutineErrorFor(kind));
  FloatingPointError(kind);
}

} // namespace

bool EnterFloatingPointEnvironment(RunEnd &run_end, bool hardware_traps) {
  active_run_end = &run_end;
  in_trap = 0;
  running_routine = nullptr;
  std::fegetenv(&saved_environment);
  std::fesetround(FE_TONEAREST);
  std::feclearexcept(FE_ALL_EXCEPT);
  detail::flag_check_active = true;
  if (!hardware_traps)
    return false;

  struct sigaction action {};
  action.sa_sigaction = &OnFloatingPointTrap;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  if (sigaction(SIGFPE, &action, &saved_action) != 0)
    return false;
  if (feenableexcept(kTrapped) == -1) {
    // This processor cannot trap: the flags are tested where each result is stored.
    sigaction(SIGFPE, &saved_action, nullptr);
    return false;
  }
  traps_installed = true;
  detail::flag_check_active = false;
  return true;
}

void LeaveFloatingPointEnvironment() {
  if (traps_installed) {
    fedisableexcept(FE_ALL_EXCEPT);
    sigaction(SIGFPE, &saved_action, nullptr);
    traps_installed = false;
  }
  detail::flag_check_active = false;
  std::fesetenv(&saved_environment);
  active_run_end = nullptr;
}

bool InFloatingPointTrap() {
  return in_trap != 0;
}

void detail::CheckFlags() {
  const int raised = std::fetestexcept(kTrapped);
  if (raised == 0)
    return;
  std::feclearexcept(FE_ALL_EXCEPT);
  // Flags do not tell their order. A division by zero or an overflow is what starts a chain
  // (an infinity that a later operation turns invalid), so it is the one reported.
  if (raised & FE_DIVBYZERO)
    FloatingPointError(TrapKind::DivideByZero);
  if (raised & FE_OVERFLOW)
    FloatingPointError(TrapKind::Overflow);
  FloatingPointError(TrapKind::Invalid);
}

void FloatingPointError(TrapKind kind) {
  Report report;
  report.number = ReportNumberOf(kind);
  report.context = ErrorContext::Math;
  report.message = std::string(MathReportText(report.number));
  active_run_end->RunTimeError(report);
}

void MathError(const char *routine, MathErrorType type) {
  const int number = ReportNumberOf(type);
  if (number == 0)
    return;
  Report report;
  report.number = number;
  report.context = ErrorContext::Math;
  report.message = std::string(routine) + ": " + std::string(MathReportText(number));
  running_routine = nullptr;
  active_run_end->RunTimeError(report);
}

double detail::CheckedPower(double a, double b) {
  // Keep the flags of the expression around the call apart from the routine's own: the
  // arguments exist before the flags are saved and cleared.
  detail::Settle(a);
  detail::Settle(b);
  std::fexcept_t before;
  std::fegetexceptflag(&before, FE_ALL_EXCEPT);
  std::feclearexcept(FE_ALL_EXCEPT);
  const double result = pow_function(a, b);
  const int raised = std::fetestexcept(kTrapped);
  std::fesetexceptflag(&before, FE_ALL_EXCEPT);
  if (raised & FE_OVERFLOW)
    MathError("**", MathErrorType::Overflow);
  if (raised & FE_DIVBYZERO)
    MathError("**", MathErrorType::Sing);
  if (raised & FE_INVALID)
    MathError("**", MathErrorType::Domain);
  return result;
}

double SquareRoot(double x) {
  if (x < 0)
    MathError("sqrt", MathErrorType::Domain);
  return std::sqrt(x);
}

std::int32_t ToIndex(double counter) {
  // NaN fails this test too.
  if (!(std::fabs(counter) < 2147483648.0))
    FloatingPointError(TrapKind::Invalid);
  return static_cast<std::int32_t>(counter);
}

} // namespace rovib::textio
