// Reads of standard input in pieces, and the console layer that turns a terminal's typed lines
// into the lines of a console: the line's bytes followed by a carriage return and a line feed.
#include "textio/input_pieces.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <unistd.h>

namespace rovib::textio {

namespace {

// Enough for the longest line a terminal in line mode hands over (4095 bytes and its line
// feed on Linux).
constexpr std::size_t kTerminalReadSize = 4096;

enum class ReadStatus { Bytes, End, Failed };

struct RawRead {
  ReadStatus status;
  std::size_t count;
};

// One read(2), retried when it is interrupted or would block; a broken pipe is the end.
RawRead ReadOnce(int fd, char *out, std::size_t room) {
  for (;;) {
    const ssize_t got = ::read(fd, out, room);
    if (got > 0)
      return {ReadStatus::Bytes, static_cast<std::size_t>(got)};
    if (got == 0)
      return {ReadStatus::End, 0};
    if (errno == EINTR)
      continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      pollfd waiting{fd, POLLIN, 0};
      ::poll(&waiting, 1, -1);
      continue;
    }
    if (errno == EPIPE)
      return {ReadStatus::End, 0};
    return {ReadStatus::Failed, 0};
  }
}

// Whether a read would return at once: bytes are there, or the end of the input. A regular
// file always is.
bool InputReady(int fd) {
  pollfd waiting{fd, POLLIN, 0};
  return ::poll(&waiting, 1, 0) > 0;
}

} // namespace

InputPieces::InputPieces(int input_fd) : input_fd_(input_fd), console_(::isatty(input_fd) == 1) {}

PieceRead InputPieces::Read(char *piece) {
  return console_ ? ReadTypedLine(piece) : FillPiece(piece);
}

PieceRead InputPieces::FillPiece(char *piece) {
  return FillFrom(piece, 0);
}

PieceRead InputPieces::Continue(char *piece, std::size_t filled) {
  return FillFrom(piece, filled);
}

// The first read waits; the next ones are made only while their bytes have arrived already, so
// that a writer that keeps its pipe open after the last value is not waited for.
PieceRead InputPieces::FillFrom(char *piece, std::size_t filled) {
  const std::size_t start = filled;
  bool ended = false;
  do {
    const RawRead got = ReadOnce(input_fd_, piece + filled, kPieceSize - filled);
    if (got.status == ReadStatus::Failed)
      return {PieceOutcome::Failed, 0, true};
    if (got.status == ReadStatus::End) {
      ended = true;
      break;
    }
    filled += got.count;
  } while (filled < kPieceSize && InputReady(input_fd_));
  if (filled == start)
    return {PieceOutcome::End, 0, true};
  return {PieceOutcome::Bytes, filled - start, ended || filled == kPieceSize};
}

PieceRead InputPieces::ReadTypedLine(char *piece) {
  if (typed_.empty()) {
    char chunk[kTerminalReadSize];
    const RawRead got = ReadOnce(input_fd_, chunk, sizeof chunk);
    if (got.status == ReadStatus::Failed)
      return {PieceOutcome::Failed, 0};
    if (got.status == ReadStatus::End)
      return {PieceOutcome::End, 0};
    typed_.assign(chunk, got.count);
  }
  // One line through its line feed; a line handed over without one (the end of input typed
  // after some characters) is given as it is.
  const std::size_t line_feed = typed_.find('\n');
  std::string line;
  if (line_feed == std::string::npos) {
    line.swap(typed_);
  } else {
    line.assign(typed_, 0, line_feed);
    line += "\r\n";
    typed_.erase(0, line_feed + 1);
  }
  const std::size_t count = std::min(line.size(), kPieceSize);
  std::copy_n(line.data(), count, piece);
  return {PieceOutcome::Bytes, count};
}

} // namespace rovib::textio
