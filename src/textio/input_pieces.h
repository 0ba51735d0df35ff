// Standard input in pieces of at most 132 bytes: one typed line at a console, otherwise as much
// of the input as fills a piece, so that only the last piece can be short.
#pragma once

#include <cstddef>
#include <string>

namespace rovib::textio {

/// The largest piece of input one read gives.
constexpr std::size_t kPieceSize = 132;

/// What one read of a piece came to.
enum class PieceOutcome { Bytes, End, Failed };

/// The result of one read: `count` bytes (1 to kPieceSize) when `outcome` is `Bytes`. A piece
/// is complete once it is full or the input has ended; until then more bytes may join it.
struct PieceRead {
  PieceOutcome outcome = PieceOutcome::End;
  std::size_t count = 0;
  bool complete = true;
};

/// Reads one input descriptor piece by piece, as the value reader takes it.
class InputPieces {
public:
  /// Reads from `input_fd`, which stays open and is never rewound.
  explicit InputPieces(int input_fd);

  /// Whether the input is a terminal, whose pieces are typed lines.
  bool IsConsole() const { return console_; }

  /// Reads the next piece into `piece` (room for kPieceSize bytes). At a console this is one
  /// typed line with a carriage return and line feed in place of its line feed (cut to the
  /// piece size when longer); otherwise reads are repeated until the piece is full or the
  /// input ends, or, from a pipe, until no more bytes have arrived for now: the piece is then
  /// given incomplete. A broken pipe counts as the end of the input.
  PieceRead Read(char *piece);
  /// Adds to an incomplete piece that holds `filled` bytes, waiting for at least one more byte
  /// or the end of the input; `count` is the number of bytes added (0 at the end).
  PieceRead Continue(char *piece, std::size_t filled);

private:
  PieceRead ReadTypedLine(char *piece);
  PieceRead FillPiece(char *piece);
  PieceRead FillFrom(char *piece, std::size_t filled);

  int input_fd_;
  bool console_;
  // Bytes the terminal has delivered beyond the line given last (only when it is not in
  // line mode, which hands over one line per read).
  std::string typed_;
};

} // namespace rovib::textio
