#include "driver/report_texts.h"

namespace rovib::driver {

namespace {

struct ReportText {
  int number;
  std::string_view text;
};

// Every F number the program can report; README.md lists the same table for users.
constexpr ReportText kReportTexts[] = {
    {6100, "repeat count beyond the 32-bit integer range"},
    {6101, "repeat count holds a character other than a sign and digits"},
    {6102, "number beyond the double-precision range"},
    {6103, "value is not a number"},
    {6407, "typed line longer than 130 characters"},
    {6412, "invalid file name"},
    {6414, "access denied"},
    {6415, "file appeared while it was being created"},
    {6416, "file or folder not found"},
    {6417, "too many open files"},
    {6418, "file cannot be opened"},
    {6421, "write access denied"},
    {6422, "no space left on device"},
    {6423, "write failed"},
    {6500, "read of standard input failed"},
    {6501, "end of input before all values were read"},
    {6502, "repeat count of zero"},
    {6503, "second repeat count in one value"},
    {6504, "quoted or parenthesised value where a number is expected"},
    {6505, "value longer than 519 characters"},
    {6700, "no memory for a file's buffer"},
    {kGridTooLarge, "grid of more than 1000000 intervals"},
    {kGridNoMemory, "no memory for a grid of this size"},
    {kGridTooSmall, "grid of fewer than 2 intervals"},
    {kEnergyNotConverged, "energy did not converge"},
};

} // namespace

std::string_view FileReportText(int number) {
  for (const ReportText &entry : kReportTexts)
    if (entry.number == number)
      return entry.text;
  return "input or output failure";
}

} // namespace rovib::driver
