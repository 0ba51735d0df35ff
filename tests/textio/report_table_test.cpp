// The report table: every letter, number and text stated here literally, and README's table of
// reports listing exactly the same reports.
#include "textio/report_table.h"

#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace rovib::textio {
namespace {

// The letter is part of the key, since 6101 and 6103 each occur under both F and M with different
// texts. It also picks the lookup function tried in the second loop of the first test.
struct Expected {
  char letter;
  int number;
  const char *text;
};

// The rows must stand in the order in which AllReports() yields its entries, because the lists are
// compared position by position. A new report needs its row at the same place here and a row in
// README.
constexpr Expected kExpected[] = {
    {'F', 6100, "repeat count beyond the 32-bit integer range"},
    {'F', 6101, "repeat count holds a character other than a sign and digits"},
    {'F', 6102, "number beyond the double-precision range"},
    {'F', 6103, "value is not a number"},
    {'F', 6407, "typed line longer than 130 characters"},
    {'F', 6412, "invalid file name"},
    {'F', 6414, "access denied"},
    {'F', 6415, "file appeared while it was being created"},
    {'F', 6416, "file or folder not found"},
    {'F', 6417, "too many open files"},
    {'F', 6418, "file cannot be opened"},
    {'F', 6421, "write access denied"},
    {'F', 6422, "no space left on device"},
    {'F', 6423, "write failed"},
    {'F', 6430, "name is a symbolic link to other than a character device"},
    {'F', 6431, "name is a symbolic link to no file"},
    {'F', 6432, "name is a file with more than one hard link"},
    {'F', 6433, "name is a block device"},
    {'F', 6434, "name is a named pipe (FIFO)"},
    {'F', 6435, "name is a socket"},
    {'F', 6436, "another run is writing in this folder"},
    {'F', 6500, "read of standard input failed"},
    {'F', 6501, "end of input before all values were read"},
    {'F', 6502, "repeat count of zero"},
    {'F', 6503, "second repeat count in one value"},
    {'F', 6504, "quoted or parenthesised value where a number is expected"},
    {'F', 6505, "value longer than 519 characters"},
    {'F', 6700, "no memory for a file's buffer"},
    {'F', 6801, "grid of more than 1000000 intervals"},
    {'F', 6802, "no memory for a grid of this size"},
    {'F', 6803, "grid of fewer than 2 intervals"},
    {'F', 6804, "energy did not converge"},
    {'M', 6101, "floating-point error: invalid"},
    {'M', 6103, "floating-point error: divide by zero"},
    {'M', 6104, "floating-point error: overflow"},
    {'M', 6201, "DOMAIN error"},
    {'M', 6202, "SING error"},
    {'M', 6203, "OVERFLOW error"},
    {'M', 6205, "TLOSS error"},
};

// The character is joined to a string, not added to a number, so 'F' and 6100 give "F6100".
std::string Code(char letter, int number) {
  return letter + std::to_string(number);
}

TEST(ReportTable, HoldsEveryReportWithItsText) {
  std::vector<std::string> table, expected;
  for (const ReportEntry &entry : AllReports())
    table.push_back(Code(entry.letter, entry.number) + " " + std::string(entry.text));
  for (const Expected &entry : kExpected)
    expected.push_back(Code(entry.letter, entry.number) + " " + entry.text);
  // Comparing whole lists fails on a missing, extra, altered or misplaced report alike.
  EXPECT_EQ(expected, table);

  for (const Expected &entry : kExpected) {
    const std::string_view text =
        entry.letter == 'F' ? FileReportText(entry.number) : MathReportText(entry.number);
    // One side is a string_view, so the characters are compared and not the pointers.
    EXPECT_EQ(entry.text, text) << Code(entry.letter, entry.number);
  }
  // F6101 and M6101 are different reports.
  EXPECT_NE(FileReportText(6101), MathReportText(6101));
  // 6999 has no row above, so this pins the text given for an unlisted number.
  EXPECT_EQ("input or output failure", FileReportText(6999));
}

// README's table has a row per report: "| F6100 | ... |".
TEST(ReportTable, MatchesReadmesTable) {
  std::ifstream readme(ROVIB_SOURCE_DIR "/README.md");
  ASSERT_TRUE(readme) << "README.md not found";
  // The anchor and the closing bar accept a code only as the first cell of a row, so codes
  // mentioned in README's prose are not counted. Group 1 is the bare code, such as F6100.
  const std::regex row(R"(^\| ([FM][0-9]{4}) \|)");
  std::set<std::string> listed, table;
  for (std::string line; std::getline(readme, line);) {
    std::smatch match;
    if (std::regex_search(line, match, row)) {
      // A set would silently swallow a repeated row, so the result of insert is checked here.
      EXPECT_TRUE(listed.insert(match[1]).second) << match[1] << " listed twice";
    }
  }
  for (const ReportEntry &entry : AllReports()) {
    EXPECT_TRUE(table.insert(Code(entry.letter, entry.number)).second)
        << Code(entry.letter, entry.number) << " twice in the table";
  }
  // Sets are sorted, so README may list its rows in another order.
  EXPECT_EQ(table, listed);
}

} // namespace
} // namespace rovib::textio
