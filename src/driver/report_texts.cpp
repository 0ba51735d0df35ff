/*
 * Finds the message text for a report number by scanning a constant table from the top. The run's
 * ending asks for it when a report other than a math one arrives without a message of its own. A
 * new report number therefore needs an entry here to get a specific text.
 */
#include "driver/report_texts.h"

#include "textio/report_numbers.h"

namespace rovib::driver {

namespace {

// The view points at a string literal, which lives as long as the program, so callers may keep the
// returned text without copying it. Some texts spell out a limit, such as the 1000000 intervals of
// kMaxIntervals, and must be changed along with it.
struct ReportText {
  int number;
  std::string_view text;
};

// Every F number the program can report; README.md lists the same table for users.
constexpr ReportText kReportTexts[] = {
    {textio::kRepeatCountBeyondRange, "repeat count beyond the 32-bit integer range"},
    {textio::kRepeatCountNotInteger, "repeat count holds a character other than a sign and digits"},
    {textio::kNumberBeyondRange, "number beyond the double-precision range"},
    {textio::kNotANumber, "value is not a number"},
    {textio::kTypedLineTooLong, "typed line longer than 130 characters"},
    {textio::kInvalidName, "invalid file name"},
    {textio::kAccessDenied, "access denied"},
    {textio::kAppearedMeanwhile, "file appeared while it was being created"},
    {textio::kNoSuchName, "file or folder not found"},
    {textio::kTooManyOpen, "too many open files"},
    {textio::kOtherOpenFailure, "file cannot be opened"},
    {textio::kWriteDenied, "write access denied"},
    {textio::kDiskFull, "no space left on device"},
    {textio::kOtherWriteFailure, "write failed"},
    {textio::kLinkNotToDevice, "name is a symbolic link to other than a character device"},
    {textio::kDanglingLink, "name is a symbolic link to no file"},
    {textio::kHardLinkedFile, "name is a file with more than one hard link"},
    {textio::kBlockDevice, "name is a block device"},
    {textio::kNamedPipe, "name is a named pipe (FIFO)"},
    {textio::kSocketName, "name is a socket"},
    {textio::kFolderInUse, "another run is writing in this folder"},
    {textio::kReadFailed, "read of standard input failed"},
    {textio::kEndOfInput, "end of input before all values were read"},
    {textio::kRepeatCountZero, "repeat count of zero"},
    {textio::kSecondRepeatCount, "second repeat count in one value"},
    {textio::kNotANumberKind, "quoted or parenthesised value where a number is expected"},
    {textio::kValueTooLong, "value longer than 519 characters"},
    {textio::kNoMemory, "no memory for a file's buffer"},
    {textio::kGridTooLarge, "grid of more than 1000000 intervals"},
    {textio::kGridNoMemory, "no memory for a grid of this size"},
    {textio::kGridTooSmall, "grid of fewer than 2 intervals"},
    {textio::kEnergyNotConverged, "energy did not converge"},
};

} // namespace

// The first match wins, so each number should appear once in the table. For example, 6803 is
// kGridTooSmall and returns "grid of fewer than 2 intervals".
std::string_view FileReportText(int number) {
  for (const ReportText &entry : kReportTexts)
    if (entry.number == number)
      return entry.text;
  // An unlisted number still gets a text, so the report's message line is not left empty.
  return "input or output failure";
}

} // namespace rovib::driver
