// Fuzz target of whole runs: arbitrary bytes as standard input to one run of the program, in a
// fresh, empty folder each time, with floating-point failures found by the exception flags (the
// route that ends an in-process run by throwing), in both working precisions; the same input then
// runs in a child process with hardware traps, and both routes must leave the same bytes. A run
// must end with
// status 0 and nothing on standard error, or with status 1 and one run-time error report; the files
// it leaves must be a leading part of START.OUT, POTENTIAL.OUT, STEPS.OUT, Wavefunction.OUT, each
// empty or made of whole lines. Anything else aborts.
#include "driver/parameters.h"
#include "driver/run_program.h"
#include "fuzz_support.h"
#include "potential/grid.h"
#include "textio/report_numbers.h"
#include "textio/value_reader.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace {

using rovib::fuzz::Require;

// A grid of up to 1,000,000 intervals with up to 1000 energy passes is a legitimate run, but
// one that takes far longer than a fuzz input may (and writes tens of megabytes). Inputs whose SN
// lies between this and the largest grid are skipped; beyond the largest grid the run is refused
// at once, and those inputs are run. 1000 passes over 5000 intervals take about 1 s in the fuzz
// build (20000 intervals took 4.4 s, too close to the 5 s limit of an input).
constexpr double kLargestFuzzedGrid = 5000;

const char *const kOutputFiles[] = {"START.OUT", "POTENTIAL.OUT", "STEPS.OUT", "Wavefunction.OUT"};

bool EndsLine(const std::string &text) {
  return text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0;
}

std::size_t CountLineEnds(const std::string &text) {
  std::size_t count = 0;
  for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2))
    ++count;
  return count;
}

std::string ReadWholeFile(const char *name) {
  const int fd = open(name, O_RDONLY | O_CLOEXEC);
  Require(fd >= 0, std::string("cannot read ") + name);
  std::string bytes;
  char buffer[65536];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;)
    bytes.append(buffer, static_cast<std::size_t>(n));
  close(fd);
  return bytes;
}

// Reads the parameters as the run will, to see the size of its grid.
bool WorthRunning(const std::uint8_t *data, std::size_t size) {
  rovib::fuzz::MemoryFile input(data, size);
  rovib::fuzz::RecordingRunEnd run_end;
  rovib::driver::RunParameters params;
  rovib::textio::ValueReader reader(run_end, input.fd());
  try {
    rovib::driver::ReadParameters(reader, params);
  } catch (const rovib::fuzz::RecordingRunEnd::Ended &) {
    return true; // the run ends as soon, with the same report
  }
  return params.SN <= kLargestFuzzedGrid || params.SN >= rovib::potential::kMaxIntervals + 1.0;
}

// A fresh temporary folder made the current one; the earlier one is current again, and the
// folder gone, when the object goes.
class ScratchFolder {
public:
  ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "rovib-fuzz-XXXXXX").string();
    Require(mkdtemp(pattern.data()) != nullptr, "mkdtemp failed");
    path_ = pattern;
    previous_ = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    Require(previous_ >= 0 && chdir(path_.c_str()) == 0, "entering the scratch folder failed");
  }
  ~ScratchFolder() {
    Require(fchdir(previous_) == 0, "leaving the scratch folder failed");
    close(previous_);
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder &) = delete;
  ScratchFolder &operator=(const ScratchFolder &) = delete;

  /// The names the run left in the folder.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(path_))
      names.push_back(entry.path().filename().string());
    return names;
  }

private:
  std::string path_;
  int previous_ = -1;
};

// The reports an input alone can cause. The folder is fresh and may be written, so a report
// of the file channel (64xx, 6700) is a fault; so is one of a file grown beyond every size this
// run can write, which the file-size limit below turns into a failed write.
bool InputCanCause(char letter, int number) {
  if (letter == 'M')
    return number == 6101 || number == 6103 || number == 6104 || (number >= 6201 && number <= 6205);
  return rovib::fuzz::IsReaderReport(number) || number == rovib::textio::kGridTooLarge ||
         number == rovib::textio::kGridNoMemory || number == rovib::textio::kGridTooSmall ||
         number == rovib::textio::kEnergyNotConverged;
}

void CheckReport(const std::string &err) {
  const std::string head = "\r\nrun-time error ";
  Require(err.compare(0, head.size(), head) == 0, "standard error does not begin a report");
  Require(err.size() > head.size() + 5, "the report has no number");
  const char letter = err[head.size()];
  Require(letter == 'F' || letter == 'M', "the report's letter is neither F nor M");
  for (std::size_t i = 1; i <= 4; ++i) {
    const char digit = err[head.size() + i];
    Require(digit >= '0' && digit <= '9', "the report's number is not four digits");
  }
  const int number = std::stoi(err.substr(head.size() + 1, 4));
  Require(InputCanCause(letter, number), std::string("report ") + letter + std::to_string(number));
  Require(EndsLine(err) && CountLineEnds(err) == 3 &&
              std::count(err.begin(), err.end(), '\r') == 3 &&
              std::count(err.begin(), err.end(), '\n') == 3,
          "standard error is not one report of three CR LF lines");
}

