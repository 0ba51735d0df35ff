// Every report the program can make, by letter, number and message text: the one table that the
// failure report, the tests and the fuzz targets read. README.md lists the same reports for users.
#pragma once

#include <string_view>

namespace rovib::textio {

/// One report of the table: F for reading, writing and the grid, M for floating-point and
/// math-routine failures.
struct ReportEntry {
  char letter;
  int number;
  std::string_view text;
};

/// The whole table, in README's order.
struct ReportTable {
  const ReportEntry *first;
  const ReportEntry *last;
  const ReportEntry *begin() const { return first; }
  const ReportEntry *end() const { return last; }
};
ReportTable AllReports();

/// The message text of an F report number; a number outside the table is an input or output
/// failure.
std::string_view FileReportText(int number);
/// The message text of an M report number; for a math routine's error (62xx) it follows the
/// routine's name and ": ".
std::string_view MathReportText(int number);

} // namespace rovib::textio
