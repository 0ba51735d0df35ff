// The free-format record writer: lays out records of texts and numbers on the one file channel
// and on standard output, and decides what becomes of a file's earlier contents.
#pragma once

#include "textio/number_text.h"
#include "textio/run_end.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace rovib::textio {

/// Where a record goes: the file channel's connected file, or standard output.
enum class Channel { File, StandardOutput };

/// What an item of a record layout is: a text, or the field of an integer, a single or a double.
enum class ItemKind : std::uint8_t { Text, Integer, Single, Double };

/// One item of a record layout: a text, or the field of a number given when the record is
/// written.
struct LayoutItem {
  ItemKind kind;
  std::string_view text; // a text item's bytes
};

/// A text item of a layout.
constexpr LayoutItem TextItem(std::string_view text) {
  return {ItemKind::Text, text};
}
/// The field of an integer, a single value (or a double in its layout) and a double value.
constexpr LayoutItem kIntegerItem{ItemKind::Integer, {}};
constexpr LayoutItem kSingleItem{ItemKind::Single, {}};
constexpr LayoutItem kDoubleItem{ItemKind::Double, {}};

/// A number of a record written from a layout, in the field its kind calls for.
class NumberItem {
public:
  // Implicit, so that a record's numbers are listed as they are. Every one of them is held
  // exactly by a double.
  NumberItem(std::int32_t value) : kind_(Kind::Integer), value_(value) {}
  NumberItem(float value) : kind_(Kind::Single), value_(static_cast<double>(value)) {}
  NumberItem(SingleLayout value) : kind_(Kind::SingleLayout), value_(value.value) {}
  NumberItem(double value) : kind_(Kind::Double), value_(value) {}

  /// The field the number takes.
  ItemKind Field() const;
  /// Writes the number's text into `out` (no terminator) and returns its length.
  std::size_t Format(char *out) const;
  /// Writes the number's text to end just before `end.at` and returns its length.
  std::size_t Format(TextEnd end) const;

private:
  template <typename Place> std::size_t FormatAt(Place place) const;
  enum class Kind : std::uint8_t { Integer, Single, SingleLayout, Double } kind_;
  double value_;
};

/// The fixed layout of a file record: its texts and number fields, laid out once. A record that
/// fits on one line is then written by copying its line and placing the numbers in their fields.
class RecordLayout {
public:
  /// Lays out a record of `items`, with the rules of the writer's items.
  RecordLayout(std::initializer_list<LayoutItem> items)
      : RecordLayout(items.begin(), items.size()) {}
  /// Lays out a record of the `count` items at `items`.
  RecordLayout(const LayoutItem *items, std::size_t count);

private:
  friend class RecordWriter;
  // The most bytes of a line: its leading blank, 79 columns, CR LF.
  static constexpr std::size_t kLineCapacity = 82;
  static constexpr std::size_t kMaxFields = 4;

  struct OwnedItem {
    ItemKind kind;
    std::string text;
  };
  std::vector<OwnedItem> items_; // as given, for a record that does not fit on one line
  bool one_line_ = true;
  // The record's line, blanks where its numbers go, CR LF included.
  char line_[kLineCapacity] = {};
  std::size_t length_ = 0;
  // The field of each number, in order: its kind and the column after its last character.
  std::size_t field_count_ = 0;
  ItemKind field_kinds_[kMaxFields] = {};
  std::size_t field_ends_[kMaxFields] = {};
};

/// Owns the file channel (at most one file) and standard output for the whole run.
class RecordWriter {
public:
  /// Writes standard output to `stdout_fd`; reports failures to `run_end`.
  explicit RecordWriter(RunEnd &run_end, int stdout_fd = 1);
  RecordWriter(const RecordWriter &) = delete;
  RecordWriter &operator=(const RecordWriter &) = delete;
  ~RecordWriter();

  /// Connects the file channel to `name` in the current folder, closing any file still connected.
  void OpenFile(std::string_view name);
  /// Writes out the output block and releases the connected file.
  void CloseFile();
  /// Starts a record on `channel`; an existing file is cut at its first record.
  void BeginRecord(Channel channel);
  /// Adds a text item, its bytes unchanged.
  void PutText(std::string_view text);
  /// Adds a 32-bit integer in a field of 11.
  void PutInteger(std::int32_t value);
  /// Adds a single-precision value in a field of 15.
  void PutSingle(float value);
  /// Adds a double-precision value in a field of 24.
  void PutDouble(double value);
  /// Ends the record.
  void EndRecord();
  /// Writes a whole record on the file channel from `layout`, its numbers in order; the same bytes
  /// as the record built item by item. Not within a record being built.
  void PutFileRecord(const RecordLayout &layout, std::initializer_list<NumberItem> numbers) {
    PutFileRecord(layout, numbers.begin(), numbers.size());
  }
  /// The same with the `count` numbers at `numbers`.
  void PutFileRecord(const RecordLayout &layout, const NumberItem *numbers, std::size_t count);

  /// Writes `bytes` to standard output at once, as the stop text does; reports a failed write.
  void WriteStandardOutput(std::string_view bytes);
  /// True once a standard-output record has been written and its line not yet ended.
  bool LinePending() const { return line_pending_; }
  /// The writer's end-of-run step: closes the connected file, then ends a pending output line.
  void CloseOutputs();

private:
  // Implementation state; see record_writer.cpp.
  void PutNumber(const NumberItem &number);
  void EndFileRecord();
  void PlaceNumber(const char *text, std::size_t length, std::size_t field_width);
  void PlaceText(std::string_view text);
  void WriteOwedBlanks();
  void EndLine();
  void AppendToBlock(std::string_view bytes);
  void FlushBlock();
  void CutFileIfFirstRecord() {
    if (file_fd_ >= 0 && !write_started_)
      CutFileAtFirstRecord();
  }
  void CutFileAtFirstRecord();
  [[noreturn]] void Fail(int number, ErrorContext context, const std::string &name);

  RunEnd &run_end_;
  int stdout_fd_;

  // File channel.
  int file_fd_ = -1;
  std::string file_name_;
  bool file_writable_ = false; // not opened for reading only
  bool file_regular_ = false;  // an ordinary file, which can be cut
  bool write_started_ = false;
  char block_[1024];
  // Bytes of the file written out, and where its last record ended: an interruption cuts it
  // there.
  std::uint64_t file_written_ = 0;
  std::uint64_t record_end_ = 0;
  // The lock of the folder, taken at the first file and held until the writer goes.
  bool folder_lock_taken_ = false;
  int folder_lock_fd_ = -1;
  std::size_t block_fill_ = 0;

  // Standard output.
  bool line_pending_ = false;
  std::string stdout_record_; // the bytes of the record being built, written at its end

  // Record being built.
  Channel channel_ = Channel::File;
  std::string line_; // the current line, its leading blank or control character included
  std::size_t blanks_owed_ = 0;
  std::size_t room_ = 0;
  bool after_number_ = false;
};

} // namespace rovib::textio
