// End-to-end runs of the built program in surroundings that a careful user or an attacker can
// make: standard streams that are full non-blocking pipes or stay open, output names that lead
// elsewhere, two runs in one folder, and signals in the middle of a run.
#include "support/test_support.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace rovib::testing {
namespace {

using namespace std::chrono_literals;

// The program started in `dir` on the three given descriptors, which the caller keeps.
class Started {
public:
  Started(const std::string &binary, const std::string &dir, int in, int out, int err,
          const std::vector<std::string> &arguments = {}) {
    pid_ = fork();
    if (pid_ != 0)
      return;
    const int fds[] = {in, out, err};
    for (int target = 0; target < 3; ++target)
      dup2(fds[target] >= 0 ? fds[target] : open("/dev/null", O_RDWR), target);
    for (int fd = 3; fd < 64; ++fd)
      close(fd);
    signal(SIGPIPE, SIG_DFL);
    if (chdir(dir.c_str()) != 0)
      _exit(126);
    std::vector<char *> argv{const_cast<char *>(binary.c_str())};
    for (const std::string &argument : arguments)
      argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);
    execv(binary.c_str(), argv.data());
    _exit(127);
  }
  Started(const Started &) = delete;
  Started &operator=(const Started &) = delete;
  // A child still running when the test leaves is killed, so that no test can hang.
  ~Started() {
    if (pid_ > 0 && Wait(0ms) == -1) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  pid_t pid() const { return pid_; }

  /// The exit status (or 128 + signal) once the child has ended within `limit`, else -1.
  int Wait(std::chrono::milliseconds limit) {
    if (status_ >= 0)
      return status_;
    const auto until = std::chrono::steady_clock::now() + limit;
    for (;;) {
      int wait_status = 0;
      if (waitpid(pid_, &wait_status, WNOHANG) == pid_) {
        status_ = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
        return status_;
      }
      if (std::chrono::steady_clock::now() >= until)
        return -1;
      std::this_thread::sleep_for(2ms);
    }
  }

private:
  pid_t pid_ = -1;
  int status_ = -1;
};

// Both ends of a pipe, closed when the object goes.
struct Pipe {
  int read = -1;
  int write = -1;
  Pipe() {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) == 0) {
      read = ends[0];
      write = ends[1];
    }
  }
  ~Pipe() {
    CloseRead();
    CloseWrite();
  }
  void CloseRead() {
    if (read >= 0)
      close(read);
    read = -1;
  }
  void CloseWrite() {
    if (write >= 0)
      close(write);
    write = -1;
  }
};

std::string ReadToEnd(int fd) {
  std::string bytes;
  char buffer[4096];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) != 0;) {
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0)
      break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  return bytes;
}

// ---------------------------------------------------------------------------------------------
// A standard stream that is a full non-blocking pipe still gets every byte: the report of an
// empty input on standard error, the usage text on standard output.

TEST(FullNonBlockingPipe, EveryByteArrivesOnceItIsDrained) {
  const std::string report =
      "\r\nrun-time error F6501: READ(CON)\r\n- end of input before all values were read\r\n";
  const struct {
    const char *what;
    int stream; // 1 or 2
    std::vector<std::string> arguments;
    int status;
    std::string bytes;
  } cases[] = {
      {"report on standard error", 2, {}, 1, report},
      {"usage on standard output", 1, {"--help"}, 0, ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    Pipe stream;
    ASSERT_EQ(0, fcntl(stream.write, F_SETFL, O_NONBLOCK));
    std::string filler(4096, 'x');
    std::size_t filled = 0;
    for (ssize_t n; (n = write(stream.write, filler.data(), filler.size())) > 0;)
      filled += static_cast<std::size_t>(n);
    ASSERT_EQ(EAGAIN, errno);
    const int empty_input = open("/dev/null", O_RDONLY | O_CLOEXEC);
    Started run(RovibBinary(), dir.path(), empty_input, c.stream == 1 ? stream.write : -1,
                c.stream == 2 ? stream.write : -1, c.arguments);
    close(empty_input);
    stream.CloseWrite();
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(-1, run.Wait(0ms)) << "the program did not wait for the pipe";
    const std::string drained = ReadToEnd(stream.read);
    EXPECT_EQ(c.status, run.Wait(5s));
    ASSERT_GT(drained.size(), filled);
    EXPECT_EQ(std::string(filled, 'x'), drained.substr(0, filled));
    if (!c.bytes.empty())
      EXPECT_EQ("", FirstDifference(c.bytes, drained.substr(filled)));
    else
      EXPECT_EQ(0u, drained.substr(filled).find("Usage"));
  }
}

} // namespace
} // namespace rovib::testing
