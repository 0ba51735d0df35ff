// Pieces of standard input: full pieces from files and, once completed, from pipes however
// slowly they are written, and typed lines from a terminal (a pseudo-terminal here) ending in CR
// LF.
#include "support/test_support.h"
#include "textio/input_pieces.h"

#include <chrono>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace rovib::textio {
namespace {

using namespace std::chrono_literals;

// Every piece up to the end of the input, each completed (or a failure, given as the text
// "<failed>"). With `incomplete`, counts the pieces that were first given incomplete.
std::vector<std::string> ReadPieces(InputPieces &pieces, int *incomplete = nullptr) {
  std::vector<std::string> got;
  char piece[kPieceSize];
  for (;;) {
    PieceRead read = pieces.Read(piece);
    if (read.outcome == PieceOutcome::End)
      return got;
    std::size_t filled = read.count;
    if (!read.complete && incomplete != nullptr)
      ++*incomplete;
    while (read.outcome == PieceOutcome::Bytes && !read.complete) {
      read = pieces.Continue(piece, filled);
      filled += read.count;
    }
    if (read.outcome == PieceOutcome::Failed) {
      got.push_back("<failed>");
      return got;
    }
    got.emplace_back(piece, filled);
  }
}

std::string Numbered(std::size_t size) {
  std::string text;
  for (std::size_t i = 0; i < size; ++i)
    text += static_cast<char>('a' + i % 26);
  return text;
}

// 300 bytes in pieces of 132, 132 and 36.
std::vector<std::string> ExpectedPieces(const std::string &text) {
  return {text.substr(0, 132), text.substr(132, 132), text.substr(264)};
}

TEST(InputPieces, FileGivesFullPiecesAndOnlyTheLastShort) {
  testing::TempDir dir;
  const std::string text = Numbered(300);
  testing::WriteFile(dir / "in", text);
  const int fd = open((dir / "in").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  InputPieces pieces(fd);
  EXPECT_FALSE(pieces.IsConsole());
  EXPECT_EQ(ReadPieces(pieces), ExpectedPieces(text));
  char piece[kPieceSize];
  EXPECT_EQ(pieces.Read(piece).outcome, PieceOutcome::End) << "the end stays the end";
  close(fd);
}

TEST(InputPieces, PipeWrittenInDribsGivesTheSamePiecesAsAFile) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  const std::string text = Numbered(300);
  std::thread writer([&] {
    for (std::size_t at = 0; at < text.size(); at += 7) {
      const std::string part = text.substr(at, 7);
      if (write(ends[1], part.data(), part.size()) < 0)
        break;
      std::this_thread::sleep_for(2ms);
    }
    close(ends[1]);
  });
  InputPieces pieces(ends[0]);
  int incomplete = 0;
  const std::vector<std::string> got = ReadPieces(pieces, &incomplete);
  writer.join();
  close(ends[0]);
  EXPECT_FALSE(pieces.IsConsole());
  EXPECT_EQ(got, ExpectedPieces(text));
  EXPECT_GT(incomplete, 0) << "no piece was given before the writer had filled it";
}

TEST(InputPieces, ReadFailureIsReportedAsSuch) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  InputPieces pieces(ends[1]); // the write end cannot be read
  EXPECT_EQ(ReadPieces(pieces), std::vector<std::string>{"<failed>"});
  close(ends[0]);
  close(ends[1]);
}

// What typing `typed` (then the end-of-file key) at a terminal gives, piece by piece.
struct TypedCase {
  const char *about;
  std::string typed;
  std::vector<std::string> pieces;
};

const TypedCase kTypedCases[] = {
    {"a line ends in CR LF", "0.8 3.2\n", {"0.8 3.2\r\n"}},
    {"an empty line", "\n", {"\r\n"}},
    {"one line per piece", "1\n2\n", {"1\r\n", "2\r\n"}},
    {"end of file typed after characters", "abc\x04", {"abc"}},
    {"end of file at the start of a line", "", {}},
    {"130 characters fill a piece exactly",
     std::string(130, 'x') + "\n",
     {std::string(130, 'x') + "\r\n"}},
    {"a longer line is cut to the piece",
     std::string(131, 'x') + "\n",
     {std::string(131, 'x') + "\r"}},
    {"a line far over the limit", std::string(1000, 'y') + "\n", {std::string(132, 'y')}},
    {"Ctrl-Z typed after Ctrl-V reaches the program", "1.5\x16\x1a\n", {"1.5\x1a\r\n"}},
};

TEST(InputPieces, TerminalGivesTypedLinesEndingInCarriageReturnLineFeed) {
  for (const TypedCase &c : kTypedCases) {
    int master = -1;
    int slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    const std::string keys = c.typed + "\x04";
    ASSERT_EQ(write(master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    InputPieces pieces(slave);
    EXPECT_TRUE(pieces.IsConsole());
    EXPECT_EQ(ReadPieces(pieces), c.pieces) << c.about;
    close(slave);
    close(master);
  }
}

} // namespace
} // namespace rovib::textio
