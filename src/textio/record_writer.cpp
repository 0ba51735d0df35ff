// The free-format record writer: lays out records of texts and numbers on the one file channel
// and on standard output, and decides what becomes of a file's earlier contents.
#include "textio/record_writer.h"

#include "textio/descriptor_output.h"
#include "textio/interruption.h"
#include "textio/number_text.h"
#include "textio/output_names.h"
#include "textio/report_numbers.h"

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rovib::textio {
namespace {

// Columns of a line after its leading blank.
constexpr std::size_t kLineRoom = 79;

constexpr std::size_t kIntegerField = 11;
constexpr std::size_t kSingleField = 15;
constexpr std::size_t kDoubleField = 24;

constexpr std::string_view kLineEnd = "\r\n";
// Standard output's name in the reports.
const std::string kStandardOutputName = "CON";

// The report number of a failed open, by errno.
int OpenFailureNumber(int error) {
  switch (error) {
  case ENOENT:
  case ENOTDIR:
  case ELOOP:
    return kNoSuchName;
  case EACCES:
  case EPERM:
  case EROFS:
  case ETXTBSY:
  case EBUSY:
  case EISDIR: // a folder of that name can never become the file
    return kAccessDenied;
  case EEXIST:
    return kAppearedMeanwhile;
  case EMFILE:
  case ENFILE:
    return kTooManyOpen;
  case EINVAL:
  case ENAMETOOLONG:
    return kInvalidName;
  case ENOSPC:
  case EDQUOT: // no room for a new file
    return kDiskFull;
  default:
    return kOtherOpenFailure;
  }
}

// The report number of a failed write, cut or close, by errno.
int WriteFailureNumber(int error) {
  switch (error) {
  case ENOSPC:
  case EDQUOT:
    return kDiskFull;
  case EACCES:
  case EPERM:
  case EBADF: // a file opened for reading only
  case EROFS:
  case ETXTBSY:
  case ENOLCK: // a locked region
  case EDEADLK:
    return kWriteDenied;
  default: // EFBIG past a file-size limit, EIO, EPIPE, ...
    return kOtherWriteFailure;
  }
}

// What goes to standard output before a line whose control character is `control`.
std::string_view ControlPrefix(char control, bool line_pending) {
  switch (control) {
  case '0':
    return line_pending ? "\r\n\r\n" : "\r\n";
  case '1':
    return "\r\n\f\r \r";
  case '+':
    return "\r";
  default:
    return line_pending ? "\r\n" : "";
  }
}

std::size_t FieldWidth(ItemKind kind) {
  switch (kind) {
  case ItemKind::Integer:
    return kIntegerField;
  case ItemKind::Single:
    return kSingleField;
  case ItemKind::Double:
    return kDoubleField;
  case ItemKind::Text:
    break;
  }
  return 0;
}

} // namespace

ItemKind NumberItem::Field() const {
  switch (kind_) {
  case Kind::Integer:
    return ItemKind::Integer;
  case Kind::Single:
  case Kind::SingleLayout:
    return ItemKind::Single;
  case Kind::Double:
    break;
  }
  return ItemKind::Double;
}

template <typename Place> std::size_t NumberItem::FormatAt(Place place) const {
  switch (kind_) {
  case Kind::Integer:
    return FormatInteger(static_cast<std::int32_t>(value_), place);
  case Kind::Single:
    return FormatSingle(static_cast<float>(value_), place);
  case Kind::SingleLayout:
    return FormatSingle(SingleLayout{value_}, place);
  case Kind::Double:
    break;
  }
  return FormatDouble(value_, place);
}

std::size_t NumberItem::Format(char *out) const {
  return FormatAt(out);
}

std::size_t NumberItem::Format(TextEnd end) const {
  return FormatAt(end);
}

// The same steps as PlaceText and PlaceNumber on an empty line, with each number's text taken as
// no longer than its field (no text is): a record that would need a second line keeps only its
// items, and is written item by item.
RecordLayout::RecordLayout(const LayoutItem *items, std::size_t count) {
  std::size_t room = kLineRoom;
  std::size_t blanks_owed = 1;
  bool after_number = false;
  for (const LayoutItem *end = items + count; items != end; ++items) {
    const LayoutItem &item = *items;
    items_.push_back({item.kind, std::string(item.text)});
    if (!one_line_)
      continue;
    std::size_t width = item.text.size();
    if (item.kind != ItemKind::Text) {
      width = FieldWidth(item.kind) + (after_number ? 1 : 0);
      blanks_owed += width;
    }
    if (width >= room || (item.kind != ItemKind::Text && field_count_ == kMaxFields)) {
      one_line_ = false;
      continue;
    }
    std::memset(line_ + length_, ' ', blanks_owed);
    length_ += blanks_owed;
    blanks_owed = 0;
    if (item.kind == ItemKind::Text) {
      std::memcpy(line_ + length_, item.text.data(), item.text.size());
      length_ += item.text.size();
    } else {
      field_kinds_[field_count_] = item.kind;
      field_ends_[field_count_] = length_;
      ++field_count_;
    }
    room -= width;
    after_number = item.kind != ItemKind::Text;
  }
  if (!one_line_)
    return;
  std::memset(line_ + length_, ' ', blanks_owed);
  length_ += blanks_owed;
  std::memcpy(line_ + length_, kLineEnd.data(), kLineEnd.size());
  length_ += kLineEnd.size();
}

RecordWriter::RecordWriter(RunEnd &run_end, int stdout_fd)
    : run_end_(run_end), stdout_fd_(stdout_fd) {
  line_.reserve(2 * kLineRoom);
  stdout_record_.reserve(2 * kLineRoom);
}

// The end of the run is CloseOutputs's: a writer destroyed without it releases its file and drops
// what the block still holds, reporting nothing.
RecordWriter::~RecordWriter() {
  if (file_fd_ >= 0) {
    interruption::FileClosing();
    ::close(file_fd_);
  }
  if (folder_lock_fd_ >= 0)
    ::close(folder_lock_fd_);
}

void RecordWriter::Fail(int number, ErrorContext context, const std::string &name) {
  run_end_.RunTimeError(Report{number, context, name, ""});
}

void RecordWriter::OpenFile(std::string_view name) {
  CloseFile();
  const std::string path(name);
  if (name.find('\0') != std::string_view::npos)
    Fail(kInvalidName, ErrorContext::Open, path);

  // The first file of the run takes the folder for the run's whole length, before anything is
  // opened, cut or written.
  if (!folder_lock_taken_) {
    bool held_elsewhere = false;
    folder_lock_fd_ = LockFolderOf(path, held_elsewhere);
    if (held_elsewhere)
      Fail(kFolderInUse, ErrorContext::Open, path);
    folder_lock_taken_ = true;
  }
  const OutputOpening opening = OpenOutputName(path);
  if (opening.refusal != 0)
    Fail(opening.refusal, ErrorContext::Open, path);
  const int fd = opening.fd;
  const int access = opening.access;
  const bool created = opening.created;
  if (fd < 0) {
    if (opening.error == ENOMEM)
      Fail(kNoMemory, ErrorContext::None, "");
    Fail(OpenFailureNumber(opening.error), ErrorContext::Open, path);
  }
  if (S_ISDIR(opening.mode)) {
    ::close(fd);
    Fail(kAccessDenied, ErrorContext::Open, path);
  }

  file_fd_ = fd;
  file_name_ = path;
  file_writable_ = access != O_RDONLY;
  file_regular_ = S_ISREG(opening.mode);
  // A created file is empty already; an existing one is emptied at its first record.
  write_started_ = created;
  block_fill_ = 0;
  file_written_ = 0;
  record_end_ = 0;
  interruption::FileOpened(fd, path, file_regular_, created);
}

void RecordWriter::CloseFile() {
  if (file_fd_ < 0)
    return;
  int error = WriteToDescriptor(file_fd_, block_, block_fill_);
  if (error == 0) {
    file_written_ += block_fill_;
    interruption::RecordsWritten(record_end_);
  }
  block_fill_ = 0;
  interruption::FileClosing();
  // EINTR from close leaves the descriptor closed on this system; it is no failure.
  if (::close(file_fd_) != 0 && error == 0 && errno != EINTR)
    error = errno;
  file_fd_ = -1;
  const std::string name = std::move(file_name_);
  file_name_.clear();
  if (error != 0)
    Fail(WriteFailureNumber(error), ErrorContext::Close, name);
}

void RecordWriter::BeginRecord(Channel channel) {
  channel_ = channel;
  line_.clear();
  stdout_record_.clear();
  blanks_owed_ = 1;
  room_ = kLineRoom;
  after_number_ = false;
  if (channel == Channel::File)
    CutFileIfFirstRecord();
}

void RecordWriter::CutFileAtFirstRecord() {
  write_started_ = true;
  // A file opened for reading only cannot be emptied: the first bytes meant for it fail here.
  if (!file_writable_)
    Fail(kWriteDenied, ErrorContext::Write, file_name_);
  // Only an ordinary file has a length; a device or a pipe under the name is written as it is.
  if (file_regular_ && ::ftruncate(file_fd_, 0) != 0)
    Fail(WriteFailureNumber(errno), ErrorContext::Write, file_name_);
  interruption::FileCut();
}

void RecordWriter::PutText(std::string_view text) {
  PlaceText(text);
}

void RecordWriter::PutInteger(std::int32_t value) {
  PutNumber(value);
}

void RecordWriter::PutSingle(float value) {
  PutNumber(value);
}

void RecordWriter::PutDouble(double value) {
  PutNumber(value);
}

void RecordWriter::PutNumber(const NumberItem &number) {
  char text[kNumberTextCapacity];
  PlaceNumber(text, number.Format(text), FieldWidth(number.Field()));
}

void RecordWriter::PutFileRecord(const RecordLayout &layout, const NumberItem *numbers,
                                 std::size_t count) {
  if (!layout.one_line_) {
    BeginRecord(Channel::File);
    const NumberItem *number = numbers;
    for (const RecordLayout::OwnedItem &item : layout.items_) {
      if (item.kind == ItemKind::Text) {
        PutText(item.text);
      } else {
        assert(number != numbers + count && number->Field() == item.kind);
        PutNumber(*number++);
      }
    }
    EndRecord();
    return;
  }
  assert(count == layout.field_count_);
  channel_ = Channel::File;
  CutFileIfFirstRecord();
  if (file_fd_ < 0)
    return;
  // The line is laid where the block has room for the longest line, or else beside it and then
  // appended; the block counts its bytes only once the numbers are in. (A copy of the whole
  // capacity is a few moves; what lies beyond the line is not counted.)
  char aside[RecordLayout::kLineCapacity];
  const std::size_t length = layout.length_;
  const bool in_block = sizeof block_ - block_fill_ >= RecordLayout::kLineCapacity;
  char *line = in_block ? block_ + block_fill_ : aside;
  std::memcpy(line, layout.line_, RecordLayout::kLineCapacity);
  for (std::size_t field = 0; field < count; ++field) {
    assert(numbers[field].Field() == layout.field_kinds_[field]);
    // The text is laid straight into its field, ending where the field ends.
    const std::size_t text_length =
        numbers[field].Format(TextEnd{line + layout.field_ends_[field]});
    assert(text_length <= FieldWidth(layout.field_kinds_[field]));
    static_cast<void>(text_length);
  }
  if (in_block) {
    block_fill_ += length;
    if (block_fill_ == sizeof block_)
      FlushBlock();
  } else {
    AppendToBlock({aside, length});
  }
  EndFileRecord();
}

void RecordWriter::EndFileRecord() {
  if (file_fd_ >= 0)
    record_end_ = file_written_ + block_fill_;
}

void RecordWriter::EndRecord() {
  WriteOwedBlanks();
  EndLine();
  if (channel_ == Channel::File)
    EndFileRecord();
  if (channel_ == Channel::StandardOutput) {
    WriteStandardOutput(stdout_record_);
    stdout_record_.clear();
  }
}

void RecordWriter::PlaceText(std::string_view text) {
  // A text follows the previous item directly: the only blank it can owe is the line's leading
  // one.
  while (text.size() >= room_) {
    // The line takes as much as it has room for; the rest goes on a new line that owes its
    // leading blank. A text that exactly fills the line leaves the new one with only that blank.
    WriteOwedBlanks();
    line_.append(text.substr(0, room_));
    text.remove_prefix(room_);
    EndLine();
    blanks_owed_ = 1;
  }
  WriteOwedBlanks();
  line_.append(text);
  room_ -= text.size();
  after_number_ = false;
}

void RecordWriter::PlaceNumber(const char *text, std::size_t length, std::size_t field_width) {
  // Two numbers in a row are parted by one more blank. (No text is longer than its field; the
  // max only keeps the sums below from running negative should one be.)
  const std::size_t width = std::max(field_width + (after_number_ ? 1 : 0), length);
  blanks_owed_ += width - length;
  if (width >= room_) {
    // The number goes on a new line, its owed blanks with it: that line has no leading blank.
    EndLine();
  }
  WriteOwedBlanks();
  line_.append(text, length);
  room_ -= width;
  after_number_ = true;
}

void RecordWriter::WriteOwedBlanks() {
  line_.append(blanks_owed_, ' ');
  blanks_owed_ = 0;
}

// Ends the current line on the record's channel and starts a new one with the whole room. A
// record for the file channel while no file is connected is laid out and dropped: nothing
// writes one, and dropping it keeps the channel's state as it was.
void RecordWriter::EndLine() {
  if (channel_ == Channel::File) {
    if (file_fd_ >= 0) {
      AppendToBlock(line_);
      AppendToBlock(kLineEnd);
    }
  } else {
    // The first character is the line control character: it decides what goes before the line
    // and is not written itself. The line's own end waits for the next line or the run's end.
    const char control = line_.empty() ? ' ' : line_[0];
    stdout_record_.append(ControlPrefix(control, line_pending_));
    if (!line_.empty())
      stdout_record_.append(line_, 1, std::string::npos);
    line_pending_ = true;
  }
  line_.clear();
  room_ = kLineRoom;
}

void RecordWriter::AppendToBlock(std::string_view bytes) {
  while (!bytes.empty()) {
    const std::size_t taken = std::min(bytes.size(), sizeof block_ - block_fill_);
    std::copy_n(bytes.data(), taken, block_ + block_fill_);
    block_fill_ += taken;
    bytes.remove_prefix(taken);
    if (block_fill_ == sizeof block_)
      FlushBlock();
  }
}

void RecordWriter::FlushBlock() {
  // The block is emptied first: bytes whose writing failed are lost, not written again when the
  // end of the run closes the file.
  const std::size_t fill = block_fill_;
  block_fill_ = 0;
  const int error = WriteToDescriptor(file_fd_, block_, fill);
  if (error != 0)
    Fail(WriteFailureNumber(error), ErrorContext::Write, file_name_);
  file_written_ += fill;
  interruption::RecordsWritten(record_end_);
}

// A failed write to standard output leaves no line pending: nothing more is tried there, so the
// end of the run does not fail on it a second time.
void RecordWriter::WriteStandardOutput(std::string_view bytes) {
  const int error = WriteToDescriptor(stdout_fd_, bytes.data(), bytes.size());
  if (error != 0) {
    line_pending_ = false;
    Fail(WriteFailureNumber(error), ErrorContext::Write, kStandardOutputName);
  }
}

void RecordWriter::CloseOutputs() {
  CloseFile();
  if (line_pending_) {
    WriteStandardOutput(kLineEnd);
    line_pending_ = false;
  }
}

} // namespace rovib::textio
