#include "support/working_folder.h"

#include <cstdlib>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace rovib::testing {

ScopedWorkingFolder::ScopedWorkingFolder(const std::string &path)
    : previous_(open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
  if (previous_ < 0)
    throw std::runtime_error("cannot open the current folder");
  if (chdir(path.c_str()) != 0) {
    close(previous_);
    throw std::runtime_error("cannot enter " + path);
  }
}

ScopedWorkingFolder::~ScopedWorkingFolder() {
  // A folder that cannot be re-entered would leave every later test in the wrong place.
  if (fchdir(previous_) != 0)
    std::abort();
  close(previous_);
}

} // namespace rovib::testing
