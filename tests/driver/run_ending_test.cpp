// The run-time error report's bytes for each context.
#include "driver/run_ending.h"

#include <gtest/gtest.h>

namespace rovib::driver {
namespace {

using textio::ErrorContext;

// The heading holds the number and, unless the context is None, a colon and the operation, with
// the file name in parentheses for file operations. The Math case has the letter M and no
// parentheses; the others have F.
TEST(RunTimeErrorReport, LayoutByContext) {
  const struct {
    // The last field is the explanation, filled only for Math. Where it is empty the expected
    // second line still has a text, which therefore has to come from the number: 6422 gives "no
    // space left on device".
    textio::Report report;
    const char *bytes;
  } cases[] = {
      {{6501, ErrorContext::Read, "CON", ""},
       "\r\nrun-time error F6501: READ(CON)\r\n- end of input before all values were read\r\n"},
      {{6422, ErrorContext::Write, "STEPS.OUT", ""},
       "\r\nrun-time error F6422: WRITE(STEPS.OUT)\r\n- no space left on device\r\n"},
      {{6414, ErrorContext::Open, "START.OUT", ""},
       "\r\nrun-time error F6414: OPEN(START.OUT)\r\n- access denied\r\n"},
      {{6423, ErrorContext::Close, "Wavefunction.OUT", ""},
       "\r\nrun-time error F6423: CLOSE(Wavefunction.OUT)\r\n- write failed\r\n"},
      {{6103, ErrorContext::Math, "", "floating-point error: divide by zero"},
       "\r\nrun-time error M6103: MATH\r\n- floating-point error: divide by zero\r\n"},
      {{6801, ErrorContext::None, "", ""},
       "\r\nrun-time error F6801\r\n- grid of more than 1000000 intervals\r\n"},
      {{6700, ErrorContext::None, "", ""},
       "\r\nrun-time error F6700\r\n- no memory for a file's buffer\r\n"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(c.bytes, ReportingRunEnd::ReportBytes(c.report)) << c.report.number;
}

} // namespace
} // namespace rovib::driver
