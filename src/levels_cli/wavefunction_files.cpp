/*
 * Writes one file per level into a folder that stays open and locked for the life of a
 * WavefunctionFolder. The constructor makes the folder, opens it and takes the lock, and the
 * destructor gives both up. Write first checks every target name, then replaces the files one by
 * one through temporary names, working relative to the open descriptor. Failures reach the caller
 * as InputError.
 */
#include "levels_cli/wavefunction_files.h"

#include "levels_cli/input_error.h"
#include "levels_cli/replace_file.h"
#include "levels_cli/table_writer.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fmt/format.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rovib::levels_cli {
namespace {

// Why the name `name` in the folder `dir_fd` may not be written, or "" when it may (absent, or a
// regular file of one link, which the rename replaces).
std::string Obstacle(int dir_fd, const std::string &name) {
  struct stat info {};
  // AT_SYMLINK_NOFOLLOW makes this describe a link itself, not its target, without which the
  // symbolic link test below could not succeed. Any error other than a missing file counts as an
  // obstacle.
  if (::fstatat(dir_fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
    return errno == ENOENT ? "" : std::strerror(errno);
  if (S_ISLNK(info.st_mode))
    return "it is a symbolic link";
  if (S_ISDIR(info.st_mode))
    return "it is a folder";
  if (S_ISFIFO(info.st_mode))
    return "it is a named pipe";
  if (S_ISSOCK(info.st_mode))
    return "it is a socket";
  if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode))
    return "it is a device";
  if (!S_ISREG(info.st_mode))
    return "it is not a regular file";
  if (info.st_nlink > 1)
    return fmt::format("it is a file with {} hard links", info.st_nlink);
  return "";
}

} // namespace

WavefunctionFolder::WavefunctionFolder(std::string dir) : dir_(std::move(dir)) {
  MakeFolder(dir_);
  fd_ = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0)
    throw InputError(fmt::format("cannot open the folder {}: {}", dir_, std::strerror(errno)));
  int locked;
  // A signal can interrupt the call, so EINTR is tried again. LOCK_NB makes a lock held elsewhere
  // fail at once with EWOULDBLOCK instead of waiting.
  do
    locked = ::flock(fd_, LOCK_EX | LOCK_NB);
  while (locked != 0 && errno == EINTR);
  if (locked != 0) {
    // errno is saved because close may change it. The descriptor is closed by hand because the
    // destructor does not run when a constructor throws.
    const int reason = errno;
    ::close(fd_);
    throw InputError(
        reason == EWOULDBLOCK
            ? fmt::format("the folder {} is in use by another rovib-levels run", dir_)
            : fmt::format("cannot lock the folder {}: {}", dir_, std::strerror(reason)));
  }
}

WavefunctionFolder::~WavefunctionFolder() {
  ::close(fd_); // and with it the lock
}

void WavefunctionFolder::Write(const levels::LevelTable &table) const {
  const auto where = [this](const std::string &name) {
    return (std::filesystem::path(dir_) / name).string();
  };
  // All names are checked before the first write, so an obstacle found here leaves every file as
  // it was.
  for (const levels::Level &level : table.levels) {
    const std::string name = WavefunctionFileName(level);
    if (const std::string why = Obstacle(fd_, name); !why.empty())
      throw InputError(fmt::format("will not write {}: {}; remove it or choose another folder",
                                   where(name), why));
  }
  for (const levels::Level &level : table.levels) {
    const std::string name = WavefunctionFileName(level);
    const std::string text = FormatWavefunction(level);
    // A dot name that no other run uses (the folder is locked) and no earlier one left.
    for (int attempt = 0;; ++attempt) {
      const std::string temporary = fmt::format(".{}.{}-{}.part", name, ::getpid(), attempt);
      const std::optional<ReplaceFailure> failure = ReplaceFile(fd_, temporary, name, text, 0666);
      if (!failure)
        break;
      // The message names the temporary file if creating it failed, and the final name for a later
      // step. A temporary name already taken moves on to the next number; the attempt numbered 100
      // is the last.
      const bool creating = failure->step == ReplaceFailure::Step::Create;
      if (creating && failure->error == EEXIST && attempt < 100)
        continue;
      throw InputError(fmt::format("cannot write {}: {}", where(creating ? temporary : name),
                                   std::strerror(failure->error)));
    }
  }
}

} // namespace rovib::levels_cli
