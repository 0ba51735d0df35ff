/*
 * Runs programs and forked code for the tests and turns what they leave into values that can be
 * compared. A run gets its own scratch folder for the standard streams, a forked child is wired to
 * them and replaced by the binary, and the parent feeds the input, waits, and reads the files
 * back. The text helpers sit on either side of that: some build or edit an input, others pick
 * numbers out of the output or describe a mismatch. Failures to set up a run in the parent are
 * thrown as std::runtime_error, while failures in the child show only as its exit status.
 */
#include "support/test_support.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <iterator>
#include <signal.h>
#include <sstream>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace rovib::testing {

TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "rovib-test-XXXXXX").string();
  // mkdtemp replaces the six X in place, so it needs a writable, null-terminated copy of the
  // template.
  std::vector<char> buffer(tmpl.begin(), tmpl.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) == nullptr)
    throw std::runtime_error("mkdtemp failed");
  path_ = buffer.data();
  chmod(path_.c_str(), 0777); // so that a test may run the program as another user here
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Give back write access that a test may have taken, so that everything can be removed.
  chmod(path_.c_str(), 0777);
  // The error_code overload reports failure without throwing a filesystem error, which would end
  // the whole test process if it left a destructor.
  std::filesystem::remove_all(path_, ignored);
}

std::string ReadToEnd(int fd) {
  std::string bytes;
  char buffer[4096];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) != 0;) {
    if (n < 0 && errno == EINTR)
      continue;
    // Any other read error ends the loop like end of file, and the bytes gathered so far are
    // returned.
    if (n < 0)
      break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  return bytes;
}

ProcessResult RunBinary(const std::string &binary, const std::string &dir, const std::string &input,
                        const RunOptions &options) {
  // The stream files live outside `dir`, so a test that lists the program's folder does not find
  // them there.
  TempDir scratch;
  const std::string in_path = scratch / "stdin";
  const std::string out_path = scratch / "stdout";
  const std::string err_path = scratch / "stderr";
  WriteFile(in_path, input);
  WriteFile(out_path, options.output_before);

  int input_pipe[2] = {-1, -1};
  if (options.input == RunOptions::Input::Pipe && pipe(input_pipe) != 0)
    throw std::runtime_error("pipe failed");
  // The reading end goes before the child starts: every write to the pipe then fails.
  int output_pipe[2] = {-1, -1};
  if (options.output == RunOptions::Output::BrokenPipe) {
    if (pipe(output_pipe) != 0)
      throw std::runtime_error("pipe failed");
    close(output_pipe[0]);
  }

  pid_t child = fork();
  if (child < 0)
    throw std::runtime_error("fork failed");
  if (child == 0) {
    int in_fd = -1;
    if (options.input == RunOptions::Input::File)
      in_fd = open(in_path.c_str(), O_RDONLY);
    else if (options.input == RunOptions::Input::Pipe)
      in_fd = input_pipe[0];
    // Append mode keeps the bytes of `output_before` and puts the program's output after them. The
    // file already exists because the parent wrote it before the fork.
    int out_fd = open(out_path.c_str(), O_WRONLY | O_APPEND);
    int err_fd = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (in_fd >= 0)
      dup2(in_fd, 0);
    else
      close(0);
    dup2(output_pipe[1] >= 0 ? output_pipe[1] : out_fd, 1);
    dup2(err_fd, 2);
    // If the child kept this writing end, its own standard input would never reach end of file.
    if (input_pipe[1] >= 0)
      close(input_pipe[1]);
    if (output_pipe[1] >= 0)
      close(output_pipe[1]);
    if (options.output == RunOptions::Output::Closed)
      close(1);
    if (options.error == RunOptions::Error::Closed)
      close(2);
    // The program under test meets a broken pipe or a size limit with the signals' defaults,
    // whatever this process has done with them.
    signal(SIGPIPE, SIG_DFL);
    signal(SIGXFSZ, SIG_DFL);
    if (chdir(dir.c_str()) != 0)
      _exit(126);
    if (options.file_size_limit >= 0) {
      rlimit limit{static_cast<rlim_t>(options.file_size_limit),
                   static_cast<rlim_t>(options.file_size_limit)};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Only root can become another user; any other user is unprivileged already, and
    // permissions hold for it as they are.
    if (options.run_as_uid >= 0 && geteuid() == 0) {
      // The order matters: once setuid has given up root, the groups could no longer be changed.
      // Status 125 marks a failure here, 126 a failed chdir and 127 a failed exec.
      if (setgroups(0, nullptr) != 0 || setgid(static_cast<gid_t>(options.run_as_uid)) != 0 ||
          setuid(static_cast<uid_t>(options.run_as_uid)) != 0)
        _exit(125);
    }
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(binary.c_str()));
    for (const std::string &argument : options.arguments)
      argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);
    execv(binary.c_str(), argv.data());
    // _exit skips the destructors and stdio flushing of the copied parent, so the child neither
    // removes the scratch folder nor writes buffered test output twice.
    _exit(127);
  }
  if (output_pipe[1] >= 0)
    close(output_pipe[1]);
  if (options.input == RunOptions::Input::Pipe) {
    // With the parent's copy gone, the child holds the only reading end, so writing fails once the
    // child has closed it instead of blocking on a full pipe.
    close(input_pipe[0]);
    // A reader that stops early closes its end: ignore the broken pipe here.
    signal(SIGPIPE, SIG_IGN);
    std::size_t done = 0;
    // The pipe is filled only after the fork because it holds a limited amount; a larger input
    // needs the child reading at the same time. write may take only part, so `done` tracks the
    // rest.
    while (done < input.size()) {
      ssize_t n = write(input_pipe[1], input.data() + done, input.size() - done);
      if (n <= 0)
        break;
      done += static_cast<std::size_t>(n);
    }
    // Closing the last writing end is what gives the child its end of input, so it must come
    // before waitpid.
    close(input_pipe[1]);
  }
  int wait_status = 0;
  waitpid(child, &wait_status, 0);
  ProcessResult result;
  // A child killed by signal 9, for instance, gives 128 + 9 = 137, as a shell would report it.
  result.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
  result.out = ReadFile(out_path);
  result.err = ReadFile(err_path);
  return result;
}

