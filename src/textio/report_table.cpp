/*
 * Holds the message text of each report in one constant table and answers lookups in it. A report
 * is identified by its letter and number together, so the two public lookups each fix the letter
 * and share one search, while AllReports exposes the same rows for walking. Nothing here changes
 * at run time, so calls need no order.
 */
#include "textio/report_table.h"

#include "textio/report_numbers.h"

#include <iterator>

namespace rovib::textio {

namespace {

// The rows view string literals, so a text handed out stays valid for the whole run. Limits are
// written out in the texts: 519 here must follow kValueTextCapacity in value_reader.cpp. A number
// added to report_numbers.h without a row still compiles, but its lookup gets the fallback.
constexpr ReportEntry kReportTable[] = {
    {'F', kRepeatCountBeyondRange, "repeat count beyond the 32-bit integer range"},
    {'F', kRepeatCountNotInteger, "repeat count holds a character other than a sign and digits"},
    {'F', kNumberBeyondRange, "number beyond the double-precision range"},
    {'F', kNotANumber, "value is not a number"},
    {'F', kTypedLineTooLong, "typed line longer than 130 characters"},
    {'F', kInvalidName, "invalid file name"},
    {'F', kAccessDenied, "access denied"},
    {'F', kAppearedMeanwhile, "file appeared while it was being created"},
    {'F', kNoSuchName, "file or folder not found"},
    {'F', kTooManyOpen, "too many open files"},
    {'F', kOtherOpenFailure, "file cannot be opened"},
    {'F', kWriteDenied, "write access denied"},
    {'F', kDiskFull, "no space left on device"},
    {'F', kOtherWriteFailure, "write failed"},
    {'F', kLinkNotToDevice, "name is a symbolic link to other than a character device"},
    {'F', kDanglingLink, "name is a symbolic link to no file"},
    {'F', kHardLinkedFile, "name is a file with more than one hard link"},
    {'F', kBlockDevice, "name is a block device"},
    {'F', kNamedPipe, "name is a named pipe (FIFO)"},
    {'F', kSocketName, "name is a socket"},
    {'F', kFolderInUse, "another run is writing in this folder"},
    {'F', kReadFailed, "read of standard input failed"},
    {'F', kEndOfInput, "end of input before all values were read"},
    {'F', kRepeatCountZero, "repeat count of zero"},
    {'F', kSecondRepeatCount, "second repeat count in one value"},
    {'F', kNotANumberKind, "quoted or parenthesised value where a number is expected"},
    {'F', kValueTooLong, "value longer than 519 characters"},
    {'F', kNoMemory, "no memory for a file's buffer"},
    {'F', kGridTooLarge, "grid of more than 1000000 intervals"},
    {'F', kGridNoMemory, "no memory for a grid of this size"},
    {'F', kGridTooSmall, "grid of fewer than 2 intervals"},
    {'F', kEnergyNotConverged, "energy did not converge"},
    {'M', kTrapInvalid, "floating-point error: invalid"},
    {'M', kTrapDivideByZero, "floating-point error: divide by zero"},
    {'M', kTrapOverflow, "floating-point error: overflow"},
    {'M', kMathDomain, "DOMAIN error"},
    {'M', kMathSing, "SING error"},
    {'M', kMathOverflow, "OVERFLOW error"},
    {'M', kMathTotalLoss, "TLOSS error"},
};

// Both keys must match, because 6101 and 6103 occur under F and under M.
std::string_view TextOf(char letter, int number, std::string_view otherwise) {
  for (const ReportEntry &entry : kReportTable)
    if (entry.letter == letter && entry.number == number)
      return entry.text;
  return otherwise;
}

} // namespace

// Hands out pointers into the table itself, not a copy; `last` is one past the final row.
ReportTable AllReports() {
  return {std::begin(kReportTable), std::end(kReportTable)};
}

// 6201 has only an M row, so asking for it here gives the general text.
std::string_view FileReportText(int number) {
  return TextOf('F', number, "input or output failure");
}

// 6103 gives "floating-point error: divide by zero" here, but "value is not a number" from
// FileReportText.
std::string_view MathReportText(int number) {
  return TextOf('M', number, "");
}

} // namespace rovib::textio
