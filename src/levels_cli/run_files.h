// The streams and files of a run besides the table on standard output: standard input as the
// input file ("-"), and the files of --output and --notes.
#pragma once

#include "levels_cli/input.h"

#include <string>

namespace rovib::levels_cli {

/// The name messages and notes give standard input, read for an INPUT of "-".
inline const char kStandardInputName[] = "<stdin>";

/// The name an input goes by in messages and notes: kStandardInputName for "-".
std::string InputName(const std::string &argument);

/// Reads the input named on the command line: the file, or standard input for "-" (a points
/// file is then found in the current folder); throws InputError.
Input ReadNamedInput(const std::string &argument);

/// Where the lines beginning with "# " at the start of `text` end.
std::size_t LeadingNotesEnd(const std::string &text);

/// Writes `text` into the file at `path`, replacing it; throws InputError naming the file.
void WriteTextFile(const std::string &path, const std::string &text);

/// Whether two names on the command line lead to the same file (existing or not).
bool SameFile(const std::string &a, const std::string &b);

} // namespace rovib::levels_cli
