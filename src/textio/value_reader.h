// The free-format value reader: read requests that fill lists of doubles from standard input.
#pragma once

#include "textio/input_pieces.h"
#include "textio/run_end.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>

namespace rovib::textio {

/// Reads the run's numbers from one input descriptor in read requests of free-format values.
class ValueReader {
public:
  /// Reads from `input_fd` (standard input in the program); reports failures to `run_end`.
  explicit ValueReader(RunEnd &run_end, int input_fd = 0);
  ValueReader(const ValueReader &) = delete;
  ValueReader &operator=(const ValueReader &) = delete;
  ~ValueReader();

  /// One read request: fills `items` in order from the input, starting on a new line and
  /// discarding the rest of the line where it stops. A null value leaves its item unchanged.
  void ReadItems(std::initializer_list<double *> items);

private:
  enum class Separator { Comma, Blank, Slash };
  enum class ValueKind { Plain, Parenthesised, Quoted };

  [[noreturn]] void Fail(int number);
  void ReadPiece();
  void ExtendPiece();
  void CheckPiece();
  char TakeByte();
  void GiveBackByte();
  void EndLineAt(char line_end);
  void EndLineOfRequest();
  void FillItem(double *item);
  void ScanValue();
  bool ScanQuotedByte(char byte);
  bool BlankEndsValue() const;
  void StartRepeat();
  void AppendToValue(char byte);
  void EndValue(Separator separator);

  RunEnd &run_end_;
  InputPieces input_;
  // The piece read last, with room for the line feed added to a short piece.
  char buffer_[kPieceSize + 1] = {};
  std::size_t position_ = 0;
  std::size_t end_ = 0;
  // The piece may still grow: its checks wait for it to be complete.
  bool piece_open_ = false;

  // The state of one request: the separator that ended the previous value, how many more items
  // the current value serves (negative: all of them), the value's text and how it began, and
  // whether the line end that closed the last value has been consumed with it.
  Separator last_separator_ = Separator::Comma;
  std::int32_t repeat_left_ = 0;
  std::string value_text_;
  ValueKind value_kind_ = ValueKind::Plain;
  char opening_quote_ = '\'';
  bool line_ended_ = false;
};

} // namespace rovib::textio
