// The ranges "FIRST..LAST" of v and J: the values of every accepted form, and each refusal's
// message.
#include "levels/levels.h"
#include "levels/ranges.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace rovib::levels {
namespace {

// Calls the two range parsers directly, with no potential or level computation behind them.
// Accepted texts are compared as whole vectors, or by size for the longest, so order and both ends
// count. Refused texts sit in a table whose flag picks the parser, and the entire exception text
// must match.
TEST(Ranges, GiveEveryValueFromFirstToLast) {
  EXPECT_EQ((std::vector<int>{3, 4, 5}), VibrationalRange("3..5"));
  EXPECT_EQ((std::vector<int>{7}), VibrationalRange(" 7 .. 7 "));
  EXPECT_EQ((std::vector<int>{0, 1}), VibrationalRange("000..01"));
  EXPECT_EQ((std::vector<double>{0, 1, 2}), RotationalRange("0..2"));
  EXPECT_EQ((std::vector<double>{0.5, 1.5, 2.5}), RotationalRange("0.5..2.5"));
  // Halves of this size are exact in a double, so the vectors can be compared with ==. The last
  // value passes although it exceeds 999999999.
  EXPECT_EQ((std::vector<double>{999999998.5, 999999999.5}),
            RotationalRange("999999998.5..999999999.5"));
  // 1..100000 holds exactly 100000 values; 0..100000, one value longer, is refused below.
  EXPECT_EQ(static_cast<std::size_t>(kLargestRange), VibrationalRange("1..100000").size());
  const std::vector<int> top = VibrationalRange("999999998..999999999");
  EXPECT_EQ((std::vector<int>{999999998, 999999999}), top);
}

TEST(Ranges, RefuseWhatIsNoRangeOrTooLarge) {
  const std::string no_range = " is no range: write \"FIRST..LAST\" with two whole numbers";
  // 2147483646..2147483647 holds two values, so only their size can refuse it.
  // 1..99999999999999999999999 breaks both limits, and its message shows that the reach is
  // reported before the count.
  const struct {
    const char *text;
    bool J;
    std::string message;
  } cases[] = {
      {"0-40", true, "\"0-40\"" + no_range + " (or two half-integers, \"0.5..20.5\")"},
      {"1.5..3", true, "\"1.5..3\"" + no_range + " (or two half-integers, \"0.5..20.5\")"},
      {"0.25..3.25", true, "\"0.25..3.25\"" + no_range + " (or two half-integers, \"0.5..20.5\")"},
      {"..3", true, "\"..3\"" + no_range + " (or two half-integers, \"0.5..20.5\")"},
      {"-1..3", false, "\"-1..3\"" + no_range},
      {"0.5..2.5", false, "\"0.5..2.5\"" + no_range},
      {"1..2..3", false, "\"1..2..3\"" + no_range},
      {"", false, "\"\"" + no_range},
      {"5..1", false, "the range \"5..1\" is empty"},
      {"2.5..1.5", true, "the range \"2.5..1.5\" is empty"},
      {"0..100000", false, "the range \"0..100000\" holds more than 100000 values"},
      {"0..100000000", true, "the range \"0..100000000\" holds more than 100000 values"},
      {"2147483646..2147483647", true,
       "the range \"2147483646..2147483647\" reaches beyond 999999999"},
      {"1..99999999999999999999999", false,
       "the range \"1..99999999999999999999999\" reaches beyond 999999999"},
  };
  for (const auto &c : cases) {
    try {
      if (c.J)
        RotationalRange(c.text);
      else
        VibrationalRange(c.text);
      // Reached only when nothing was thrown; the failure is not fatal, so the remaining rows
      // still run.
      ADD_FAILURE() << c.text << ": accepted";
    } catch (const LevelError &error) {
      EXPECT_EQ(c.message, error.what()) << c.text;
    }
  }
}

} // namespace
} // namespace rovib::levels
