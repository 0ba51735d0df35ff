#include "levels_cli/wavefunction_files.h"

#include "levels_cli/input_error.h"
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

// Writes all of `text` to `fd`, or returns the errno of the failure.
int WriteAll(int fd, const std::string &text) {
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t count = ::write(fd, text.data() + written, text.size() - written);
    if (count < 0 && errno == EINTR)
      continue;
    if (count < 0)
      return errno;
    if (count == 0)
      return EIO;
    written += static_cast<std::size_t>(count);
  }
  return 0;
}

} // namespace

WavefunctionFolder::WavefunctionFolder(std::string dir) : dir_(std::move(dir)) {
  std::error_code error;
  std::filesystem::create_directories(dir_, error);
  if (error || !std::filesystem::is_directory(dir_))
    throw InputError(fmt::format("cannot make the folder {}: {}", dir_,
                                 error ? error.message() : "a file of that name is in the way"));
  fd_ = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0)
    throw InputError(fmt::format("cannot open the folder {}: {}", dir_, std::strerror(errno)));
  int locked;
  do
    locked = ::flock(fd_, LOCK_EX | LOCK_NB);
  while (locked != 0 && errno == EINTR);
  if (locked != 0) {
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
  for (const levels::Level &level : table.levels) {
    const std::string name = WavefunctionFileName(level);
    if (const std::string why = Obstacle(fd_, name); !why.empty())
      throw InputError(fmt::format("will not write {}: {}; remove it or choose another folder",
                                   where(name), why));
  }
  for (const levels::Level &level : table.levels) {
    const std::string name = WavefunctionFileName(level);
    // A dot name that no other run uses (the folder is locked) and no earlier one left.
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0; ++attempt) {
      temporary = fmt::format(".{}.{}-{}.part", name, ::getpid(), attempt);
      fd = ::openat(fd_, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    0666);
      if (fd < 0 && (errno != EEXIST || attempt == 100))
        throw InputError(
            fmt::format("cannot write {}: {}", where(temporary), std::strerror(errno)));
    }
    int failure = WriteAll(fd, FormatWavefunction(level));
    if (::close(fd) != 0 && failure == 0)
      failure = errno;
    if (failure == 0 && ::renameat(fd_, temporary.c_str(), fd_, name.c_str()) != 0)
      failure = errno;
    if (failure != 0) {
      ::unlinkat(fd_, temporary.c_str(), 0);
      throw InputError(fmt::format("cannot write {}: {}", where(name), std::strerror(failure)));
    }
  }
}

} // namespace rovib::levels_cli
