// The value reader: pieces of standard input and their checks, the scan of one free-format
// value with its separators, repeat counts and null values, and the read requests made of them.
#include "textio/value_reader.h"

#include "textio/decimal_value.h"
#include "textio/report_numbers.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace rovib::textio {

namespace {

// The longest value text kept; one more character is rejected.
constexpr std::size_t kValueTextCapacity = 519;
// A byte that marks the end of input when it stands third from the end of a piece (before a
// console line's carriage return and line feed).
constexpr char kEndOfFileMark = '\x1a';

bool IsLineEnd(char byte) {
  return byte == '\r' || byte == '\n';
}
bool IsDigit(char byte) {
  return byte >= '0' && byte <= '9';
}

} // namespace

ValueReader::ValueReader(RunEnd &run_end, int input_fd) : run_end_(run_end), input_(input_fd) {}

ValueReader::~ValueReader() = default;

void ValueReader::ReadItems(std::initializer_list<double *> items) {
  last_separator_ = Separator::Comma;
  repeat_left_ = 0;
  value_text_.clear();
  value_kind_ = ValueKind::Plain;
  line_ended_ = false;
  for (double *item : items)
    FillItem(item);
  // An unused repeat count goes with the request.
  if (!line_ended_)
    EndLineOfRequest();
}

void ValueReader::Fail(int number) {
  // A failure met in a piece that may still grow waits for the piece: its own checks come first,
  // as when the whole piece is read at once.
  while (piece_open_)
    ExtendPiece();
  run_end_.RunTimeError(Report{number, ErrorContext::Read, "CON", ""});
  std::abort(); // not reached: the report ends the run
}

void ValueReader::ReadPiece() {
  const PieceRead got = input_.Read(buffer_);
  if (got.outcome == PieceOutcome::End)
    Fail(kEndOfInput);
  if (got.outcome == PieceOutcome::Failed)
    Fail(kReadFailed);
  end_ = got.count;
  position_ = 0;
  piece_open_ = !got.complete;
  if (!piece_open_)
    CheckPiece();
}

// The bytes that have arrived of a piece are read as they come: what they say cannot change
// with the bytes that follow them, except through the piece's checks, which wait for its end.
void ValueReader::ExtendPiece() {
  const PieceRead got = input_.Continue(buffer_, end_);
  if (got.outcome == PieceOutcome::Failed) {
    piece_open_ = false;
    Fail(kReadFailed);
  }
  end_ += got.count;
  piece_open_ = !got.complete;
  if (!piece_open_)
    CheckPiece();
}

void ValueReader::CheckPiece() {
  const std::size_t count = end_;
  if (count < kPieceSize && buffer_[count - 1] != '\n')
    buffer_[end_++] = '\n';
  if (input_.IsConsole() && count == kPieceSize && buffer_[count - 1] != '\n')
    Fail(kTypedLineTooLong);
  if (count >= 3 && buffer_[count - 3] == kEndOfFileMark)
    Fail(kEndOfInput);
}

char ValueReader::TakeByte() {
  while (position_ == end_) {
    if (piece_open_)
      ExtendPiece();
    else
      ReadPiece();
  }
  return buffer_[position_++];
}

void ValueReader::GiveBackByte() {
  --position_;
}

void ValueReader::EndLineAt(char line_end) {
  if (input_.IsConsole()) {
    position_ = end_;
    return;
  }
  if (line_end == '\n')
    return;
  while (TakeByte() != '\n') {
  }
}

void ValueReader::EndLineOfRequest() {
  if (input_.IsConsole()) {
    // Nothing of the typed line left: the line to drop is the next one.
    if (position_ == end_)
      ReadPiece();
    position_ = end_;
    return;
  }
  while (TakeByte() != '\n') {
  }
}

void ValueReader::FillItem(double *item) {
  if (repeat_left_ != 0) {
    // A negative count never runs out: it serves every remaining item.
    if (repeat_left_ > 0)
      --repeat_left_;
  } else if (last_separator_ == Separator::Slash) {
    return;
  } else {
    ScanValue();
  }
  if (value_text_.empty())
    return;
  if (value_kind_ != ValueKind::Plain)
    Fail(kNotANumberKind);
  const DecimalValue converted = ParseDecimal(value_text_);
  switch (converted.outcome) {
  case DecimalOutcome::Number:
    *item = converted.value;
    return;
  case DecimalOutcome::NotANumber:
    Fail(kNotANumber);
  case DecimalOutcome::BeyondRange:
    Fail(kNumberBeyondRange);
  }
}

