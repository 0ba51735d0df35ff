// End-to-end runs of the built program in surroundings that a careful user or an attacker can
// make: standard streams that are full non-blocking pipes or stay open, output names that lead
// elsewhere, two runs in one folder, and signals in the middle of a run.
#include "support/test_support.h"
#include "textio/report_table.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace rovib::testing {
namespace {

using namespace std::chrono_literals;

std::string Example() {
  return ReadFile(std::string(ROVIB_SOURCE_DIR) + "/examples/hcl_v0_j0.in");
}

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
    // The program meets the signals with their defaults, whatever this process inherited: a
    // shell starts a background job with SIGINT ignored, and an ignored signal stays ignored.
    for (const int signal_number : {SIGPIPE, SIGINT, SIGTERM, SIGHUP})
      signal(signal_number, SIG_DFL);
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

// ---------------------------------------------------------------------------------------------
// Output names that lead elsewhere are refused before a byte goes to them; the files before
// them are kept. A character device, also through a chain of links, is written as ever.

// Everything a run leaves in its folder, by name.
std::map<std::string, std::string> FilesIn(const std::string &dir) {
  std::map<std::string, std::string> files;
  for (const std::string &file : kOutputFiles) {
    struct stat info {};
    if (lstat((dir + "/" + file).c_str(), &info) == 0 && S_ISREG(info.st_mode))
      files[file] = ReadFile(dir + "/" + file);
  }
  return files;
}

struct Undisturbed {
  ProcessResult result;
  std::map<std::string, std::string> files;
};

Undisturbed RunAlone(const std::string &input) {
  TempDir dir;
  Undisturbed made{RunBinary(RovibBinary(), dir.path(), input), {}};
  made.files = FilesIn(dir.path());
  return made;
}

void MakeSocket(const std::string &path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  path.copy(address.sun_path, sizeof address.sun_path - 1);
  ASSERT_EQ(0, bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address));
  close(fd);
}

struct NameCase {
  const char *name;
  // Puts something under `path` (STEPS.OUT); `elsewhere` is a folder beside the run's own that
  // holds the user's notes.txt.
  std::function<void(const std::string &path, const std::string &elsewhere)> setup;
  int number; // 0: written as ever
  bool needs_root;
};

void PrintTo(const NameCase &c, std::ostream *out) {
  *out << c.name;
}

// A setup that makes `path` a symbolic link (or, with `make` = link, a hard link) to `below` in
// the folder elsewhere ("" for the folder itself).
std::function<void(const std::string &, const std::string &)>
LinkElsewhere(std::string below, int (*make)(const char *, const char *) = symlink) {
  return [below, make](const std::string &p, const std::string &e) {
    ASSERT_EQ(0, make((e + below).c_str(), p.c_str()));
  };
}

std::vector<NameCase> NameCases() {
  return {
      {"LinkToFileElsewhere", LinkElsewhere("/notes.txt"), 6430, false},
      {"LinkToFolder", LinkElsewhere(""), 6430, false},
      {"LinkToNothing", LinkElsewhere("/missing"), 6431, false},
      {"HardLinkToFileElsewhere", LinkElsewhere("/notes.txt", link), 6432, false},
      // A device number that no driver serves: nothing is ever written to a real disk, even
      // should the refusal fail.
      {"BlockDevice",
       [](const std::string &p, const std::string &) {
         ASSERT_EQ(0, mknod(p.c_str(), S_IFBLK | 0666, makedev(4095, 4095)));
       },
       6433, true},
      {"NamedPipe",
       [](const std::string &p, const std::string &) { ASSERT_EQ(0, mkfifo(p.c_str(), 0666)); },
       6434, false},
      {"LinkToNamedPipe",
       [](const std::string &p, const std::string &e) {
         ASSERT_EQ(0, mkfifo((e + "/fifo").c_str(), 0666));
         ASSERT_EQ(0, symlink((e + "/fifo").c_str(), p.c_str()));
       },
       6430, false},
      {"Socket", [](const std::string &p, const std::string &) { MakeSocket(p); }, 6435, false},
      {"ChainOfLinksToNullDevice",
       [](const std::string &p, const std::string &e) {
         ASSERT_EQ(0, symlink("/dev/null", (e + "/null").c_str()));
         ASSERT_EQ(0, symlink((e + "/null").c_str(), p.c_str()));
       },
       0, false},
  };
}

class OutputNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(OutputNameTest, RefusedBeforeAByteIsWritten) {
  const NameCase &c = GetParam();
  if (c.needs_root && geteuid() != 0)
    GTEST_SKIP() << "making a device node needs root";
  static const Undisturbed alone = RunAlone(Example());
  TempDir top;
  const std::string dir = top / "run";
  const std::string elsewhere = top / "elsewhere";
  ASSERT_EQ(0, mkdir(dir.c_str(), 0777));
  ASSERT_EQ(0, mkdir(elsewhere.c_str(), 0777));
  const std::string notes = "the user's own notes\n";
  WriteFile(elsewhere + "/notes.txt", notes);
  c.setup(dir + "/STEPS.OUT", elsewhere);
  if (HasFatalFailure())
    return;

