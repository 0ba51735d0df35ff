// The folders files are written into, and replacing a file whole: the text is written to a new
// temporary file beside it, which is then renamed over the old one, so no reader sees half a file.
#pragma once

#include <optional>
#include <string>
#include <sys/types.h>

namespace rovib::levels_cli {

/// Makes the folder `dir` (and those above it) when absent; throws InputError when it cannot be
/// made or a file that is no folder has its name.
void MakeFolder(const std::string &dir);

/// The step at which a replacement failed, with its errno.
struct ReplaceFailure {
  enum class Step { Create, Write, Rename } step;
  int error = 0;
};

/// Creates `temporary` (exclusively, never through a symbolic link, with `mode`) in the folder
/// open at `dir_fd` (or AT_FDCWD), writes all of `text` into it and renames it to `name`.
/// On a failure after its creation the temporary file is removed.
std::optional<ReplaceFailure> ReplaceFile(int dir_fd, const std::string &temporary,
                                          const std::string &name, const std::string &text,
                                          mode_t mode);

} // namespace rovib::levels_cli
