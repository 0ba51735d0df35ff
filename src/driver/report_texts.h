// The one table of report numbers with the F letter and their message texts.
#pragma once

#include <string_view>

namespace rovib::driver {

/// The largest grid the program builds, in intervals.
constexpr int kMaxIntervals = 1000000;
/// The most passes the energy loop makes before it gives up.
constexpr int kMaxEnergyPasses = 1000;

/// Report numbers the program gives of its own, beyond those of the reader and the writer.
enum GridReport : int {
  kGridTooLarge = 6801,
  kGridNoMemory = 6802,
  kGridTooSmall = 6803,
  kEnergyNotConverged = 6804,
};

/// The message text of an F report number.
std::string_view FileReportText(int number);

} // namespace rovib::driver
