#include "levels_cli/input_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fmt/format.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace rovib::levels_cli {
namespace {

// What stands at a name that is not a regular file, for the message.
const char *KindOf(mode_t mode) {
  if (S_ISDIR(mode))
    return "it is a folder";
  if (S_ISCHR(mode))
    return "it is a character device, not a regular file";
  if (S_ISBLK(mode))
    return "it is a block device, not a regular file";
  if (S_ISFIFO(mode))
    return "it is a named pipe, not a regular file";
  if (S_ISSOCK(mode))
    return "it is a socket, not a regular file";
  return "it is not a regular file";
}

// Closes a descriptor when it goes.
class Descriptor {
public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0)
      ::close(fd_);
  }
  Descriptor(const Descriptor &) = delete;
  Descriptor &operator=(const Descriptor &) = delete;
  int fd() const { return fd_; }

private:
  int fd_;
};

[[noreturn]] void Refuse(const std::string &path, const std::string &why) {
  throw std::runtime_error(fmt::format("cannot read {}: {}", path, why));
}

} // namespace

std::string ReadTextFile(const std::string &path) {
  // Not waiting on a FIFO that has no writer: what it is is judged on the open descriptor.
  int opened;
  do
    opened = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  while (opened < 0 && errno == EINTR);
  if (opened < 0)
    Refuse(path, std::strerror(errno));
  const Descriptor file(opened);
  struct stat info {};
  if (::fstat(file.fd(), &info) != 0)
    Refuse(path, std::strerror(errno));
  if (!S_ISREG(info.st_mode))
    Refuse(path, KindOf(info.st_mode));
  const auto too_large = [&path]() {
    Refuse(path, fmt::format("it holds more than {} MB, more than an input may",
                             kLargestInputFile >> 20));
  };
  if (static_cast<unsigned long long>(info.st_size) > kLargestInputFile)
    too_large();
  std::string text(static_cast<std::size_t>(info.st_size), '\0');
  std::size_t filled = 0;
  // Beyond the size fstat gave, the file is read through a small buffer: at its end (the usual
  // case) nothing more comes, and a file that grows while it is read is refused once it passes
  // the limit.
  char spill[4096];
  while (true) {
    const bool within = filled < text.size();
    char *into = within ? &text[filled] : spill;
    const std::size_t room = within ? text.size() - filled : sizeof spill;
    const ssize_t got = ::read(file.fd(), into, room);
    if (got < 0 && errno == EINTR)
      continue;
    if (got < 0)
      Refuse(path, std::strerror(errno));
    if (got == 0)
      break;
    if (!within)
      text.append(spill, static_cast<std::size_t>(got));
    filled += static_cast<std::size_t>(got);
    if (filled > kLargestInputFile)
      too_large();
  }
  text.resize(filled);
  return text;
}

} // namespace rovib::levels_cli
