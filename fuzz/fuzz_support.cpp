/*
 * Holds a fuzz run's streams in memfd files and turns a failed check, including a failed write or
 * read-back here, into an abort.
 */
#include "fuzz_support.h"

#include "textio/report_numbers.h"

#include <cstdio>
#include <cstdlib>
#include <sys/mman.h>
#include <unistd.h>

namespace rovib::fuzz {

MemoryFile::MemoryFile(const std::uint8_t *data, std::size_t size)
    : fd_(memfd_create("rovib-fuzz", MFD_CLOEXEC)) {
  Require(fd_ >= 0, "memfd_create failed");
  std::size_t done = 0;
  // A write may take fewer bytes than asked, so each pass resumes at `done`; with size 0 the null
  // default `data` is never used.
  while (done < size) {
    const ssize_t n = write(fd_, data + done, size - done);
    Require(n > 0, "writing the input to memory failed");
    done += static_cast<std::size_t>(n);
  }
  // Writing left the offset at the end, where a reader would meet end of file at once.
  Require(lseek(fd_, 0, SEEK_SET) == 0, "rewinding the input failed");
}

MemoryFile::~MemoryFile() {
  close(fd_);
}

std::string MemoryFile::Contents() const {
  std::string text;
  char buffer[4096];
  for (off_t at = 0;;) {
    // pread leaves the descriptor's own offset alone; 5000 bytes can arrive as 4096, 904, then 0.
    const ssize_t n = pread(fd_, buffer, sizeof buffer, at);
    Require(n >= 0, "reading back an output failed");
    if (n == 0)
      return text;
    text.append(buffer, static_cast<std::size_t>(n));
    at += n;
  }
}

void Require(bool holds, const std::string &what) {
  if (holds)
    return;
  std::fprintf(stderr, "\nrovib fuzz check failed: %s\n", what.c_str());
  std::abort();
}

bool IsReaderReport(int number) {
  using namespace rovib::textio;
  switch (number) {
  case kRepeatCountBeyondRange:
  case kRepeatCountNotInteger:
  case kNumberBeyondRange:
  case kNotANumber:
  case kReadFailed:
  case kEndOfInput:
  case kRepeatCountZero:
  case kSecondRepeatCount:
  case kNotANumberKind:
  case kValueTooLong:
    return true;
  default:
    return false;
  }
}

} // namespace rovib::fuzz
