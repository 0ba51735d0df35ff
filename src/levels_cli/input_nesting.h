// The depth check run on a TOML input before it is parsed: toml++ 3.3 descends one level of its
// own stack per dotted key part, array and inline table, without a limit of its own.
#pragma once

#include <string>
#include <string_view>

namespace rovib::levels_cli {

/// The most levels an input may nest: the parts of one dotted key together with the arrays and
/// inline tables around it.
constexpr int kDeepestNesting = 100;

/// Throws InputError ("PATH:LINE:COLUMN: ...") at the first place where `text` nests deeper
/// than kDeepestNesting, or holds a character that is not ASCII outside a string or a remark
/// (which TOML refuses, and where toml++ 3.3 reaches undefined behaviour on some); the rest of
/// the syntax is left to the parser.
void CheckNesting(std::string_view text, const std::string &path);

} // namespace rovib::levels_cli
