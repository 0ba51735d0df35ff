// The line list on standard output (tab- or comma-separated, or JSON), as the table of levels is
// written.
#pragma once

#include "levels/transitions.h"
#include "levels_cli/table_writer.h"

#include <string>
#include <vector>

namespace rovib::levels_cli {

/// The line list of `lines` with the levels of `upper` and `lower` (one table twice for one
/// state) in `format`, after `notes`; numbers as their shortest texts that read back to the
/// same double.
std::string FormatLineList(const levels::LineList &lines, const levels::LevelTable &upper,
                           const levels::LevelTable &lower, const std::vector<std::string> &notes,
                           Format format);

} // namespace rovib::levels_cli
