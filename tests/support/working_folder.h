// A working folder for the length of a scope, for code that writes its files in the current
// folder.
#pragma once

#include <string>

namespace rovib::testing {

/// Makes `path` the current folder; the folder current before is current again when the object
/// goes, however the scope is left (an assertion that fails included).
class ScopedWorkingFolder {
public:
  explicit ScopedWorkingFolder(const std::string &path);
  ~ScopedWorkingFolder();
  ScopedWorkingFolder(const ScopedWorkingFolder &) = delete;
  ScopedWorkingFolder &operator=(const ScopedWorkingFolder &) = delete;

private:
  int previous_; // a descriptor of the earlier folder
};

} // namespace rovib::testing
