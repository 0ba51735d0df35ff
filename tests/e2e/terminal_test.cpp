// The program at a terminal: the input typed line by line gives the same run as from a file, and
// the terminal's own ways of ending a line or the input give their reports.
#include "support/test_support.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

namespace rovib::testing {
namespace {

// Runs the program in `dir` with a pseudo-terminal as standard input, typing `keys` into it.
ProcessResult RunAtTerminal(const std::string &dir, const std::string &keys) {
  int master = -1, slave = -1;
  EXPECT_EQ(0, openpty(&master, &slave, nullptr, nullptr, nullptr));
  const std::string out_path = dir + "/.stdout", err_path = dir + "/.stderr";
  const pid_t child = fork();
  if (child == 0) {
    close(master);
    setsid();
    dup2(slave, 0);
    dup2(open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
    dup2(open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
    if (chdir(dir.c_str()) != 0)
      _exit(126);
    execl(RovibBinary().c_str(), RovibBinary().c_str(), static_cast<char *>(nullptr));
    _exit(127);
  }
  close(slave);
  // Typed line by line, as a person would; the echo coming back is read and dropped.
  std::size_t start = 0;
  while (start < keys.size()) {
    std::size_t end = keys.find_first_of("\n\x04", start);
    end = end == std::string::npos ? keys.size() : end + 1;
    EXPECT_EQ(static_cast<ssize_t>(end - start), write(master, keys.data() + start, end - start));
    start = end;
    usleep(2000);
  }
  int status = 0;
  char echo[4096];
  fcntl(master, F_SETFL, O_NONBLOCK);
  while (waitpid(child, &status, WNOHANG) == 0) {
    while (read(master, echo, sizeof echo) > 0) {
    }
    usleep(1000);
  }
  close(master);
  ProcessResult result;
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.out = ReadFile(out_path);
  result.err = ReadFile(err_path);
  unlink(out_path.c_str());
  unlink(err_path.c_str());
  return result;
}

std::string Example() {
  return ReadFile(std::string(ROVIB_SOURCE_DIR) + "/examples/hcl_v0_j0.in");
}

TEST(AtATerminal, TypedInputGivesTheSameRunAsAFile) {
  TempDir typed, filed;
  const ProcessResult at_terminal = RunAtTerminal(typed.path(), Example());
  const ProcessResult from_file = RunBinary(RovibBinary(), filed.path(), Example());
  EXPECT_EQ(0, at_terminal.status) << at_terminal.err;
  EXPECT_EQ("", FirstDifference(from_file.out, at_terminal.out));
  EXPECT_EQ("", at_terminal.err);
  for (const std::string &file : kOutputFiles)
    EXPECT_EQ("", FirstDifference(ReadFile(filed / file), ReadFile(typed / file))) << file;
}

TEST(AtATerminal, LineLimitAndEndsOfInput) {
  const struct {
    const char *what;
    std::string keys;
    const char *report;
  } cases[] = {
      {"a line far over 130 characters", std::string(200, ' ') + "0.62 2.3969 500\n",
       "\r\nrun-time error F6407: READ(CON)\r\n- typed line longer than 130 characters\r\n"},
      {"Ctrl-D at the start of a line", "0.62 2.3969 500\n\x04",
       "\r\nrun-time error F6501: READ(CON)\r\n- end of input before all values were read\r\n"},
      {"Ctrl-Z typed before Enter", "0.62 2.3969 500\n0\x16\x1a\n",
       "\r\nrun-time error F6501: READ(CON)\r\n- end of input before all values were read\r\n"},
  };
  for (const auto &c : cases) {
    TempDir dir;
    const ProcessResult result = RunAtTerminal(dir.path(), c.keys);
    EXPECT_EQ(1, result.status) << c.what;
    EXPECT_EQ(c.report, result.err) << c.what;
    EXPECT_EQ("", result.out) << c.what;
    EXPECT_TRUE(ListDir(dir.path()).empty()) << c.what << ": no file is written";
  }
}

} // namespace
} // namespace rovib::testing
