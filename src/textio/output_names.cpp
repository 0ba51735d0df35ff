// How an output name is opened without being led elsewhere: what stands under the name decides
// whether it is written, judged on the opened descriptor, and one run at a time writes in a
// folder.
#include "textio/output_names.h"

#include "textio/report_numbers.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rovib::textio {
namespace {

// Whether an open was refused, so that it is worth asking again for less access.
bool IsRefusal(int error) {
  return error == EACCES || error == EPERM || error == EROFS || error == ETXTBSY || error == EBUSY;
}

// Opens `path` asking for reading and writing, then, where that is refused, for reading only,
// then for writing only. A FIFO does not make the open wait, and a terminal does not become the
// controlling one. Fills the descriptor and the access granted, or the errno.
void OpenWithRetries(const std::string &path, int flags, OutputOpening &opening) {
  for (const int asked : {O_RDWR, O_RDONLY, O_WRONLY}) {
    int fd;
    do
      fd = ::open(path.c_str(), asked | flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd >= 0) {
      opening.fd = fd;
      opening.access = asked;
      return;
    }
    opening.error = errno;
    if (!IsRefusal(opening.error))
      return;
  }
}

// The report number refusing what was opened, or 0 when it may be written. A folder is left to
// the caller, which reports it as the open failure it is.
int RefusalOf(const struct stat &info, bool through_link) {
  if (S_ISCHR(info.st_mode))
    return 0;
  if (through_link)
    return kLinkNotToDevice;
  if (S_ISDIR(info.st_mode))
    return 0;
  if (S_ISREG(info.st_mode))
    return info.st_nlink > 1 ? kHardLinkedFile : 0;
  if (S_ISBLK(info.st_mode))
    return kBlockDevice;
  if (S_ISFIFO(info.st_mode))
    return kNamedPipe;
  if (S_ISSOCK(info.st_mode))
    return kSocketName;
  return kLinkNotToDevice;
}

void Refuse(OutputOpening &opening, int refusal) {
  if (opening.fd >= 0)
    ::close(opening.fd);
  opening.fd = -1;
  opening.refusal = refusal;
}

} // namespace

OutputOpening OpenOutputName(const std::string &path) {
  OutputOpening opening;
  bool through_link = false;
  // A name that appears between the failed open and the creation is opened as it stands.
  for (int attempt = 0; attempt < 2 && opening.fd < 0; ++attempt) {
    opening = OutputOpening{};
    OpenWithRetries(path, O_NOFOLLOW, opening);
    if (opening.fd < 0 && opening.error == ENOENT) {
      OpenWithRetries(path, O_CREAT | O_EXCL | O_NOFOLLOW, opening);
      opening.created = opening.fd >= 0;
      if (opening.error == EEXIST)
        continue;
    }
    if (opening.fd < 0 && opening.error == ELOOP) {
      // The name is a symbolic link: followed, it may only lead to a character device.
      through_link = true;
      opening = OutputOpening{};
      OpenWithRetries(path, 0, opening);
      if (opening.fd < 0 && (opening.error == ENOENT || opening.error == ELOOP))
        Refuse(opening, kDanglingLink);
      else if (opening.fd < 0 && (opening.error == EISDIR || opening.error == ENXIO))
        Refuse(opening, kLinkNotToDevice); // a folder, a socket, a FIFO that has no reader
    }
  }
  if (opening.fd < 0) {
    struct stat info {};
    // A socket cannot be opened at all, nor a FIFO for writing only while it has no reader, nor
    // a device node that no driver serves (ENXIO): say what stands there.
    if (opening.error == ENXIO && ::lstat(path.c_str(), &info) == 0) {
      if (S_ISSOCK(info.st_mode))
        Refuse(opening, kSocketName);
      else if (S_ISFIFO(info.st_mode))
        Refuse(opening, kNamedPipe);
      else if (S_ISBLK(info.st_mode))
        Refuse(opening, kBlockDevice);
    }
    return opening;
  }
  struct stat info {};
  if (::fstat(opening.fd, &info) != 0) {
    opening.error = errno;
    ::close(opening.fd);
    opening.fd = -1;
    return opening;
  }
  if (const int refusal = RefusalOf(info, through_link); refusal != 0) {
    Refuse(opening, refusal);
    return opening;
  }
  opening.mode = info.st_mode;
  // Only the open was not to wait; the writes to a device wait as they do on any descriptor.
  const int status_flags = ::fcntl(opening.fd, F_GETFL);
  if (status_flags != -1)
    ::fcntl(opening.fd, F_SETFL, status_flags & ~O_NONBLOCK);
  return opening;
}

int LockFolderOf(const std::string &path, bool &held_elsewhere) {
  held_elsewhere = false;
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "."
                             : slash == 0               ? "/"
                                                        : path.substr(0, slash);
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0)
    return -1;
  int locked;
  do
    locked = ::flock(fd, LOCK_EX | LOCK_NB);
  while (locked != 0 && errno == EINTR);
  if (locked == 0)
    return fd;
  held_elsewhere = errno == EWOULDBLOCK;
  ::close(fd);
  return -1;
}

} // namespace rovib::textio
