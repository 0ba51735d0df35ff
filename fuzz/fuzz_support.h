// What the fuzz targets share besides the test kit: input bytes and output streams as in-memory
// descriptors, and the check that aborts on a bad outcome.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace rovib::fuzz {

/// An anonymous in-memory file, closed when the object goes.
class MemoryFile {
public:
  /// An empty file, or one holding `size` bytes of `data` read from the start.
  explicit MemoryFile(const std::uint8_t *data = nullptr, std::size_t size = 0);
  ~MemoryFile();
  MemoryFile(const MemoryFile &) = delete;
  MemoryFile &operator=(const MemoryFile &) = delete;
  int fd() const { return fd_; }
  /// Everything written to the file so far.
  std::string Contents() const;

private:
  int fd_;
};

/// Prints `what` on standard error and aborts, so that libFuzzer keeps the input, when
/// `holds` is false.
void Require(bool holds, const std::string &what);

/// Whether `number` is one of the value reader's report numbers.
bool IsReaderReport(int number);

} // namespace rovib::fuzz
