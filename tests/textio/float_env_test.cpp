// The floating-point environment: which report each failure gives, by either route, and the
// power, square root and index conversion that the phases rely on.
#include "driver/run_ending.h"
#include "support/test_support.h"
#include "textio/float_env.h"
#include "textio/working_precision.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <unistd.h>

namespace rovib::textio {
namespace {

using rovib::testing::RecordingRunEnd;

// Runs `body` under the flag-testing route and returns the report it ended with ("" if none).
std::string FlagCheckReport(const std::function<void()> &body) {
  RecordingRunEnd run_end;
  EnterFloatingPointEnvironment(run_end, false);
  std::string report;
  try {
    body();
  } catch (const RecordingRunEnd::Ended &) {
    report = driver::ReportingRunEnd::ReportBytes(run_end.reports.at(0));
  }
  LeaveFloatingPointEnvironment();
  return report;
}

// Runs `body` in a child process under hardware traps and returns what it wrote on standard
// error, with its exit status.
std::pair<int, std::string> TrapReport(const std::function<void()> &body) {
  const rovib::testing::ProcessResult child = rovib::testing::RunInChild([&](int out_fd) {
    driver::ReportingRunEnd ending(out_fd);
    EnterFloatingPointEnvironment(ending, true);
    try {
      body();
    } catch (const driver::RunExit &ended) {
      _exit(ended.status); // failures found without a trap end the run the ordinary way
    }
  });
  return {child.status, child.out};
}

volatile double zero = 0.0;
volatile double huge = 1e300;
volatile double tiny = 1e-300;
// Results go here, so that the compiler keeps the operations under test.
volatile double sink = 0.0;
volatile float single_sink = 0.0f;

struct FailureCase {
  const char *what;
  std::function<void()> body;
  const char *report;
};

const FailureCase kFailures[] = {
    {"zero over zero", [] { sink = Store<double>(zero / zero); },
     "\r\nrun-time error M6101: MATH\r\n- floating-point error: invalid\r\n"},
    {"one over zero", [] { sink = Store<double>(1 / zero); },
     "\r\nrun-time error M6103: MATH\r\n- floating-point error: divide by zero\r\n"},
    {"double overflow", [] { sink = Store<double>(huge * huge); },
     "\r\nrun-time error M6104: MATH\r\n- floating-point error: overflow\r\n"},
    {"single store overflow", [] { single_sink = Store<float>(1e39 * (huge / 1e300)); },
     "\r\nrun-time error M6104: MATH\r\n- floating-point error: overflow\r\n"},
    {"power overflow", [] { sink = Power(huge, 2); },
     "\r\nrun-time error M6203: MATH\r\n- **: OVERFLOW error\r\n"},
    {"square root of a negative", [] { sink = SquareRoot(-huge); },
     "\r\nrun-time error M6201: MATH\r\n- sqrt: DOMAIN error\r\n"},
    {"index of a huge counter", [] { sink = ToIndex(huge); },
     "\r\nrun-time error M6101: MATH\r\n- floating-point error: invalid\r\n"},
    {"index beyond 32 bits", [] { sink = ToIndex(3e9 * (huge / 1e300)); },
     "\r\nrun-time error M6101: MATH\r\n- floating-point error: invalid\r\n"},
};

TEST(FloatingPointFailures, FlagCheckingGivesEachReport) {
  for (const FailureCase &failure : kFailures)
    EXPECT_EQ(failure.report, FlagCheckReport(failure.body)) << failure.what;
}

TEST(FloatingPointFailures, HardwareTrapsGiveTheSameReports) {
  for (const FailureCase &failure : kFailures) {
    const auto [status, report] = TrapReport(failure.body);
    EXPECT_EQ(1, status) << failure.what;
    EXPECT_EQ(failure.report, report) << failure.what;
  }
}

TEST(FloatingPointFailures, UnderflowAndInexactPass) {
  for (bool hardware : {false, true}) {
    const auto body = [] {
      sink = Store<double>(tiny * tiny);
      single_sink = Store<float>(tiny);
      EXPECT_EQ(0.0, Power(tiny, 14));
      sink = Store<double>(1.0 / 3.0);
    };
    if (hardware) {
      EXPECT_EQ(std::make_pair(0, std::string()), TrapReport(body));
    } else {
      EXPECT_EQ("", FlagCheckReport(body));
    }
  }
}

TEST(FloatingPointHelpers, PowerIsTheLibraryPowEvenForSquares) {
  // x*x gives ...924 here; the library's pow gives ...926.
  volatile double x = 1.1783139231513784;
  EXPECT_EQ(1.3884237014923926, Power(x, 2.0));
  EXPECT_NE(x * x, Power(x, 2.0));
  EXPECT_EQ(-8.0, Power(-2.0, 3));
  EXPECT_EQ(0.0, Power(0.0, 5));
}

TEST(FloatingPointHelpers, SquareRootKeepsNegativeZero) {
  EXPECT_TRUE(std::signbit(SquareRoot(-0.0)));
  EXPECT_EQ(3.0, SquareRoot(9.0));
}

TEST(FloatingPointHelpers, IndexTruncatesTowardZero) {
  const struct {
    double counter;
    std::int32_t index;
  } cases[] = {{2.9999, 2}, {-0.5, 0}, {0.0, 0}, {10000.0, 10000}, {2147483647.0, 2147483647}};
  for (const auto &c : cases)
    EXPECT_EQ(c.index, ToIndex(c.counter)) << c.counter;
}

TEST(FloatingPointFailures, NotANumberIsAnInvalidIndex) {
  EXPECT_EQ("\r\nrun-time error M6101: MATH\r\n- floating-point error: invalid\r\n",
            FlagCheckReport([] { sink = ToIndex(std::numeric_limits<double>::quiet_NaN()); }));
}

} // namespace
} // namespace rovib::textio
