// The points of a curve given in a file: the separators, remarks and line ends it takes, and
// the line named for each point it cannot take.
#include "levels_cli/input_error.h"
#include "levels_cli/points_file.h"

#include <gtest/gtest.h>

namespace rovib::levels_cli {
namespace {

// Feeds literal texts to ParsePoints and checks either the r and V columns it returns or the
// InputError it throws. Accepted texts hold at least four points, because fewer is itself an
// error. Refused ones are matched on the start of the message, which carries the file name passed
// as second argument and, for a fault in one line, its number. The tests share no state and need
// no order.
TEST(ParsePoints, TakesBlanksCommasRemarksAndCrLf) {
  const CurvePoints points = ParsePoints("# r (bohr)  V (cm-1)\n"
                                         "\n"
                                         "1.0 100   # inner wall\r\n"
                                         "\t1.5\t-2e1\n"
                                         "2.0, +3.5E-1\n"
                                         "   \n"
                                         "2.5 ,4\n"
                                         "3,5", // no line end at the end
                                         "curve.csv");
  EXPECT_EQ((std::vector<double>{1.0, 1.5, 2.0, 2.5, 3}), points.r);
  // Compared exactly, without a tolerance: "-2e1" must give -20 and "+3.5E-1" the same double as
  // the literal 0.35.
  EXPECT_EQ((std::vector<double>{100, -20, 0.35, 4, 5}), points.V);
}

TEST(ParsePoints, SkipsAByteOrderMarkAtTheStartOnly) {
  const std::string mark = "\xEF\xBB\xBF";
  // The mark stands once before a number and once before a remark; left in place, it would be text
  // ahead of the '#'.
  for (const char *first : {"1 10\n", "# r V\n1 10\n"}) {
    const CurvePoints points = ParsePoints(mark + first + "2 5\n3 6\n4 8\n", "curve.csv");
    EXPECT_EQ((std::vector<double>{1, 2, 3, 4}), points.r) << first;
    EXPECT_EQ((std::vector<double>{10, 5, 6, 8}), points.V) << first;
  }
  try {
    ParsePoints("1 10\n" + mark + "2 5\n3 6\n4 8\n", "curve.csv");
    ADD_FAILURE() << "read a mark within the file";
  } catch (const InputError &error) {
    EXPECT_EQ(0u, std::string(error.what()).find("curve.csv:2: '" + mark + "2' is not a number"))
        << error.what();
  }
}

TEST(ParsePoints, NamesTheLineOfEveryPointItCannotRead) {
  const std::string good = "1 1\n2 2\n3 3\n";
  const struct {
    std::string text;
    const char *message;
  } cases[] = {
      {good + "4\n", "c.csv:4: a line needs two columns, r and V; this one has 1"},
      {good + "4 4 4\n", "c.csv:4: a line needs two columns, r and V; this one has 3"},
      {good + "4,,4\n", "c.csv:4: a line needs two columns, r and V; this one has 3"},
      {good + "4,\n", "c.csv:4: '' is not a number (remarks begin with '#')"},
      {"r V\n" + good, "c.csv:1: 'r' is not a number (remarks begin with '#')"},
      {good + "4 1.0D+03\n", "c.csv:4: '1.0D+03' is not a number"},
      {good + "4 inf\n", "c.csv:4: 'inf' is not a number"},
      {good + "4 ++1\n", "c.csv:4: '++1' is not a number"},
      {good + "4 1 2,3\n", "c.csv:4: '4 1 2' is not a number"},
      {good + "3 4\n", "c.csv:4: r = 3 is not above the r = 3 before it"},
      {"1 1\n0.5 2\n", "c.csv:2: r = 0.5 is not above the r = 1 before it"},
      {good, "c.csv: holds 3 points, fewer than 4"},
      {"# nothing\n", "c.csv: holds 0 points, fewer than 4"},
  };
  // A comma separates cells before blanks do: "4 1 2,3" gives '4 1 2' and '3', and "4,,4" counts
  // an empty middle cell, hence 3 columns. "1 1\n0.5 2\n" is also too short, yet the message must
  // name the falling r.
  for (const auto &c : cases) {
    try {
      ParsePoints(c.text, "c.csv");
      // Reached only if nothing was thrown; without it an accepted bad text would pass unnoticed.
      ADD_FAILURE() << "read: " << c.text;
    } catch (const InputError &error) {
      EXPECT_EQ(0u, std::string(error.what()).find(c.message)) << error.what();
    }
  }
}

} // namespace
} // namespace rovib::levels_cli
