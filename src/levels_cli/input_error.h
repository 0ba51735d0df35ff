// The one kind of failure of a rovib-levels input: a message that names the file, the line and
// the key.
#pragma once

#include <stdexcept>

namespace rovib::levels_cli {

/// A wrong key, type or value, or an unreadable file; `what()` is the whole message, one line.
class InputError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

} // namespace rovib::levels_cli
