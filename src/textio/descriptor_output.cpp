// The one way bytes leave the program through a descriptor: every writer of records, reports and
// texts goes through it.
#include "textio/descriptor_output.h"

#include <cerrno>
#include <poll.h>
#include <unistd.h>

namespace rovib::textio {

int WriteToDescriptor(int fd, const char *data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written > 0) {
      data += written;
      size -= static_cast<std::size_t>(written);
    } else if (written < 0 && errno == EINTR) {
      continue;
    } else if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // A non-blocking descriptor that is full for now: wait until it takes bytes again.
      pollfd ready{fd, POLLOUT, 0};
      ::poll(&ready, 1, -1);
    } else {
      return written < 0 ? errno : EIO;
    }
  }
  return 0;
}

} // namespace rovib::textio
