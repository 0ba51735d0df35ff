#include "fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <sys/mman.h>
#include <unistd.h>

namespace rovib::fuzz {

MemoryFile::MemoryFile(const std::uint8_t *data, std::size_t size)
    : fd_(memfd_create("rovib-fuzz", MFD_CLOEXEC)) {
  Require(fd_ >= 0, "memfd_create failed");
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = write(fd_, data + done, size - done);
    Require(n > 0, "writing the input to memory failed");
    done += static_cast<std::size_t>(n);
  }
  Require(lseek(fd_, 0, SEEK_SET) == 0, "rewinding the input failed");
}

MemoryFile::~MemoryFile() {
  close(fd_);
}

std::string MemoryFile::Contents() const {
  std::string text;
  char buffer[4096];
  for (off_t at = 0;;) {
    const ssize_t n = pread(fd_, buffer, sizeof buffer, at);
    Require(n >= 0, "reading back an output failed");
    if (n == 0)
      return text;
    text.append(buffer, static_cast<std::size_t>(n));
    at += n;
  }
}

void RecordingRunEnd::OnRunTimeError(const textio::Report &report_made) {
  ++reports;
  report = report_made;
  throw Ended{};
}

void RecordingRunEnd::OnEndRun(int status) {
  end_status = status;
  throw Ended{};
}

void Require(bool holds, const std::string &what) {
  if (holds)
    return;
  std::fprintf(stderr, "\nrovib fuzz check failed: %s\n", what.c_str());
  std::abort();
}

bool IsReaderReport(int number) {
  switch (number) {
  case 6100: // repeat count beyond the 32-bit range
  case 6101: // repeat count not an integer
  case 6102: // number beyond the double range
  case 6103: // not a number
  case 6500: // read failed
  case 6501: // end of input
  case 6502: // repeat count of zero
  case 6503: // second repeat count
  case 6504: // quoted or parenthesised value
  case 6505: // value too long
    return true;
  default:
    return false;
  }
}

} // namespace rovib::fuzz
