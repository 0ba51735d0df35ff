/*
 * Makes output folders and replaces files by way of a temporary one. ReplaceFile hands failures
 * back as a step and an errno, while MakeFolder throws, so the callers of the two handle errors
 * differently.
 */
#include "levels_cli/replace_file.h"

#include "levels_cli/input_error.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <fmt/format.h>
#include <unistd.h>

namespace rovib::levels_cli {
namespace {

// Writes all of `text` to `fd`, or returns the errno of the failure.
int WriteAll(int fd, const std::string &text) {
  std::size_t written = 0;
  while (written < text.size()) {
    // write may take part of the text: if 4 of 10 bytes go, the next call starts at byte 4 with 6
    // left.
    const ssize_t count = ::write(fd, text.data() + written, text.size() - written);
    if (count < 0 && errno == EINTR)
      continue;
    if (count < 0)
      return errno;
    // Without this a write that makes no progress would loop forever.
    if (count == 0)
      return EIO;
    written += static_cast<std::size_t>(count);
  }
  return 0;
}

} // namespace

void MakeFolder(const std::string &dir) {
  std::error_code error;
  std::filesystem::create_directories(dir, error);
  // An existing folder is no error, so repeated calls succeed.
  if (error || !std::filesystem::is_directory(dir))
    throw InputError(fmt::format("cannot make the folder {}: {}", dir,
                                 error ? error.message() : "a file of that name is in the way"));
}

std::optional<ReplaceFailure> ReplaceFile(int dir_fd, const std::string &temporary,
                                          const std::string &name, const std::string &text,
                                          mode_t mode) {
  using Step = ReplaceFailure::Step;
  const int fd = ::openat(dir_fd, temporary.c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  // If the temporary name is taken, O_EXCL makes this fail and the existing file is left alone.
  if (fd < 0)
    return ReplaceFailure{Step::Create, errno};
  std::optional<ReplaceFailure> failure;
  if (const int error = WriteAll(fd, text); error != 0)
    failure = ReplaceFailure{Step::Write, error};
  // Closed even after a failed write; the first failure is the one kept.
  if (::close(fd) != 0 && !failure)
    failure = ReplaceFailure{Step::Rename, errno};
  if (!failure && ::renameat(dir_fd, temporary.c_str(), dir_fd, name.c_str()) != 0)
    failure = ReplaceFailure{Step::Rename, errno};
  if (failure)
    ::unlinkat(dir_fd, temporary.c_str(), 0);
  return failure;
}

} // namespace rovib::levels_cli