// The files left must be the first k of the four, in their order, each empty or whole lines.
std::size_t CheckFiles(const ScratchFolder &folder) {
  const std::vector<std::string> names = folder.Names();
  std::size_t present = 0;
  for (const char *file : kOutputFiles) {
    if (!std::filesystem::exists(file))
      break;
    const std::string bytes = ReadWholeFile(file);
    Require(bytes.empty() || EndsLine(bytes), std::string(file) + " ends inside a line");
    ++present;
  }
  Require(names.size() == present, "the run left files out of order or of other names");
  return present;
}

// No run of a grid within kLargestFuzzedGrid writes more than a few megabytes to a file.
constexpr rlim_t kLargestFile = 64 << 20;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  // As the program does: a file-size limit is a failed write to report, not a death by signal.
  std::signal(SIGXFSZ, SIG_IGN);
  const rlimit limit{kLargestFile, kLargestFile};
  Require(setrlimit(RLIMIT_FSIZE, &limit) == 0, "setrlimit failed");
  return 0;
}

namespace {

// Everything a run left: its status, its two streams and each output file ("-" when absent).
struct Left {
  int status = -1;
  std::string out;
  std::string err;
  std::vector<std::string> files;
};

std::vector<std::string> OutputFileContents() {
  std::vector<std::string> contents;
  for (const char *file : kOutputFiles)
    contents.push_back(std::filesystem::exists(file) ? "+" + ReadWholeFile(file) : "-");
  return contents;
}

Left RunOnFlagCheck(const std::uint8_t *data, std::size_t size,
                    rovib::driver::Precision precision) {
  rovib::fuzz::MemoryFile input(data, size);
  rovib::fuzz::MemoryFile output;
  rovib::fuzz::MemoryFile error;
  ScratchFolder folder;
  const int status = rovib::driver::RunProgram({input.fd(), output.fd(), error.fd()},
                                               rovib::driver::TrapRoute::FlagCheck, precision);
  const std::string out = output.Contents();
  const std::string err = error.Contents();
  const std::size_t files = CheckFiles(folder);
  if (status == 0) {
    Require(err.empty(), "a run of status 0 wrote on standard error");
    Require(EndsLine(out), "a run of status 0 left standard output inside a line");
    Require(files >= 3, "a run of status 0 left fewer than three files");
  } else {
    Require(status == 1, "exit status " + std::to_string(status));
    CheckReport(err);
    if (err.find(": READ(CON)") != std::string::npos)
      Require(files == 0 && out.empty(), "a failed read was followed by output");
  }
  return {status, out, err, OutputFileContents()};
}

// The same run with hardware traps, in a child process: a trap ends the process it interrupts.
Left RunOnTraps(const std::uint8_t *data, std::size_t size, rovib::driver::Precision precision) {
  rovib::fuzz::MemoryFile input(data, size);
  rovib::fuzz::MemoryFile output;
  rovib::fuzz::MemoryFile error;
  ScratchFolder folder;
  const pid_t child = fork();
  Require(child >= 0, "fork failed");
  if (child == 0)
    _exit(rovib::driver::RunProgram({input.fd(), output.fd(), error.fd()},
                                    rovib::driver::TrapRoute::HardwareWhereAvailable, precision));
  int wait_status = 0;
  // libFuzzer's timer interrupts the wait every second.
  pid_t waited;
  do
    waited = waitpid(child, &wait_status, 0);
  while (waited < 0 && errno == EINTR);
  Require(waited == child, "waiting for the run with traps failed");
  Require(WIFEXITED(wait_status),
          "the run with hardware traps ended by signal " + std::to_string(WTERMSIG(wait_status)));
  return {WEXITSTATUS(wait_status), output.Contents(), error.Contents(), OutputFileContents()};
}

void RunBothRoutes(const std::uint8_t *data, std::size_t size, rovib::driver::Precision precision) {
  const Left flagged = RunOnFlagCheck(data, size, precision);
  const Left trapped = RunOnTraps(data, size, precision);
  Require(flagged.status == trapped.status, "the two trap routes end with other statuses");
  Require(flagged.out == trapped.out, "the two trap routes differ on standard output");
  Require(flagged.err == trapped.err, "the two trap routes differ on standard error");
  for (std::size_t i = 0; i < flagged.files.size(); ++i)
    Require(flagged.files[i] == trapped.files[i],
            std::string("the two trap routes differ in ") + kOutputFiles[i]);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (!WorthRunning(data, size))
    return 0;
  // Each input runs with single and with double working quantities.
  RunBothRoutes(data, size, rovib::driver::Precision::Single);
  RunBothRoutes(data, size, rovib::driver::Precision::Double);
  return 0;
}