ProcessResult RunInChild(const std::function<void(int out_fd)> &body) {
  int channel[2];
  if (pipe(channel) != 0)
    throw std::runtime_error("pipe failed");
  const pid_t child = fork();
  if (child < 0)
    throw std::runtime_error("fork failed");
  if (child == 0) {
    close(channel[0]);
    body(channel[1]);
    _exit(0);
  }
  // The parent must drop its writing end, or ReadToEnd would wait forever for the end of the pipe.
  // Reading comes before waitpid so that a child writing more than the pipe holds can finish.
  close(channel[1]);
  ProcessResult result;
  result.out = ReadToEnd(channel[0]);
  close(channel[0]);
  int wait_status = 0;
  waitpid(child, &wait_status, 0);
  result.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
  return result;
}

std::string ReadFile(const std::string &path) {
  int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0)
    throw std::runtime_error("cannot read " + path);
  std::string text = ReadToEnd(fd);
  close(fd);
  return text;
}

void WriteFile(const std::string &path, const std::string &bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out)
    throw std::runtime_error("cannot write " + path);
}

bool Exists(const std::string &path) {
  struct stat info;
  // lstat does not follow links, so a dangling symbolic link counts as existing.
  return lstat(path.c_str(), &info) == 0;
}

// When one text is a prefix of the other, the offset is the shorter length and that side shows as
// <end>. Otherwise up to 24 bytes from the offset are shown, with line ends made visible.
std::string FirstDifference(const std::string &expected, const std::string &actual) {
  if (expected == actual)
    return "";
  std::size_t at = 0;
  while (at < expected.size() && at < actual.size() && expected[at] == actual[at])
    ++at;
  auto show = [at](const std::string &text) {
    if (at >= text.size())
      return std::string("<end>");
    std::string piece = text.substr(at, 24);
    std::ostringstream shown;
    for (char c : piece) {
      if (c == '\r')
        shown << "\\r";
      else if (c == '\n')
        shown << "\\n";
      else
        shown << c;
    }
    return shown.str();
  };
  std::ostringstream message;
  message << "first difference at byte " << at << " (expected " << expected.size() << " bytes, got "
          << actual.size() << "): expected \"" << show(expected) << "\", got \"" << show(actual)
          << "\"";
  return message.str();
}