  Pipe out;
  Pipe err;
  const int input = open((top / "input").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  WriteFile(top / "input", Example());
  Started run(RovibBinary(), dir, input, out.write, err.write);
  close(input);
  out.CloseWrite();
  err.CloseWrite();
  const std::string out_bytes = ReadToEnd(out.read);
  const std::string err_bytes = ReadToEnd(err.read);
  const int status = run.Wait(10s);

  EXPECT_EQ(ReadFile(elsewhere + "/notes.txt"), notes) << "the file elsewhere was changed";
  std::map<std::string, std::string> expected = alone.files;
  if (c.number == 0) {
    EXPECT_EQ(0, status);
    EXPECT_EQ("", err_bytes);
    EXPECT_EQ("", FirstDifference(alone.result.out, out_bytes)) << "stdout";
    expected.erase("STEPS.OUT");
  } else {
    EXPECT_EQ(1, status);
    const std::string report = "\r\nrun-time error F" + std::to_string(c.number) +
                               ": OPEN(STEPS.OUT)\r\n- " +
                               std::string(textio::FileReportText(c.number)) + "\r\n";
    EXPECT_EQ("", FirstDifference(report, err_bytes)) << "stderr";
    EXPECT_EQ("", out_bytes);
    expected.erase("STEPS.OUT");
    expected.erase("Wavefunction.OUT");
  }
  const std::map<std::string, std::string> left = FilesIn(dir);
  for (const auto &[file, bytes] : expected)
    EXPECT_EQ("", FirstDifference(bytes, left.count(file) ? left.at(file) : "<absent>")) << file;
  // What stands under STEPS.OUT (a hard link is a file of its own) was checked above.
  for (const auto &[file, bytes] : left)
    EXPECT_TRUE(expected.count(file) != 0 || file == "STEPS.OUT") << file << " was written";
}

std::string NameCaseName(const ::testing::TestParamInfo<NameCase> &info) {
  return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(StepsOut, OutputNameTest, ::testing::ValuesIn(NameCases()), NameCaseName);

// ---------------------------------------------------------------------------------------------
// One run at a time writes in a folder: a run that finds the folder taken reports it once,
// writes nothing and ends with status 1.

TEST(TwoRunsInOneFolder, TheSecondIsRefusedAndWritesNothing) {
  TempDir dir;
  const std::string earlier = " an earlier run's record\r\n";
  for (const std::string &file : kOutputFiles)
    WriteFile(dir / file, earlier);
  const int folder = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_EQ(0, flock(folder, LOCK_EX | LOCK_NB)); // as a run in progress holds it
  const ProcessResult result = RunBinary(RovibBinary(), dir.path(), Example());
  close(folder);
  EXPECT_EQ(1, result.status);
  EXPECT_EQ("\r\nrun-time error F6436: OPEN(START.OUT)\r\n- another run is writing in this "
            "folder\r\n",
            result.err);
  EXPECT_EQ("", result.out);
  for (const std::string &file : kOutputFiles)
    EXPECT_EQ(earlier, ReadFile(dir / file)) << file;
}

// Two runs started together never mix their files: one is refused, or they did not overlap
// and the folder holds the files of one of them.
TEST(TwoRunsInOneFolder, StartedTogetherTheirFilesNeverMix) {
  const std::string first = WithLine(WithLine(Example(), 1, "0.62 2.3969 20000"), 2, "1");
  const std::string second = WithLine(WithLine(Example(), 1, "0.62 2.3969 20001"), 2, "1");
  const Undisturbed references[] = {RunAlone(first), RunAlone(second)};
  for (int attempt = 0; attempt < 3; ++attempt) {
    SCOPED_TRACE("attempt " + std::to_string(attempt));
    TempDir dir;
    for (const std::string &file : kOutputFiles)
      WriteFile(dir / file, "earlier\r\n");
    const int inputs[] = {open((dir / "first.in").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666),
                          open((dir / "second.in").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666)};
    WriteFile(dir / "first.in", first);
    WriteFile(dir / "second.in", second);
    Pipe errs[2];
    Started a(RovibBinary(), dir.path(), inputs[0], -1, errs[0].write);
    Started b(RovibBinary(), dir.path(), inputs[1], -1, errs[1].write);
    std::string err[2];
    int status[2];
    for (int i = 0; i < 2; ++i) {
      close(inputs[i]);
      errs[i].CloseWrite();
      err[i] = ReadToEnd(errs[i].read);
    }
    status[0] = a.Wait(30s);
    status[1] = b.Wait(30s);
    int finished = -1;
    for (int i = 0; i < 2; ++i) {
      if (status[i] == 0)
        finished = i;
      else
        EXPECT_NE(std::string::npos, err[i].find("F6436: OPEN(START.OUT)")) << err[i];
    }
    ASSERT_GE(finished, 0) << "neither run finished";
    const std::map<std::string, std::string> left = FilesIn(dir.path());
    // With both finished, the one whose files stand is the one whose START.OUT is there.
    const int owner = left.at("START.OUT") == references[0].files.at("START.OUT") ? 0 : 1;
    for (const auto &[file, bytes] : references[owner].files)
      EXPECT_EQ("", FirstDifference(bytes, left.at(file))) << file;
  }
}

// ---------------------------------------------------------------------------------------------
// Input through a pipe that stays open after the last value: the run goes on once its input is
// complete, with every byte a file of the same input gives.

TEST(InputPipeHeldOpen, TheRunEndsWithTheFilesResults) {
  const Undisturbed from_file = RunAlone(Example());
  TempDir dir;
  Pipe input;
  Pipe out;
  Started run(RovibBinary(), dir.path(), input.read, out.write, -1);
  input.CloseRead();
  out.CloseWrite();
  const std::string text = Example();
  ASSERT_EQ(static_cast<ssize_t>(text.size()), write(input.write, text.data(), text.size()));
  const std::string out_bytes = ReadToEnd(out.read);
  EXPECT_EQ(0, run.Wait(5s)) << "the run waited for the end of its input";
  EXPECT_EQ("", FirstDifference(from_file.result.out, out_bytes)) << "stdout";
  const std::map<std::string, std::string> left = FilesIn(dir.path());
  EXPECT_EQ(from_file.files.size(), left.size());
  for (const auto &[file, bytes] : from_file.files)
    EXPECT_EQ("", FirstDifference(bytes, left.count(file) ? left.at(file) : "<absent>")) << file;
}

// ---------------------------------------------------------------------------------------------
// A run interrupted by SIGINT, SIGTERM or SIGHUP leaves the file it was writing at its last
// complete record, says so in one line, and ends with status 128 + the signal's number.

TEST(Interrupted, FileCutAtItsLastCompleteRecordAndOneLineSaysSo) {
  // A million intervals: POTENTIAL.OUT grows for a good part of a second.
  const std::string long_run = WithLine(Example(), 1, "0.62 2.3969 1000000");
  const struct {
    int signal;
    const char *name;
    bool while_reading; // the input is not complete yet
  } cases[] = {{SIGINT, "SIGINT", false}, {SIGTERM, "SIGTERM", false}, {SIGHUP, "SIGHUP", true}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    Pipe input;
    Pipe err;
    Started run(RovibBinary(), dir.path(), input.read, -1, err.write);
    input.CloseRead();
    err.CloseWrite();
    const std::string text = c.while_reading ? long_run.substr(0, 40) : long_run;
    ASSERT_EQ(static_cast<ssize_t>(text.size()), write(input.write, text.data(), text.size()));
    // Until POTENTIAL.OUT holds a megabyte, or the run has waited a while for its input.
    const auto start = std::chrono::steady_clock::now();
    auto under_way = [&] {
      if (c.while_reading)
        return std::chrono::steady_clock::now() >= start + 100ms;
      struct stat info {};
      return stat((dir / "POTENTIAL.OUT").c_str(), &info) == 0 && info.st_size >= (1 << 20);
    };
    while (!under_way() && std::chrono::steady_clock::now() < start + 5s)
      std::this_thread::sleep_for(1ms);
    ASSERT_EQ(0, kill(run.pid(), c.signal));
    const std::string said = ReadToEnd(err.read);
    EXPECT_EQ(128 + c.signal, run.Wait(5s));
    if (c.while_reading) {
      EXPECT_EQ(std::string("rovib: interrupted by ") + c.name + "\n", said);
      EXPECT_TRUE(ListDir(dir.path()).empty());
      continue;
    }
    EXPECT_EQ(std::string("rovib: interrupted by ") + c.name +
                  "; POTENTIAL.OUT is incomplete, cut at its last complete record\n",
              said);
    // Whole records only: the file ends in a line end, and its last line is laid out as the
    // first record of the grid is.
    const std::string potential = ReadFile(dir / "POTENTIAL.OUT");
    // Seen at a megabyte at least; the cut takes back at most the block being written out.
    ASSERT_GE(potential.size(), (std::size_t{1} << 20) - 2048);
    const std::size_t first_end = potential.find("\r\n") + 2;
    const std::size_t last_start = potential.rfind("\r\n", potential.size() - 3) + 2;
    EXPECT_EQ("\r\n", potential.substr(potential.size() - 2));
    EXPECT_EQ(potential.substr(0, 4), potential.substr(last_start, 4));
    EXPECT_EQ(first_end, potential.size() - last_start) << "the last record is cut";
  }
}

} // namespace
} // namespace rovib::testing
