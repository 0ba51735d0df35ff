// Texts that come from the user (file names, the molecule's name, keys, fields of a points file)
// made safe to echo: no control character reaches a note, a message or the terminal raw, and
// every JSON string is valid UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace rovib::levels_cli {

/// `text` with every control character (C0, DEL, C1) and every byte that is not part of valid
/// UTF-8 written as an escape: \n, \r, \t, else \xHH for a byte and \u00HH for a C1 character.
/// Valid UTF-8 otherwise passes unchanged.
std::string Printable(std::string_view text);

/// `text` as a quoted JSON string: '"', '\\' and control characters escaped, each byte that is
/// not part of valid UTF-8 replaced by U+FFFD.
std::string JsonQuoted(std::string_view text);

} // namespace rovib::levels_cli
