// The record writer: line layout as exact bytes on a file and on standard output, the output
// block, replacing a file at its first record, and the reports of failed opens and writes under
// real conditions (unwritable folders, read-only files, a full device, a file-size limit).
#include "support/test_support.h"
#include "textio/record_writer.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace rovib::textio {
namespace {

using testing::ReadFile;
using testing::RecordingRunEnd;
using testing::TempDir;
using testing::WriteFile;

// One item of a record.
struct Item {
  // The order of these fields matters: T, I, S and D below fill them by position, so moving one or
  // adding one in between changes which value they set.
  enum class Kind { Text, Integer, Single, Double } kind;
  std::string text;
  std::int32_t integer = 0;
  float single = 0;
  double dbl = 0;
};

// These four helpers keep the tables of records short. The fields before the one being set are
// passed as empty or zero, and those after it keep their defaults.
Item T(std::string text) {
  return {Item::Kind::Text, std::move(text)};
}
Item I(std::int32_t value) {
  return {Item::Kind::Integer, "", value};
}
Item S(float value) {
  return {Item::Kind::Single, "", 0, value};
}
Item D(double value) {
  return {Item::Kind::Double, "", 0, 0, value};
}

// Writes one record item by item. If a step ends the run by throwing, EndRecord is not reached and
// the record stays unfinished in the writer, which is the state the failure tests then close from.
void WriteRecord(RecordWriter &writer, Channel channel, const std::vector<Item> &items) {
  writer.BeginRecord(channel);
  for (const Item &item : items) {
    switch (item.kind) {
    case Item::Kind::Text:
      writer.PutText(item.text);
      break;
    case Item::Kind::Integer:
      writer.PutInteger(item.integer);
      break;
    case Item::Kind::Single:
      writer.PutSingle(item.single);
      break;
    case Item::Kind::Double:
      writer.PutDouble(item.dbl);
      break;
    }
  }
  writer.EndRecord();
}

// The same record as a layout and its numbers, written in one step.
void WriteFromLayout(RecordWriter &writer, const std::vector<Item> &items) {
  // Texts go into the layout itself, while a number leaves just its kind there and its value in
  // `numbers`. The two lists match by order: for {T("V="), I(7), D(0.5)} the layout has three
  // items and `numbers` has two, 7 and then 0.5.
  std::vector<LayoutItem> layout_items;
  std::vector<NumberItem> numbers;
  for (const Item &item : items) {
    switch (item.kind) {
    case Item::Kind::Text:
      layout_items.push_back(TextItem(item.text));
      break;
    case Item::Kind::Integer:
      layout_items.push_back(kIntegerItem);
      numbers.emplace_back(item.integer);
      break;
    case Item::Kind::Single:
      layout_items.push_back(kSingleItem);
      numbers.emplace_back(item.single);
      break;
    case Item::Kind::Double:
      layout_items.push_back(kDoubleItem);
      numbers.emplace_back(item.dbl);
      break;
    }
  }
  const RecordLayout layout(layout_items.data(), layout_items.size());
  // There is no channel to choose here, so layout records are compared on the file alone. A record
  // without numbers passes a count of 0, and the pointer beside it may then be null.
  writer.PutFileRecord(layout, numbers.data(), numbers.size());
}

std::string Blanks(std::size_t count) {
  return std::string(count, ' ');
}
// A text of `count` characters, different from blanks so that a misplaced split shows.
std::string Letters(std::size_t count) {
  // The letters run A to Z and start over, so the character at a break tells where the break fell.
  // After 79 characters the next is number 79 % 26 = 1, a 'B', and after 158 it is a 'C'.
  std::string text;
  for (std::size_t i = 0; i < count; ++i)
    text += static_cast<char>('A' + i % 26);
  return text;
}

const char *ContextName(ErrorContext context) {
  // There is no default case, so a compiler that checks switches over enums can point out a new
  // context that has no name here. The "?" is reached just for a value outside those listed.
  switch (context) {
  case ErrorContext::Read:
    return "READ";
  case ErrorContext::Write:
    return "WRITE";
  case ErrorContext::Open:
    return "OPEN";
  case ErrorContext::Close:
    return "CLOSE";
  case ErrorContext::Math:
    return "MATH";
  case ErrorContext::None:
    return "NONE";
  }
  return "?";
}

// The reports in one line each: "6414 OPEN(name)", with "+message" when one was filled in.
std::string Describe(const std::vector<Report> &reports) {
  // The text of a message is not compared, but its presence is: an expected line without
  // "+message" also demands that the report's message is empty. No reports at all give an empty
  // string.
  std::string text;
  for (const Report &report : reports) {
    text += std::to_string(report.number) + " " + ContextName(report.context) + "(" + report.name +
            ")" + (report.message.empty() ? "" : "+message") + "\n";
  }
  return text;
}

// Runs `steps`, which are to end the run with a report, and describes the reports made.
std::string Reported(RecordingRunEnd &run_end, const std::function<void()> &steps) {
  // The returned text covers the reports collected in `run_end` since it was made, not just those
  // of `steps`. That is why loops over several failures make a new RecordingRunEnd for each case.
  try {
    steps();
  } catch (const RecordingRunEnd::Ended &) {
    return Describe(run_end.reports);
  }
  // The prefix keeps a run that went on from matching an expected report, even when a report of
  // the same text was recorded without ending the run.
  return "no end: " + Describe(run_end.reports);
}

// Runs `body` in a forked child and returns the text it gives back. With `unprivileged`, a
// child of root first becomes nobody, so that permissions apply to it.
std::string InChild(bool unprivileged, const std::function<std::string()> &body) {
  // The body gives back text instead of using test assertions, because a failure recorded in the
  // child would be lost to the parent process. Limits, signal settings and a changed user also end
  // with the child and leave the later tests alone.
  return testing::RunInChild([&](int out_fd) {
           std::string result;
           // The group has to change first: once the user is no longer root, setgid would be
           // refused. If either call fails the body is not run, and the text returned makes the
           // parent's comparison fail.
           if (unprivileged && geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) {
             result = "could not drop privileges";
           } else {
             // An exception must not leave this function in the child, where it would unwind into
             // the parent's copied test code. It becomes text that the parent can compare.
             try {
               result = body();
             } catch (...) {
               result = "exception in the child";
             }
           }
           const ssize_t ignored = write(out_fd, result.data(), result.size());
           (void)ignored;
         })
      .out;
}

class RecordWriterTest : public ::testing::Test {
protected:
  RecordWriterTest() {
    // Stands in for standard output. It lies in the same folder as the files under test, so
    // "stdout" turns up in the folder listings that tests expect.
    stdout_fd_ = open((dir_ / "stdout").c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  }
  ~RecordWriterTest() override { close(stdout_fd_); }

  // Reads the file by its path, so it sees the bytes already handed to the system and not what a
  // writer still holds back.
  std::string StandardOutput() const { return ReadFile(dir_ / "stdout"); }

  // Declared first, because the constructor body and the derived fixture's `full_` build paths
  // from it. The descriptor is closed in the destructor body, before the folder itself is
  // destroyed.
  TempDir dir_;
  int stdout_fd_ = -1;
  RecordingRunEnd run_end_;
};

// ---------------------------------------------------------------------------------------------
// Layout

struct LayoutCase {
  const char *what;
  std::vector<Item> items;
  std::string file;   // the record's bytes in a file
  // Equals `file` with the first character of each line taken away, since standard output uses
  // that column as a control character and does not show it.
  std::string output; // its bytes on standard output, after the end of the run
};

// In these tables an integer takes 11 columns, a single 15 and a double 24, right-aligned. A
// number straight after another number gets one blank more, a text gets none. So I(7), I(-3) on a
// file is the line's blank, 11 columns, the parting blank and 11 columns: 11 blanks, "7", 10
// blanks, "-3".
std::vector<LayoutCase> LayoutCases() {
  // With the leading blank and a double this needs 1 + 57 + 24 = 82 columns, more than the 79 a
  // number may end at, so the number goes to a line of its own.
  const std::string warning = "WARNING.|P(0)|>E-5. DECREASE R1 AND COMPARE. PRESENT P(0)";
  const std::string resolution =
      "WARNING. LESS THAN 10 POINTS ON PSI PER NODE. INCREASE N AND COMPARE";
  // A number is moved whole, a text is cut. 1 + 54 + 24 = 79 columns still fit, while 55 letters
  // make 80 and move the double. Text runs on to 79 characters behind the leading blank. A moved
  // number gets no leading blank of its own: its field starts in the first column, so standard
  // output loses one column of the field, which for a full 11-column integer is its minus sign.
  return {
      {"text and double below 1",
       {T("R1="), D(0.5)},
       " R1=  5.000000000000000E-001\r\n",
       "R1=  5.000000000000000E-001\r\n"},
      {"text and fixed double",
       {T("SN="), D(1000)},
       " SN=    1000.000000000000000\r\n",
       "SN=    1000.000000000000000\r\n"},
      {"potential record: a text right after a single",
       {T("X="), S(0.5f), T(Blanks(12)), T("U="), D(12345.678)},
       " X=   5.000000E-01" + Blanks(12) + "U=   12345.678000000000000\r\n",
       "X=   5.000000E-01" + Blanks(12) + "U=   12345.678000000000000\r\n"},
      {"label without '='",
       {T("REDUCED-MASS"), D(9.99999999e-5)},
       " REDUCED-MASS  9.999999990000000E-005\r\n",
       "REDUCED-MASS  9.999999990000000E-005\r\n"},
      {"negative single",
       {T("dE="), S(-0.001234567f)},
       " dE=  -1.234567E-03\r\n",
       "dE=  -1.234567E-03\r\n"},
      {"text alone", {T("-------------")}, " -------------\r\n", "-------------\r\n"},
      {"integer", {T("V="), I(7)}, " V=          7\r\n", "V=          7\r\n"},
      {"numbers in a row are parted by one more blank",
       {I(7), I(-3), S(1.5f)},
       Blanks(11) + "7" + Blanks(10) + "-3" + Blanks(8) + "1.500000\r\n",
       Blanks(10) + "7" + Blanks(10) + "-3" + Blanks(8) + "1.500000\r\n"},
      {"two doubles",
       {D(1.5), D(-1.5)},
       Blanks(8) + "1.500000000000000" + Blanks(7) + "-1.500000000000000\r\n",
       Blanks(7) + "1.500000000000000" + Blanks(7) + "-1.500000000000000\r\n"},
      {"no items", {}, " \r\n", "\r\n"},
      {"empty text", {T(""), T("")}, " \r\n", "\r\n"},
      {"tail warning: 57 characters and a double on the next line",
       {T(warning), D(6.81489035487175e-2)},
       " " + warning + "\r\n  6.814890354871750E-002\r\n",
       warning + "\r\n 6.814890354871750E-002\r\n"},
      {"resolution warning of 68 characters fits",
       {T(resolution)},
       " " + resolution + "\r\n",
       resolution + "\r\n"},
      {"54 characters and a double fill 79 columns",
       {T(Letters(54)), D(2.5e-5)},
       " " + Letters(54) + "  2.500000000000000E-005\r\n",
       Letters(54) + "  2.500000000000000E-005\r\n"},
      {"55 characters leave no room for a double",
       {T(Letters(55)), D(2.5e-5)},
       " " + Letters(55) + "\r\n  2.500000000000000E-005\r\n",
       Letters(55) + "\r\n 2.500000000000000E-005\r\n"},
      {"a moved number keeps its parting blank",
       {T(Letters(40)), D(1.5), D(1.5)},
       " " + Letters(40) + Blanks(7) + "1.500000000000000\r\n" + Blanks(8) +
           "1.500000000000000\r\n",
       Letters(40) + Blanks(7) + "1.500000000000000\r\n" + Blanks(7) + "1.500000000000000\r\n"},
      {"a text after a moved number follows it directly",
       {T(Letters(57)), D(2.5e-5), T("X")},
       " " + Letters(57) + "\r\n  2.500000000000000E-005X\r\n",
       Letters(57) + "\r\n 2.500000000000000E-005X\r\n"},
      {"a moved number with no owed blank starts its line: its first character is the control "
       "character on standard output",
       {T(Letters(70)), I(INT32_MIN)},
       " " + Letters(70) + "\r\n-2147483648\r\n",
       Letters(70) + "\r\n2147483648\r\n"},
      {"78 characters fit", {T(Letters(78))}, " " + Letters(78) + "\r\n", Letters(78) + "\r\n"},
      {"79 characters fill the line, which then owes only its leading blank",
       {T(Letters(79))},
       " " + Letters(79) + "\r\n \r\n",
       Letters(79) + "\r\n\r\n"},
      {"a text after a label fills the line",
       {T("X="), T(Letters(77))},
       " X=" + Letters(77) + "\r\n \r\n",
       "X=" + Letters(77) + "\r\n\r\n"},
      {"a long text split over three lines",
       {T(Letters(200))},
       " " + Letters(79) + "\r\n " + Letters(200).substr(79, 79) + "\r\n " +
           Letters(200).substr(158) + "\r\n",
       Letters(79) + "\r\n" + Letters(200).substr(79, 79) + "\r\n" + Letters(200).substr(158) +
           "\r\n"},
      {"a number after a split text",
       {T(Letters(100)), I(7)},
       " " + Letters(79) + "\r\n " + Letters(100).substr(79) + Blanks(10) + "7\r\n",
       Letters(79) + "\r\n" + Letters(100).substr(79) + Blanks(10) + "7\r\n"},
      {"bytes unchanged: tabs, CR, trailing blanks",
       {T("a\tb\rc  ")},
       " a\tb\rc  \r\n",
       "a\tb\rc  \r\n"},
  };
}

// Item by item, and from a layout of the same items: a record that fits on one line is laid
// from its layout, one that does not is written item by item.
TEST_F(RecordWriterTest, LaysOutRecordsOnAFile) {
  const struct {
    const char *what;
    std::function<void(RecordWriter &, const std::vector<Item> &)> write;
  } ways[] = {
      {"item by item",
       [](RecordWriter &w, const std::vector<Item> &items) {
         WriteRecord(w, Channel::File, items);
       }},
      {"from a layout", WriteFromLayout},
  };
  const std::vector<LayoutCase> cases = LayoutCases();
  for (const auto &way : ways) {
    for (std::size_t i = 0; i < cases.size(); ++i) {
      SCOPED_TRACE(std::string(way.what) + ": " + cases[i].what);
      // The second way meets the files left by the first under the same names. That works because
      // a record empties an existing file before its own bytes are written, and even a case
      // without items writes one record.
      const std::string path = dir_ / ("case" + std::to_string(i));
      RecordWriter writer(run_end_, stdout_fd_);
      writer.OpenFile(path);
      way.write(writer, cases[i].items);
      // Must come before the comparison: such short records wait in the output block and reach the
      // file when it is closed.
      writer.CloseFile();
      EXPECT_EQ(testing::FirstDifference(cases[i].file, ReadFile(path)), "");
    }
  }
  EXPECT_EQ(StandardOutput(), "");
}

TEST_F(RecordWriterTest, LaysOutRecordsOnStandardOutput) {
  for (const LayoutCase &c : LayoutCases()) {
    SCOPED_TRACE(c.what);
    // Truncating does not move the file offset. Without the seek that follows, the next case would
    // write at the old position and leave zero bytes in front of its text.
    ASSERT_EQ(ftruncate(stdout_fd_, 0), 0);
    ASSERT_EQ(lseek(stdout_fd_, 0, SEEK_SET), 0);
    RecordWriter writer(run_end_, stdout_fd_);
    WriteRecord(writer, Channel::StandardOutput, c.items);
    // Written at once, but for the line end, which waits for the next record or the run's end.
    EXPECT_EQ(testing::FirstDifference(c.output.substr(0, c.output.size() - 2), StandardOutput()),
              "");
    EXPECT_TRUE(writer.LinePending());
    // Supplies the two bytes cut off the expected text above, as nothing follows this record to
    // end its line.
    writer.CloseOutputs();
    EXPECT_EQ(testing::FirstDifference(c.output, StandardOutput()), "");
  }
}

TEST_F(RecordWriterTest, SummaryRecordsBecomeFiveLinesOnStandardOutput) {
  RecordWriter writer(run_end_, stdout_fd_);
  EXPECT_FALSE(writer.LinePending());
  WriteRecord(writer, Channel::StandardOutput, {T("V="), I(0)});
  // No line end yet. The next record writes "\r\n" in front of its own text, so the five records
  // below show four line ends until the outputs are closed.
  EXPECT_EQ(StandardOutput(), "V=          0");
  WriteRecord(writer, Channel::StandardOutput, {T("J="), D(0.0)});
  WriteRecord(writer, Channel::StandardOutput, {T("E(V,J)-Cm^(-1)"), D(1480.463714885237)});
  WriteRecord(writer, Channel::StandardOutput, {T("-------------")});
  WriteRecord(writer, Channel::StandardOutput, {T("Bv="), D(10.43763729722883)});
  const std::string lines = "V=          0\r\n"
                            "J=  0.000000000000000E+000\r\n"
                            "E(V,J)-Cm^(-1)    1480.463714885237000\r\n"
                            "-------------\r\n"
                            "Bv=      10.437637297228830";
  EXPECT_EQ(testing::FirstDifference(lines, StandardOutput()), "");
  writer.CloseOutputs();
  EXPECT_EQ(testing::FirstDifference(lines + "\r\n", StandardOutput()), "");
  EXPECT_TRUE(run_end_.reports.empty());
}

// The stop: a pending line is ended by the stop itself, which leaves the flag set, so the end of
// the run adds an empty line.
TEST_F(RecordWriterTest, RawBytesLeaveTheLinePending) {
  RecordWriter writer(run_end_, stdout_fd_);
  WriteRecord(writer, Channel::StandardOutput, {T("E>V AT RIGHT END.INCREASE R2!")});
  ASSERT_TRUE(writer.LinePending());
  // These bytes end the visible line, but the writer does not look into raw text and still counts
  // the line as open.
  writer.WriteStandardOutput("\r\n");
  writer.WriteStandardOutput("Stop - Program terminated.\r\n");
  EXPECT_TRUE(writer.LinePending());
  writer.CloseOutputs();
  EXPECT_EQ(StandardOutput(),
            "E>V AT RIGHT END.INCREASE R2!\r\nStop - Program terminated.\r\n\r\n");
  // Raw bytes alone leave nothing pending.
  RecordWriter fresh(run_end_, stdout_fd_);
  // This writer shares the descriptor with the first one, yet not its pending state: the flag
  // belongs to the writer object, not to the descriptor.
  fresh.WriteStandardOutput("x");
  EXPECT_FALSE(fresh.LinePending());
}

// Files and standard output do not disturb each other; a record meant for the file channel
// while no file is connected is dropped.
TEST_F(RecordWriterTest, ChannelsAreIndependent) {
  RecordWriter writer(run_end_, stdout_fd_);
  // Dropped for good, not kept for the file opened next: A.OUT below starts with the first "A="
  // record.
  WriteRecord(writer, Channel::File, {T("lost"), I(1)});
  writer.OpenFile(dir_ / "A.OUT");
  WriteRecord(writer, Channel::File, {T("A="), I(1)});
  WriteRecord(writer, Channel::StandardOutput, {T("V="), I(7)});
  WriteRecord(writer, Channel::File, {T("A="), I(2)});
  writer.CloseFile();
  WriteRecord(writer, Channel::File, {T("lost"), I(2)});
  WriteRecord(writer, Channel::StandardOutput, {T("W="), I(8)});
  writer.CloseOutputs();
  EXPECT_EQ(ReadFile(dir_ / "A.OUT"), " A=          1\r\n A=          2\r\n");
  EXPECT_EQ(StandardOutput(), "V=          7\r\nW=          8\r\n");
  // The dropped records created no file under some default name either.
  EXPECT_EQ(testing::ListDir(dir_.path()), (std::vector<std::string>{"A.OUT", "stdout"}));
  EXPECT_TRUE(run_end_.reports.empty());
}

// ---------------------------------------------------------------------------------------------
// The output block and the file's life

// `count` records of "dE=" and a single, 21 bytes each.
void WriteSteps(RecordWriter &writer, int count) {
  for (int i = 0; i < count; ++i)
    WriteRecord(writer, Channel::File, {T("dE="), S(-0.001234567f)});
}
// One leading blank, 3 characters of label, 15 columns of single and 2 of line end make 21 bytes.
// The block and limit tests count on this length.
const std::string kStepLine = " dE=  -1.234567E-03\r\n";

std::string Repeat(const std::string &text, int count) {
  std::string all;
  for (int i = 0; i < count; ++i)
    all += text;
  return all;
}

TEST_F(RecordWriterTest, FileBytesGoOutInBlocksOf1024) {
  const std::string path = dir_ / "STEPS.OUT";
  RecordWriter writer(run_end_, stdout_fd_);
  writer.OpenFile(path);
  WriteSteps(writer, 48); // 1008 bytes: still in the block
  EXPECT_EQ(ReadFile(path), "");
  WriteSteps(writer, 1); // 1029 bytes: one block out
  // The block is cut at 1024 bytes whatever the record boundaries: the last 5 bytes of the 49th
  // line stay behind for the next block.
  EXPECT_EQ(ReadFile(path), Repeat(kStepLine, 49).substr(0, 1024));
  // Now 149 records make 3129 bytes. Three blocks of 1024 are out, 3072 bytes, and the remaining
  // 57 wait for CloseFile.
  WriteSteps(writer, 100);
  EXPECT_EQ(ReadFile(path).size(), 3072u);
  writer.CloseFile();
  EXPECT_EQ(ReadFile(path), Repeat(kStepLine, 149));
}

// Records of a layout and records built item by item, mixed, with lines of three lengths so that
// the block ends at many places within a line; no file connected drops a record of either kind.
TEST_F(RecordWriterTest, LayoutRecordsShareTheBlockWithItemRecords) {
  // One run writes in a folder: the two writers take one each.
  TempDir other_dir;
  const std::string by_items = dir_ / "by_items";
  const std::string mixed = other_dir / "mixed";
  RecordWriter items_writer(run_end_, stdout_fd_);
  RecordWriter mixed_writer(run_end_, stdout_fd_);
  const std::vector<Item> dropped = {T("dE="), S(1.0f)};
  // Both writers get a record before a file is connected. If one kind were kept and the other
  // dropped, the two files would differ from the start.
  WriteRecord(items_writer, Channel::File, dropped);
  WriteFromLayout(mixed_writer, dropped);
  items_writer.OpenFile(by_items);
  mixed_writer.OpenFile(mixed);
  for (int i = 0; i < 500; ++i) {
    // X passes 1 near i = 150, so the single is laid out in exponent form at first and in fixed
    // form later.
    const float X = 0.85f + 0.001f * static_cast<float>(i);
    // U changes sign between i = 81, about -0.0009, and i = 82, about 1234.57, without being zero,
    // so 1.0 / U below stays finite.
    const double U = -1.0e5 + 1234.56789012345 * i;
    // The three kinds of line are 58, 21 and 53 bytes long with their line ends. Together that is
    // 132 bytes, so 500 records come to about 22000, above the 20000 checked at the end.
    std::vector<Item> record = {T("X="), S(X), T(Blanks(12)), T("U="), D(U)};
    if (i % 3 == 1)
      record = {T("dE="), S(-X)};
    else if (i % 3 == 2)
      record = {T("V="), I(i), I(-i), D(1.0 / U)};
    WriteRecord(items_writer, Channel::File, record);
    // Kinds change with i % 3 and the way of writing with i % 2, so within six steps each kind of
    // line is written both from a layout and item by item.
    if (i % 2 == 0)
      WriteFromLayout(mixed_writer, record);
    else
      WriteRecord(mixed_writer, Channel::File, record);
  }
  items_writer.CloseOutputs();
  mixed_writer.CloseOutputs();
  EXPECT_GT(ReadFile(by_items).size(), 20000u);
  EXPECT_EQ(testing::FirstDifference(ReadFile(by_items), ReadFile(mixed)), "");
  EXPECT_TRUE(run_end_.reports.empty());
}

TEST_F(RecordWriterTest, OpeningCreatesANewFileWithTheUsualPermissions) {
  // The mask belongs to the whole process and is put back right after the open. That is enough
  // because the file is created by OpenFile and not by its first record. A mode of 0666 under mask
  // 027 gives the 0640 expected below.
  const mode_t saved = umask(027);
  RecordWriter writer(run_end_, stdout_fd_);
  writer.OpenFile(dir_ / "START.OUT");
  umask(saved);
  struct stat info {};
  ASSERT_EQ(stat((dir_ / "START.OUT").c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0640u);
  EXPECT_EQ(info.st_size, 0);
  writer.CloseOutputs();
  EXPECT_EQ(ReadFile(dir_ / "START.OUT"), "");
}

TEST_F(RecordWriterTest, ExistingFileIsEmptiedAtItsFirstRecordOnly) {
  // At 3200 bytes this is far longer than what the cases write, so a file overwritten without
  // being emptied would show its old tail.
  const std::string old = Repeat("old contents of an earlier run\r\n", 100);
  const struct {
    const char *what;
    std::function<void(RecordWriter &, const std::string &)> steps;
    std::string left;
  } cases[] = {
      {"opened and closed",
       [](RecordWriter &w, const std::string &p) {
         w.OpenFile(p);
         w.CloseFile();
       },
       old},
      {"left open at the end of the run",
       [](RecordWriter &w, const std::string &p) {
         w.OpenFile(p);
         w.CloseOutputs();
       },
       old},
      {"one record",
       [](RecordWriter &w, const std::string &p) {
         w.OpenFile(p);
         WriteSteps(w, 1);
         w.CloseOutputs();
       },
       kStepLine},
      {"one record from a layout",
       [](RecordWriter &w, const std::string &p) {
         w.OpenFile(p);
         WriteFromLayout(w, {T("dE="), S(-0.001234567f)});
         w.CloseOutputs();
       },
       kStepLine},
      {"reopened after records: emptied again at the next first record",
       [](RecordWriter &w, const std::string &p) {
         w.OpenFile(p);
         WriteSteps(w, 3);
         // Opening the same name again closes the first connection, which writes out its three
         // lines. The next record then empties the file anew, so one line is left and not four.
         w.OpenFile(p);
         WriteSteps(w, 1);
         w.CloseFile();
       },
       kStepLine},
      {"another file opened closes the first",
       [](RecordWriter &w, const std::string &p) {
         w.OpenFile(p);
         WriteSteps(w, 2);
         // The two lines, 42 bytes, are still in the block at this point. They must go to the
         // first file while it is being closed, not to the new one.
         w.OpenFile(p + ".other");
         w.CloseOutputs();
       },
       kStepLine + kStepLine},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir_ / "START.OUT";
    // Puts the old contents back for each case, as the case before may have replaced them.
    WriteFile(path, old);
    RecordWriter writer(run_end_, stdout_fd_);
    c.steps(writer, path);
    EXPECT_EQ(testing::FirstDifference(c.left, ReadFile(path)), "");
  }
  EXPECT_TRUE(run_end_.reports.empty());
}

TEST_F(RecordWriterTest, CutHappensWhenTheFirstRecordBegins) {
  const std::string path = dir_ / "START.OUT";
  WriteFile(path, "old\r\n");
  RecordWriter writer(run_end_, stdout_fd_);
  writer.OpenFile(path);
  EXPECT_EQ(ReadFile(path), "old\r\n");
  // Beginning the record is enough to empty the file, although the record's own text is still to
  // come and will wait in the block until the outputs are closed.
  writer.BeginRecord(Channel::File);
  EXPECT_EQ(ReadFile(path), "");
  writer.PutText("R1=");
  writer.EndRecord();
  writer.CloseOutputs();
  EXPECT_EQ(ReadFile(path), " R1=\r\n");
}

// ---------------------------------------------------------------------------------------------
// Open failures

TEST_F(RecordWriterTest, OpenFailuresAreReportedByCause) {
  WriteFile(dir_ / "plain", "");
  ASSERT_EQ(mkdir((dir_ / "START.OUT").c_str(), 0777), 0);
  ASSERT_EQ(symlink((dir_ / "nowhere").c_str(), (dir_ / "dangling").c_str()), 0);
  const struct {
    const char *what;
    // The expected report repeats the name in full. For the name with a zero byte the length 10 is
    // given explicitly, since a plain C string would end at "START"; the writer has to refuse that
    // name rather than open the shorter one.
    std::string name;
    std::string report;
  } cases[] = {
      {"missing folder", dir_ / "missing/START.OUT",
       "6416 OPEN(" + (dir_ / "missing/START.OUT") + ")\n"},
      {"a file as a folder", dir_ / "plain/START.OUT",
       "6416 OPEN(" + (dir_ / "plain/START.OUT") + ")\n"},
      {"a folder of the name", dir_ / "START.OUT", "6414 OPEN(" + (dir_ / "START.OUT") + ")\n"},
      {"a name too long", dir_ / Letters(300), "6412 OPEN(" + (dir_ / Letters(300)) + ")\n"},
      {"a name with a zero byte", std::string("START\0.OUT", 10),
       "6412 OPEN(" + std::string("START\0.OUT", 10) + ")\n"},
      {"a link to no file is refused for what it is", dir_ / "dangling",
       "6431 OPEN(" + (dir_ / "dangling") + ")\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    RecordingRunEnd run_end;
    RecordWriter writer(run_end, stdout_fd_);
    EXPECT_EQ(Reported(run_end, [&] { writer.OpenFile(c.name); }), c.report);
    // Nothing is connected afterwards: the end of the run has nothing to close.
    writer.CloseOutputs();
    EXPECT_EQ(run_end.reports.size(), 1u);
  }
  // The failed opens created nothing. In particular the dangling link was not followed to make
  // "nowhere".
  EXPECT_EQ(testing::ListDir(dir_.path()),
            (std::vector<std::string>{"START.OUT", "dangling", "plain", "stdout"}));
}

TEST_F(RecordWriterTest, TooManyOpenFiles) {
  const std::string path = dir_ / "START.OUT";
  const std::string report = InChild(false, [&] {
    const rlimit few{16, 16};
    setrlimit(RLIMIT_NOFILE, &few);
    // Uses up the descriptors under the lowered limit and keeps them open, so that OpenFile finds
    // none left. They are released when the child ends.
    while (open("/dev/null", O_RDONLY) >= 0) {
    }
    RecordingRunEnd run_end;
    RecordWriter writer(run_end, 1);
    return Reported(run_end, [&] { writer.OpenFile(path); });
  });
  EXPECT_EQ(report, "6417 OPEN(" + path + ")\n");
}

TEST_F(RecordWriterTest, FolderThatMayNotBeWritten) {
  const std::string folder = dir_ / "locked";
  ASSERT_EQ(mkdir(folder.c_str(), 0555), 0);
  const std::string path = folder + "/START.OUT";
  // Permission bits do not hold root back, so without dropping to an ordinary user the file would
  // be created when the tests run as root.
  const std::string report = InChild(true, [&] {
    RecordingRunEnd run_end;
    RecordWriter writer(run_end, 1);
    return Reported(run_end, [&] { writer.OpenFile(path); });
  });
  EXPECT_EQ(report, "6414 OPEN(" + path + ")\n");
  EXPECT_FALSE(testing::Exists(path));
}

// A file that may only be read opens for reading; it fails when its first record empties it,
// and is left as it was.
TEST_F(RecordWriterTest, ReadOnlyExistingFile) {
  const std::string path = dir_ / "START.OUT";
  const std::string old = "old START.OUT\r\n";
  WriteFile(path, old);
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  const std::string report = InChild(true, [&] {
    RecordingRunEnd run_end;
    RecordWriter writer(run_end, 1);
    // Opening and closing without a record must not report anything, even for a file that cannot
    // be written. The second open then sets up the failing record.
    writer.OpenFile(path);
    writer.CloseFile();
    writer.OpenFile(path);
    if (!run_end.reports.empty())
      return "reported at the open: " + Describe(run_end.reports);
    const std::string reports = Reported(run_end, [&] { WriteSteps(writer, 1); });
    writer.CloseOutputs();
    return reports + "reports in all: " + std::to_string(run_end.reports.size());
  });
  EXPECT_EQ(report, "6421 WRITE(" + path + ")\nreports in all: 1");
  EXPECT_EQ(ReadFile(path), old);
}

// ---------------------------------------------------------------------------------------------
// Write failures

class FullDeviceTest : public RecordWriterTest {
protected:
  void SetUp() override {
    // A skip in SetUp keeps the test body from running, so the tests of this fixture can rely on
    // the device and on the link to it.
    if (access("/dev/full", W_OK) != 0)
      GTEST_SKIP() << "no /dev/full";
    // The device accepts an open but fails writes with "no space left". Reaching it through a link
    // gives it an ordinary file name in the test's folder, which the reports then carry.
    ASSERT_EQ(symlink("/dev/full", full_.c_str()), 0);
  }
  std::string full_ = dir_ / "START.OUT";
};

TEST_F(FullDeviceTest, FullBlockFailsWhileWritingAndIsNotWrittenAgain) {
  RecordWriter writer(run_end_, stdout_fd_);
  writer.OpenFile(full_);
  // 60 records are 1260 bytes, enough to fill one block. The write fails at the 49th record, where
  // the total passes 1024, and so during a write rather than a close.
  EXPECT_EQ(Reported(run_end_, [&] { WriteSteps(writer, 60); }), "6422 WRITE(" + full_ + ")\n");
  // The failed block and the rest of the record must be given up by now. Trying them again here
  // would fail again and add a second report.
  writer.CloseOutputs();
  EXPECT_EQ(run_end_.reports.size(), 1u);
}

TEST_F(FullDeviceTest, FullBlockOfLayoutRecordsFailsOnce) {
  RecordWriter writer(run_end_, stdout_fd_);
  writer.OpenFile(full_);
  EXPECT_EQ(Reported(run_end_,
                     [&] {
                       for (int i = 0; i < 60; ++i)
                         WriteFromLayout(writer, {T("dE="), S(-0.001234567f)});
                     }),
            "6422 WRITE(" + full_ + ")\n");
  writer.CloseOutputs();
  EXPECT_EQ(run_end_.reports.size(), 1u);
}

TEST_F(FullDeviceTest, RestOfTheBlockFailsWhileClosing) {
  const struct {
    const char *what;
    std::function<void(RecordWriter &)> end;
  } cases[] = {
      {"CloseFile", [](RecordWriter &w) { w.CloseFile(); }},
      {"OpenFile of the next file", [this](RecordWriter &w) { w.OpenFile(dir_ / "next"); }},
      {"end of the run", [](RecordWriter &w) { w.CloseOutputs(); }},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    RecordingRunEnd run_end;
    RecordWriter writer(run_end, stdout_fd_);
    writer.OpenFile(full_);
    WriteRecord(writer, Channel::StandardOutput, {T("V="), I(7)});
    // 63 bytes stay in the block, so the first write to the device happens in the closing step.
    // That is why the context is CLOSE here and WRITE in the tests above.
    WriteSteps(writer, 3);
    EXPECT_EQ(Reported(run_end, [&] { c.end(writer); }), "6422 CLOSE(" + full_ + ")\n");
    // The file is released; a line left pending is not ended by a failed end of the run.
    writer.CloseFile();
    EXPECT_EQ(run_end.reports.size(), 1u);
  }
  // The three texts stand side by side without line ends. The first two cases do not end the run,
  // and in the third the failed close comes before the pending line would have been ended.
  EXPECT_EQ(StandardOutput(), "V=          7V=          7V=          7");
  // The old file is closed before the next one is opened, so the failure stops OpenFile before it
  // creates anything.
  EXPECT_FALSE(testing::Exists(dir_ / "next"));
}

TEST_F(FullDeviceTest, StandardOutputFailuresNameCon) {
  const struct {
    const char *what;
    std::function<void(RecordWriter &)> steps;
  } cases[] = {
      {"record", [](RecordWriter &w) { WriteRecord(w, Channel::StandardOutput, {T("V=")}); }},
      {"raw bytes", [](RecordWriter &w) { w.WriteStandardOutput("Stop - Program terminated."); }},
  };
  const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0);
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    RecordingRunEnd run_end;
    RecordWriter writer(run_end, full);
    EXPECT_EQ(Reported(run_end, [&] { c.steps(writer); }), "6422 WRITE(CON)\n");
    // A record that failed leaves no line to end. Otherwise CloseOutputs would write to the full
    // device once more and report a second time.
    EXPECT_FALSE(writer.LinePending());
    writer.CloseOutputs();
    EXPECT_EQ(run_end.reports.size(), 1u);
  }
  close(full);
}

TEST_F(RecordWriterTest, StandardOutputThatCannotBeWritten) {
  // The descriptor is valid but open for reading, so the write is refused for a different cause
  // than a full device and gets a different number.
  const int read_only = open((dir_ / "stdout").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(read_only, 0);
  RecordWriter writer(run_end_, read_only);
  EXPECT_EQ(Reported(run_end_, [&] { WriteRecord(writer, Channel::StandardOutput, {T("V=")}); }),
            "6421 WRITE(CON)\n");
  close(read_only);
}

// A record larger than what standard output takes at once: the write comes back short, then
// the descriptor (non-blocking) refuses for a while; every byte still arrives, in order.
TEST_F(RecordWriterTest, StandardOutputTakingPartOfAWrite) {
  int pipe_ends[2];
  ASSERT_EQ(pipe(pipe_ends), 0);
  // Asks for a pipe of one 4096-byte page, far less than the 20508 bytes this record makes: 20000
  // letters and 254 line ends of two bytes.
  fcntl(pipe_ends[1], F_SETPIPE_SZ, 4096);
  // Set on the writing end alone. The reading end still blocks, so the reader thread waits for
  // data instead of stopping when the pipe is empty for a moment.
  ASSERT_EQ(fcntl(pipe_ends[1], F_SETFL, O_NONBLOCK), 0);
  std::string received;
  std::thread reader([&] {
    char buffer[1000];
    for (ssize_t n; (n = read(pipe_ends[0], buffer, sizeof buffer)) > 0;) {
      received.append(buffer, static_cast<std::size_t>(n));
      // Slows the reader so that the pipe fills up and the writer meets both short writes and
      // refusals.
      usleep(200);
    }
  });
  const std::string text = Letters(20000);
  RecordWriter writer(run_end_, pipe_ends[1]);
  const std::string reports = Reported(run_end_, [&] {
    WriteRecord(writer, Channel::StandardOutput, {T(text)});
    writer.CloseOutputs();
  });
  // Must come before the join: the reader's loop ends when read returns 0, which happens once the
  // writing end is closed.
  close(pipe_ends[1]);
  reader.join();
  close(pipe_ends[0]);
  std::string expected;
  // Standard output drops the leading blank, so its lines are plain pieces of 79 letters. The last
  // one holds the 13 left over from 253 full lines, and its line end comes from CloseOutputs.
  for (std::size_t at = 0; at < text.size(); at += 79)
    expected += text.substr(at, 79) + "\r\n";
  EXPECT_EQ(testing::FirstDifference(expected, received), "");
  EXPECT_EQ(reports, "no end: ");
}

// Past a file-size limit (with SIGXFSZ ignored, as the program runs) the second block is written
// in part, and writing the rest of it fails with EFBIG. That happens in the record that fills the
// second block: the 98th of 21 bytes each.
TEST_F(RecordWriterTest, FileSizeLimit) {
  const std::string path = dir_ / "POTENTIAL.OUT";
  const std::string report = InChild(false, [&] {
    // By default this signal would end the child at the first write past the limit, before the
    // writer could see the error and report it.
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{1500, 1500};
    setrlimit(RLIMIT_FSIZE, &limit);
    RecordingRunEnd run_end;
    RecordWriter writer(run_end, 1);
    writer.OpenFile(path);
    int records = 0;
    const std::string reports = Reported(run_end, [&] {
      // The count goes up after a record is finished, so the one that fails is not counted. 97
      // records are 2037 bytes and still fit in two blocks of 1024, the 98th brings 2058 and sends
      // the second block out.
      for (; records < 1000; ++records)
        WriteSteps(writer, 1);
    });
    writer.CloseOutputs();
    return reports + "records written: " + std::to_string(records) +
           ", reports in all: " + std::to_string(run_end.reports.size());
  });
  EXPECT_EQ(report, "6423 WRITE(" + path + ")\nrecords written: 97, reports in all: 1");
  // The file holds the first block of 1024 bytes and the 476 bytes of the second that the limit
  // allowed. Closing the outputs after the failure added nothing to them.
  EXPECT_EQ(ReadFile(path), Repeat(kStepLine, 200).substr(0, 1500));
}

} // namespace
} // namespace rovib::textio
