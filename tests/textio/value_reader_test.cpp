// The value reader over real descriptors (a file, a pipe, a pseudo-terminal): whole inputs of
// the program's 20 requests, single requests with their separators, null values and repeat
// counts, and every failure number.
#include "support/test_support.h"
#include "textio/value_reader.h"

#include <chrono>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <numeric>
#include <pty.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace rovib::textio {
namespace {

using namespace std::chrono_literals;

// What an item holds before the reader is asked for it; a null value leaves it so. One letter, so
// that the tables below stay readable.
constexpr double U = -7.25; // NOLINT(readability-identifier-naming)

// The program's requests: R1 R2 SN; SJ1; ENER TRE; RM; Re; EV; C2 to C15 one by one.
const std::vector<int> kProgramRequests = {3, 1, 2, 1, 1, 1, 1, 1, 1, 1,
                                           1, 1, 1, 1, 1, 1, 1, 1, 1, 1};

// Holds one value per requested item, in request order. Items that were not filled hold U, also
// after a report.
struct Outcome {
  std::vector<double> values;
  int error = 0; // the report number, 0 when every request was filled
};

// Runs requests of the given sizes on `fd`; a report ends them and is checked for its form.
Outcome RunRequests(int fd, const std::vector<int> &sizes) {
  // Declared outside the try block, so that the recorded reports can still be examined once the
  // exception has left the reader.
  testing::RecordingRunEnd run_end;
  // One reader serves all the requests of a run, so input it has taken in but not yet used can
  // carry over from one request to the next.
  ValueReader reader(run_end, fd);
  Outcome outcome;
  // The vector gets its full size at once and is never resized, because the reader is handed
  // pointers into it.
  outcome.values.assign(static_cast<std::size_t>(std::accumulate(sizes.begin(), sizes.end(), 0)),
                        U);
  double *next = outcome.values.data();
  try {
    for (const int size : sizes) {
      // The items are passed as a braced list, whose length is fixed where it is written, so each
      // request size needs its own call.
      switch (size) {
      case 1:
        reader.ReadItems({next});
        break;
      case 2:
        reader.ReadItems({next, next + 1});
        break;
      case 3:
        reader.ReadItems({next, next + 1, next + 2});
        break;
      default:
        ADD_FAILURE() << "requests have one to three items";
      }
      // Moves on by the full size even when items were left alone: with sizes 2 and 1, the input
      // "/" and then "7" leaves the first two at U and puts 7 in the third.
      next += size;
    }
  } catch (const testing::RecordingRunEnd::Ended &ended) {
    // A report leaves ReadItems as an exception, so the remaining requests are not made and their
    // items keep U.
    EXPECT_EQ(ended.status, 1);
    EXPECT_EQ(run_end.reports.size(), 1u);
    const Report &report = run_end.reports.back();
    EXPECT_EQ(report.context, ErrorContext::Read);
    EXPECT_EQ(report.name, "CON");
    EXPECT_EQ(report.message, "");
    outcome.error = report.number;
  }
  return outcome;
}

enum class Source { File, Pipe, Console };

// The result becomes part of a generated test name, so it has to be made of letters and digits and
// differ for each source.
std::string SourceName(Source source) {
  switch (source) {
  case Source::File:
    return "File";
  case Source::Pipe:
    return "Pipe";
  case Source::Console:
    return "Console";
  }
  return "?";
}

// `input` given to the requests as a regular file, through a pipe, or typed at a terminal (each
// line typed as it stands, then the end-of-file key).
Outcome ReadFrom(Source source, const std::string &input, const std::vector<int> &sizes) {
  switch (source) {
  case Source::File: {
    testing::TempDir dir;
    testing::WriteFile(dir / "in", input);
    const int fd = open((dir / "in").c_str(), O_RDONLY);
    EXPECT_GE(fd, 0);
    Outcome outcome = RunRequests(fd, sizes);
    // Closed while the temporary folder still exists, as dir is destroyed only when this block is
    // left.
    close(fd);
    return outcome;
  }
  case Source::Pipe: {
    int ends[2];
    EXPECT_EQ(pipe(ends), 0);
    // The writer needs its own thread: a write larger than the pipe's capacity blocks until
    // someone reads, and on a single thread nobody would.
    std::thread writer([&] {
      EXPECT_EQ(write(ends[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
      // Only closing the write end gives the reader an end of file; otherwise a read past the last
      // byte would wait forever.
      close(ends[1]);
    });
    Outcome outcome = RunRequests(ends[0], sizes);
    // The read end stays open until the writer is done, even when a report stops the reader early,
    // because writing to a pipe without a reader raises SIGPIPE.
    writer.join();
    close(ends[0]);
    return outcome;
  }
  case Source::Console: {
    int master = -1;
    int slave = -1;
    // The master side plays the keyboard and the slave side is the terminal being read. With
    // default settings the terminal hands over input line by line and acts on control keys itself.
    EXPECT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    // The end-of-file key ends a partly typed line first, then the input.
    std::string keys = input;
    // At a terminal this key passes on what has been typed so far, and means end of file only when
    // nothing is pending. "2 3" therefore gets two of them and "2 3\n" one. An input that itself
    // ends in the key also gets two more.
    if (!keys.empty() && keys.back() != '\n')
      keys += '\x04';
    keys += '\x04';
    // Everything is typed before the reader starts, on the same thread, so the whole text must fit
    // in the terminal's input queue.
    EXPECT_EQ(write(master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    Outcome outcome = RunRequests(slave, sizes);
    close(slave);
    // The master is closed last, since closing it hangs up the terminal the reader is using.
    close(master);
    return outcome;
  }
  }
  return {};
}

// Puts a CR before each LF, so "1\n" becomes "1\r\n". The input should not contain CR LF already,
// or its CR would be doubled.
std::string WithCarriageReturns(const std::string &lines) {
  std::string text;
  for (const char c : lines) {
    if (c == '\n')
      text += '\r';
    text += c;
  }
  return text;
}

// Whole inputs of the program, each filling all 23 parameters.
struct ProgramInput {
  // Used in the generated test name, so it may hold only letters and digits and must be unique in
  // the table.
  const char *name;
  std::string text;
  std::vector<double> values;
};

// The labels after the numbers are never read as values, because the rest of a line is dropped
// once its request is full. The line with 0.36D0 also covers the exponent letter D, which must
// read as 0.36.
const std::string kExampleInput = "0.8  3.2  1600          R1 R2 SN\n"
                                  "0                       SJ1\n"
                                  "1200.0, 1.0E-4          ENER TRE\n"
                                  "6.85                    REDUCED-MASS\n"
                                  "2.1                     Re\n"
                                  "-1.17                   ENERGY OF VALLEY\n"
                                  "0.36D0                  C2\n"
                                  "-0.42                   C3\n"
                                  "0.29                    C4\n"
                                  "-0.15                   C5\n"
                                  "0.06                    C6\n"
                                  "-0.02                   C7\n"
                                  "0.005                   C8\n"
                                  "0                       C9\n"
                                  "0                       C10\n"
                                  "0                       C11\n"
                                  "0                       C12\n"
                                  "0                       C13\n"
                                  "0                       C14\n"
                                  "0                       C15\n";
const std::vector<double> kExampleValues = {0.8,   3.2,  1600,  0,    1200,  1.0E-4, 6.85,  2.1,
                                            -1.17, 0.36, -0.42, 0.29, -0.15, 0.06,   -0.02, 0.005,
                                            0,     0,    0,     0,    0,     0,      0};

// Shows that an unused repeat count does not reach the next request. "3*0 rest" fills only the
// ninth parameter; if its other two zeros were kept, they would take the tenth and eleventh
// places, and 0.1 would miss the eleventh.
std::string RepeatCountInput() {
  std::string text = "9.34200000000000E-01 3.29920000000000E+00 200\n0\n1950.7 1.0E-2\n0.5\n"
                     "4.0\n3*0 rest\n0\n0.1\n0\n0\n0\n0\n0\n";
  // The 13 lines above serve 13 requests, and these seven lines bring the total to 20. Each gives
  // a single 0, and its second zero and the 5 are dropped.
  for (int i = 0; i < 7; ++i)
    text += "2*0, 5\n";
  return text;
}

const ProgramInput kProgramInputs[] = {
    {"Example", kExampleInput, kExampleValues},
    {"ExampleWithCrLf", WithCarriageReturns(kExampleInput), kExampleValues},
    {"RepeatCountsOnePerLine", RepeatCountInput(), {0.9342, 3.2992, 200, 0, 1950.7, 0.01, 0.5, 4.0,
                                                    0,      0,      0.1, 0, 0,      0,    0,   0,
                                                    0,      0,      0,   0, 0,      0,    0}},
    {"SpreadOverLinesLastWithoutLineFeed",
     "\n  0.8\t3.2\n\n1600\n1\n1200 ,\n1e-4\n6.85 2.1 -1.17\n2.1\n-1.17\n3*\n-0.02\n.5\n9*1\n"
     "-1*2 4\n,\n/\n8\n9\n10 11\n12\n1.5-2\n25-1\n1.5+3",
     {0.8, 3.2, 1600, 1, 1200, 1e-4, 6.85, 2.1, -1.17, U,   -0.02, 0.5,
      1,   2,   U,    U, 8,    9,    10,   12,  0.015, 2.5, 1500}},
};

class WholeInput : public ::testing::TestWithParam<std::tuple<Source, ProgramInput>> {};

TEST_P(WholeInput, FillsAllParameters) {
  const auto &[source, input] = GetParam();
  const Outcome outcome = ReadFrom(source, input.text, kProgramRequests);
  EXPECT_EQ(outcome.error, 0);
  // The comparison is exact, so each number must come out as the same double that the compiler
  // makes of the literal.
  EXPECT_EQ(outcome.values, input.values);
}

// Three sources times four inputs make twelve tests, and every input must give the same values
// from each source.
INSTANTIATE_TEST_SUITE_P(ValueReader, WholeInput,
                         ::testing::Combine(::testing::Values(Source::File, Source::Pipe,
                                                              Source::Console),
                                            ::testing::ValuesIn(kProgramInputs)),
                         [](const auto &test) {
                           return SourceName(std::get<0>(test.param)) +
                                  std::get<1>(test.param).name;
                         });

// Requests given their own input, from a file; `error` 0 means every request was filled.
struct RequestCase {
  const char *about;
  std::string input;
  // Each number is the item count of one request, from one to three, as RunRequests handles no
  // others.
  std::vector<int> sizes;
  // Has as many entries as the sizes add up to, with U for each item that must stay untouched.
  std::vector<double> values;
  int error;
};

const RequestCase kRequestCases[] = {
    // The lines for single requests, as a user writes them.
    {"a request goes on to the next line", "0.8 3.2\n1600\n7\n", {3, 1}, {0.8, 3.2, 1600, 7}, 0},
    {"the rest of the line is discarded", "0.8,3.2,1600,999\n7\n", {3, 1}, {0.8, 3.2, 1600, 7}, 0},
    {"a leading comma is a null value", ", 2.0\n7\n", {1, 1}, {U, 7}, 0},
    {"a count, then the next value from the line", "2*0.5 9\n7\n", {3, 1}, {0.5, 0.5, 9, 7}, 0},
    {"a count, then the next value from the next line",
     "2*0.5\n9\n7\n",
     {3, 1},
     {0.5, 0.5, 9, 7},
     0},
    {"after a count of 1 the blank is skipped", "1* 4.0\n7\n", {1, 1}, {4, 7}, 0},
    {"a slash keeps the items", "/\n7\n", {2, 1}, {U, U, 7}, 0},
    {"a slash after a value", "5/ 6\n7\n", {3, 1}, {5, U, U, 7}, 0},
    {"a comma separates", "1,0\n", {2}, {1, 0}, 0},
    {"a comma joins the blank before it", "1.5 , 2\n", {2}, {1.5, 2}, 0},
    {"a value closed by a comma", "1.5,\n7\n", {1, 1}, {1.5, 7}, 0},
    {"two commas, two null values", ",,\n7\n", {2, 1}, {U, U, 7}, 0},
    {"a null value between commas", "1, ,3\n", {3}, {1, U, 3}, 0},
    {"a count serves the following items", "3*2.5\n", {3}, {2.5, 2.5, 2.5}, 0},
    {"a bare count gives null values", "3* 5\n7\n", {3, 1}, {U, U, U, 7}, 0},
    {"a bare count at the line end leaves the next line", "3*\n7\n", {3, 1}, {U, U, U, 7}, 0},
    {"an unused bare count leaves the next line too", "2*\n7\n", {1, 1}, {U, 7}, 0},
    {"an unused count is dropped", "3*0 rest\n0.5\n", {1, 1}, {0, 0.5}, 0},
    {"an unused count is dropped after a comma", "2*0, 5\n2*0, 5\n", {1, 1}, {0, 0}, 0},
    {"a negative count serves every remaining item", "-1*5 6 7\n8\n", {3, 1}, {5, 5, 5, 8}, 0},
    {"the least count serves every remaining item", "-2147483648*5\n", {3}, {5, 5, 5}, 0},
    {"the greatest count", "2147483647*1\n", {2}, {1, 1}, 0},
    {"a count of 1, then another count", "1*2*4\n", {2}, {4, 4}, 0},
    {"empty quotes are a null value", "''\n7\n", {1, 1}, {U, 7}, 0},
    {"empty parentheses are a null value", "( )\n7\n", {1, 1}, {U, 7}, 0},
    {"a quoted text after the last value is discarded", "1 'x\n7\n", {1, 1}, {1, 7}, 0},
    // Line ends and pieces.
    {"blank lines and tabs are skipped", "\n  \n\t\r\n 1.5\t2\n", {2}, {1.5, 2}, 0},
    {"CR LF ends lines", "1\r\n2\r\n", {1, 1}, {1, 2}, 0},
    {"a CR ends its line, the rest up to the LF goes", "1\rjunk 5\n2\n", {1, 1}, {1, 2}, 0},
    {"a lone CR in the middle of a request", "1\r2\n3\n", {2, 1}, {1, 3, U}, 6501},
    {"a last line without LF", "1\n2 3", {1, 2}, {1, 2, 3}, 0},
    {"a value across the end of a piece", std::string(130, ' ') + "1.25\n", {1}, {1.25}, 0},
    {"a line of any length from a file",
     "0.8" + std::string(300, ' ') + "3.2 1600\n",
     {3},
     {0.8, 3.2, 1600},
     0},
    {"a text of 519 characters", "1." + std::string(517, '0') + "\n", {1}, {1.0}, 0},
    // Failures.
    {"an empty input", "", {1}, {U}, 6501},
    {"too few values", "1 2\n", {3}, {1, 2, U}, 6501},
    {"no line for the next request", "1\n", {1, 1}, {1, U}, 6501},
    {"a bare count and then no line", "3*\n", {3, 1}, {U, U, U, U}, 6501},
    {"a last line filling its piece, without LF", std::string(128, ' ') + "1.25", {1}, {U}, 6501},
    {"the discarded rest fills its piece, without LF",
     "1.25" + std::string(128, ' '),
     {1},
     {1.25},
     6501},
    {"Ctrl-Z third from the end of a piece", "5\n\x1a\r\n", {1}, {U}, 6501},
    {"a quoted value", "'1.0'\n", {1}, {U}, 6504},
    {"a quoted value with a doubled quote", "'it''s'\n", {1}, {U}, 6504},
    {"a quoted value over two lines", "\"a\nb\"\n", {1}, {U}, 6504},
    {"a parenthesised value", "(1.0,2.0)\n", {1}, {U}, 6504},
    {"a count of zero", "0*1.0\n", {1}, {U}, 6502},
    {"a count without digits", "*1.0\n", {1}, {U}, 6502},
    {"a count of a lone sign", "-*1.0\n", {1}, {U}, 6502},
    {"a second count", "2*3*1.0\n", {1}, {U}, 6503},
    {"a count that is not an integer", "x*1.0\n", {1}, {U}, 6101},
    {"a count with a point", "1.5*2\n", {1}, {U}, 6101},
    {"a count beyond the 32-bit range", "2147483648*1\n", {1}, {U}, 6100},
    {"a negative count beyond the 32-bit range", "-2147483649*1\n", {1}, {U}, 6100},
    {"a count of many digits", "99999999999999999999999*1\n", {1}, {U}, 6100},
    {"not a number", "abc\n", {1}, {U}, 6103},
    {"two points", "1.2.3\n", {1}, {U}, 6103},
    {"a form feed belongs to the value", "1.5\f\n", {1}, {U}, 6103},
    {"beyond the double range", "1 1e400\n", {2}, {1, U}, 6102},
    {"a text of 520 characters", "1." + std::string(518, '0') + "\n", {1}, {U}, 6505},
    {"a quoted text of 520 characters", "'" + std::string(520, 'q') + "'\n", {1}, {U}, 6505},
};

TEST(ValueReader, RequestsTakeTheirValuesAsWritten) {
  for (const RequestCase &c : kRequestCases) {
    // Every case gets a new file and a new reader, so nothing is left over from the case before.
    const Outcome outcome = ReadFrom(Source::File, c.input, c.sizes);
    EXPECT_EQ(outcome.error, c.error) << c.about;
    // Values are checked after a failure too: "1 1e400" must deliver the 1 before it ends in 6102.
    // The text in `about` is what identifies the failing row.
    EXPECT_EQ(outcome.values, c.values) << c.about;
  }
}

// The program's whole example input, cut wherever the writer pauses, reads as from a file.
TEST(ValueReader, PipeWriterPausingInsideAValue) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  const std::string text = kExampleInput;
  std::thread writer([&] {
    // "3.2" starts at offset 5, so the cut is at 7 and the first write ends just after the decimal
    // point.
    const std::size_t cut = text.find("3.2") + 2; // "0.8  3." | "2  1600 ..."
    EXPECT_EQ(write(ends[1], text.data(), cut), static_cast<ssize_t>(cut));
    // Gives the reader time to take the first part by itself, so that it meets a number which
    // looks complete as "3." but is not.
    std::this_thread::sleep_for(200ms);
    const std::size_t rest = text.size() - cut;
    EXPECT_EQ(write(ends[1], text.data() + cut, rest), static_cast<ssize_t>(rest));
    close(ends[1]);
  });
  const Outcome outcome = RunRequests(ends[0], kProgramRequests);
  writer.join();
  close(ends[0]);
  EXPECT_EQ(outcome.error, 0);
  EXPECT_EQ(outcome.values, kExampleValues);
}

TEST(ValueReader, FailedReadIsReported) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  // Reading from this descriptor fails at once with an error, which must give 6500 and not the
  // 6501 of an ordinary end of input. Both ends stay open until the run is over, so the descriptor
  // itself is valid.
  const Outcome outcome = RunRequests(ends[1], {1}); // the write end cannot be read
  close(ends[0]);
  close(ends[1]);
  EXPECT_EQ(outcome.error, 6500);
}

// Lines typed at a terminal (with the end-of-file key after them).
const RequestCase kTypedCases[] = {
    {"the rest of a typed line is dropped", "1 2 3\n4\n", {1, 1}, {1, 4}, 0},
    {"a typed line of 130 characters", "1.5" + std::string(127, ' ') + "\n", {1}, {1.5}, 0},
    {"a typed line of 131 characters", "1.5" + std::string(128, ' ') + "\n", {1}, {U}, 6407},
    {"a typed line far over the limit", std::string(300, ' ') + "1.5\n", {1}, {U}, 6407},
    {"end of file typed after a value", "1.5\x04", {1}, {1.5}, 0},
    {"end of file at the start of a line", "1\n", {1, 1}, {1, U}, 6501},
    {"Ctrl-Z before Enter", "\x16\x1a\n", {1}, {U}, 6501},
    {"Ctrl-Z after values", "0.8 3.2 1600\x16\x1a\n", {3}, {U, U, U}, 6501},
    {"a CR typed inside a line ends it", "1\x16\r5\n2\n", {1, 1}, {1, 2}, 0},
};

TEST(ValueReader, TypedLinesAtATerminal) {
  // In the table, \x16 is Ctrl-V, which makes the terminal pass on the next key as it is. Without
  // it Ctrl-Z would act as the suspend key, and a CR would be turned into a line feed before the
  // reader saw it. The limit counts the characters before Enter: "1.5" with 127 blanks makes 130
  // and is read, with 128 it makes 131 and gives 6407. A line from a file has no such limit.
  for (const RequestCase &c : kTypedCases) {
    // ReadFrom adds the end-of-file keys, so the inputs in the table leave them out unless the key
    // itself is being tested.
    const Outcome outcome = ReadFrom(Source::Console, c.input, c.sizes);
    EXPECT_EQ(outcome.error, c.error) << c.about;
    EXPECT_EQ(outcome.values, c.values) << c.about;
  }
}

// A writer that pauses, or keeps its pipe open after the last value, gives what a file of the
// same bytes gives: the requests go on as soon as the bytes received complete them, and a
// failure met in a piece that may still grow waits for the piece's own checks.
TEST(ValueReaderPipe, PausesAndAPipeHeldOpenGiveTheFilesResults) {
  const struct {
    const char *what;
    // The boundaries between parts are where the reader may see the input stop for a while, so
    // they are placed inside a number or before a mark.
    std::vector<std::string> parts; // written one after another, 50 ms apart
    bool held_open;                 // the pipe stays open 2 s after the last part
  } cases[] = {
      {"the last request complete, the pipe held open", {"1 2\n", "3 remark\r\n"}, true},
      {"a value split by a pause", {"1 2\n3", ".5e1\n"}, false},
      {"a last line without a line feed, then the end", {"1 2\n", "3"}, false},
      {"a failure waits for the end-of-file mark after it", {"1 x\n", "\x1a\r\n"}, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    std::string whole;
    for (const std::string &part : c.parts)
      whole += part;
    // The file run supplies the expected result, so the cases state no values of their own. The
    // sizes 2 and 1 suit inputs of three numbers.
    const Outcome from_file = ReadFrom(Source::File, whole, {2, 1});
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    // The thread refers to the loop's own variables, so it has to be joined before this round
    // ends.
    std::thread writer([&] {
      for (const std::string &part : c.parts) {
        EXPECT_EQ(write(ends[1], part.data(), part.size()), static_cast<ssize_t>(part.size()));
        // The pause also follows the last part, so even a pipe that is not held open closes about
        // 50 ms after its last byte.
        std::this_thread::sleep_for(50ms);
      }
      if (c.held_open)
        std::this_thread::sleep_for(2s);
      close(ends[1]);
    });
    const auto start = std::chrono::steady_clock::now();
    const Outcome from_pipe = RunRequests(ends[0], {2, 1});
    // Taken before the join, which would otherwise add the writer's two seconds of sleep to the
    // measured time.
    const auto took = std::chrono::steady_clock::now() - start;
    writer.join();
    close(ends[0]);
    // After a report the run ends: the items it filled before do not matter.
    EXPECT_EQ(from_pipe.error, from_file.error);
    if (from_file.error == 0) {
      EXPECT_EQ(from_pipe.values, from_file.values);
    }
    if (c.held_open) {
      // In the held-open case the last bytes arrive after about 50 ms and the pipe closes after
      // about 2.1 s. One second lies well between, so a reader that waits for the end of file
      // fails while ordinary delays pass.
      EXPECT_LT(took, 1s) << "the reader waited for the pipe to close";
    }
  }
}

} // namespace
} // namespace rovib::textio
