// The one way bytes leave the program through a descriptor: every writer of records, reports and
// texts goes through it.
#pragma once

#include <cstddef>

namespace rovib::textio {

/// Writes all of `size` bytes to `fd`, again after a short write or an interruption, and waits
/// while a non-blocking descriptor is full; returns 0, or the errno of the failure.
int WriteToDescriptor(int fd, const char *data, std::size_t size);

} // namespace rovib::textio