std::string WithLine(const std::string &input, int line, const std::string &text) {
  std::size_t start = 0;
  for (int i = 1; i < line; ++i)
    start = input.find('\n', start) + 1;
  return input.substr(0, start) + text + input.substr(input.find('\n', start));
}

std::vector<std::string> ListDir(const std::string &dir) {
  std::vector<std::string> names;
  for (const auto &entry : std::filesystem::directory_iterator(dir))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

namespace {

std::string Number(double value) {
  char text[40];
  // 17 significant digits bring a finite double back unchanged when it is read again.
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

} // namespace

std::string LevelInput(double r1, double r2, int sn, double guess, double tre, double mass,
                       double re_bohr, const std::array<double, 16> &C) {
  std::string in = Number(r1) + " " + Number(r2) + " " + std::to_string(sn) + "\n0\n" +
                   Number(guess) + " " + Number(tre) + "\n" + Number(mass) + "\n" +
                   Number(re_bohr) + "\n0\n";
  for (std::size_t k = 2; k <= 15; ++k)
    in += Number(C[k]) + "\n";
  return in;
}

Summary ReadSummary(const std::string &out) {
  Summary summary;
  // This matches only when the output begins with "V="; otherwise v keeps its -1.
  std::sscanf(out.c_str(), "V= %d", &summary.v);
  const std::size_t e = out.find("E(V,J)-Cm^(-1)");
  const std::size_t b = out.find("Bv=");
  // 14 is the length of the label searched for, as 3 is for "Bv=" below. strtod skips blanks
  // before the number.
  if (e != std::string::npos)
    summary.E = std::strtod(out.c_str() + e + 14, nullptr);
  if (b != std::string::npos)
    summary.Bv = std::strtod(out.c_str() + b + 3, nullptr);
  return summary;
}

std::array<double, 16> MorseSeries(double De, double a) {
  std::array<double, 16> c{};
  double factorial = 1;
  for (int n = 1; n <= 14; ++n) {
    factorial *= n;
    const double sign = n % 2 ? -1.0 : 1.0;
    // Expanding 1 - 2 exp(-x) + exp(-2x) with x = a d gives (-1)^n (2^n - 2) / n! for x^n. So n =
    // 1 gives 0, n = 2 gives De a^2 in c[3], and n = 3 gives -De a^3 in c[4].
    c[static_cast<std::size_t>(n + 1)] =
        De * sign * (std::pow(2.0, n) - 2) / factorial * std::pow(a, n);
  }
  return c;
}

std::string RovibBinary() {
  return ROVIB_BINARY;
}
std::string FlagCheckBinary() {
  return ROVIB_FLAGCHECK_BINARY;
}
std::string CasesDir() {
  return ROVIB_CASES_DIR;
}

// Throwing keeps control from returning to the code that reported the error. `end_status` stays
// empty, which tells this ending from a requested end of run.
void RecordingRunEnd::OnRunTimeError(const textio::Report &report) {
  reports.push_back(report);
  throw Ended{1};
}

void RecordingRunEnd::OnEndRun(int status) {
  end_status = status;
  throw Ended{status};
}

bool OnPath(const std::string &program) {
  const char *path = std::getenv("PATH");
  std::istringstream folders(path ? path : "");
  // Empty PATH entries are skipped, and an unset PATH gives false.
  for (std::string folder; std::getline(folders, folder, ':');)
    if (!folder.empty() && access((folder + "/" + program).c_str(), X_OK) == 0)
      return true;
  return false;
}

std::pair<unsigned, unsigned> PngSize(const std::string &png) {
  const std::string signature = "\x89PNG\r\n\x1a\n";
  // 24 bytes cover the 8-byte signature, the chunk's length and type at 8 and 12, and the width
  // and height at 16 and 20.
  if (png.size() < 24 || png.compare(0, 8, signature) != 0 || png.compare(12, 4, "IHDR") != 0)
    return {0, 0};
  auto big_endian = [&](std::size_t at) {
    unsigned value = 0;
    for (std::size_t i = 0; i < 4; ++i)
      value = value << 8 | static_cast<unsigned char>(png[at + i]);
    return value;
  };
  return {big_endian(16), big_endian(20)};
}

} // namespace rovib::testing
