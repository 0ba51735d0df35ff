// Reading an input file of rovib-levels (the TOML input or a points file): a regular file of at
// most kLargestInputFile bytes, refused up front when it is anything else.
#pragma once

#include <cstddef>
#include <string>

namespace rovib::levels_cli {

/// The most bytes an input file or a points file may hold (256 MB).
constexpr std::size_t kLargestInputFile = std::size_t{256} << 20;

/// The bytes of the file at `path`; throws std::runtime_error ("cannot read PATH: why") when it
/// cannot be opened, is no regular file (a folder, a device such as /dev/zero, a FIFO) or holds
/// more than kLargestInputFile bytes.
std::string ReadTextFile(const std::string &path);

} // namespace rovib::levels_cli