void ValueReader::ScanValue() {
  value_text_.clear();
  line_ended_ = false;
  value_kind_ = ValueKind::Plain;
  for (;;) {
    const char byte = TakeByte();
    if (IsLineEnd(byte)) {
      EndLineAt(byte);
      // A quoted value goes on past the line end; otherwise the line end is a blank. A line
      // end that closes a value, a bare repeat count included, is consumed with it, so the
      // request ends without discarding the following line.
      if (value_kind_ == ValueKind::Quoted)
        continue;
      if (BlankEndsValue()) {
        line_ended_ = true;
        EndValue(Separator::Blank);
        return;
      }
      continue;
    }
    if (value_kind_ == ValueKind::Quoted) {
      if (ScanQuotedByte(byte))
        return;
      continue;
    }
    switch (byte) {
    case ' ':
    case '\t':
      if (BlankEndsValue()) {
        EndValue(Separator::Blank);
        return;
      }
      break;
    case '(':
      if (value_text_.empty())
        value_kind_ = ValueKind::Parenthesised;
      else
        AppendToValue(byte);
      break;
    case ')':
      if (value_kind_ == ValueKind::Parenthesised) {
        EndValue(Separator::Blank);
        return;
      }
      AppendToValue(byte);
      break;
    case '\'':
    case '"':
      if (value_text_.empty()) {
        value_kind_ = ValueKind::Quoted;
        opening_quote_ = byte;
      } else {
        AppendToValue(byte);
      }
      break;
    case '*':
      StartRepeat();
      break;
    case ',':
      if (value_text_.empty() && last_separator_ == Separator::Blank && repeat_left_ == 0) {
        // The comma belongs to the blank before it.
        last_separator_ = Separator::Comma;
        break;
      }
      if (value_kind_ == ValueKind::Parenthesised) {
        AppendToValue(byte);
        break;
      }
      EndValue(Separator::Comma);
      return;
    case '/':
      EndValue(Separator::Slash);
      return;
    default:
      AppendToValue(byte);
      break;
    }
  }
}

bool ValueReader::ScanQuotedByte(char byte) {
  if (byte != opening_quote_) {
    AppendToValue(byte);
    return false;
  }
  const char next = TakeByte();
  if (next == opening_quote_) {
    AppendToValue(byte);
    return false;
  }
  // The closing quote: the byte after it ends the value. A line end is left for the next scan.
  if (IsLineEnd(next)) {
    GiveBackByte();
    EndValue(Separator::Blank);
  } else if (next == ',') {
    EndValue(Separator::Comma);
  } else if (next == '/') {
    EndValue(Separator::Slash);
  } else {
    EndValue(Separator::Blank);
  }
  return true;
}

bool ValueReader::BlankEndsValue() const {
  if (value_kind_ == ValueKind::Parenthesised)
    return false;
  return !value_text_.empty() || repeat_left_ != 0;
}

void ValueReader::StartRepeat() {
  if (repeat_left_ != 0)
    Fail(kSecondRepeatCount);
  std::size_t position = 0;
  bool negative = false;
  if (position < value_text_.size() && (value_text_[0] == '+' || value_text_[0] == '-')) {
    negative = value_text_[0] == '-';
    ++position;
  }
  for (std::size_t i = position; i < value_text_.size(); ++i)
    if (!IsDigit(value_text_[i]))
      Fail(kRepeatCountNotInteger);
  // The magnitude is followed only as far as it can stay within the 32-bit range.
  const std::int64_t limit = negative ? -std::int64_t{std::numeric_limits<std::int32_t>::min()}
                                      : std::int64_t{std::numeric_limits<std::int32_t>::max()};
  std::int64_t magnitude = 0;
  for (; position < value_text_.size(); ++position) {
    magnitude = magnitude * 10 + (value_text_[position] - '0');
    if (magnitude > limit)
      Fail(kRepeatCountBeyondRange);
  }
  if (magnitude == 0)
    Fail(kRepeatCountZero);
  const std::int64_t count = negative ? -magnitude : magnitude;
  // A count of the least 32-bit value keeps that value: it serves all items anyway.
  repeat_left_ = static_cast<std::int32_t>(
      std::max<std::int64_t>(count - 1, std::numeric_limits<std::int32_t>::min()));
  value_text_.clear();
}

void ValueReader::AppendToValue(char byte) {
  if (value_text_.size() == kValueTextCapacity)
    Fail(kValueTooLong);
  value_text_.push_back(byte);
}

void ValueReader::EndValue(Separator separator) {
  last_separator_ = separator;
}

} // namespace rovib::textio
