// rovib-levels --curve: the potential of an input, and its centrifugal term for a J, as a table.
#pragma once

#include "levels_cli/input.h"
#include "levels_cli/table_writer.h"

#include <optional>
#include <string>

namespace rovib::levels_cli {

/// What --curve is asked for: the radii (nullopt: chosen about the well) and a J.
struct CurveRequest {
  std::optional<levels::GridSpec> grid; // intervals: the number of steps between the n + 1 radii
  std::optional<double> J;
};

/// The table r V (with J: r V centrifugal V_J, V_J = V + J(J+1) hbar^2/(2 mu r^2)) of `input`'s
/// potential in `format`, numbers as the table of levels prints them; throws LevelError.
std::string FormatCurve(const Input &input, const std::string &input_name,
                        const CurveRequest &request, Format format);

} // namespace rovib::levels_cli
