// The message texts of the F report numbers, one table for the whole program.
#pragma once

#include <string_view>

namespace rovib::driver {

/// The message text of an F report number.
std::string_view FileReportText(int number);

} // namespace rovib::driver
