// A potential given point by point: two columns r V separated by blanks or by a comma, with '#'
// starting a remark.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace rovib::levels_cli {

/// The points of a curve, in the file's units.
struct CurvePoints {
  std::vector<double> r;
  std::vector<double> V;
};

/// Reads the points of `text`, which `name` names in messages; throws InputError naming the
/// line of a point that cannot be read, of an r not above the one before it, or too few points.
CurvePoints ParsePoints(std::string_view text, const std::string &name);

} // namespace rovib::levels_cli
