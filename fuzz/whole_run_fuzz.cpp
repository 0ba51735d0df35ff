// Fuzz target of whole runs: arbitrary bytes as standard input to one run of the program, in a
// fresh, empty folder each time, with floating-point failures found by the exception flags (the
// route that ends an in-process run by throwing), in both working precisions; the same input then
// runs in a child process with hardware traps, and both routes must leave the same bytes. A run
// must end with
// status 0 and nothing on standard error, or with status 1 and one run-time error report; the files
// it leaves must be a leading part of START.OUT, POTENTIAL.OUT, STEPS.OUT, Wavefunction.OUT, each
// empty or made of whole lines. Anything else aborts.
#include "driver/parameter_input.h"
#include "driver/run_program.h"
#include "fuzz_support.h"
#include "potential/grid.h"
#include "support/test_support.h"
#include "support/working_folder.h"
#include "textio/report_numbers.h"
#include "textio/report_table.h"
#include "textio/value_reader.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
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

bool EndsLine(const std::string &text) {
  return text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0;
}

std::size_t CountLineEnds(const std::string &text) {
  std::size_t count = 0;
  for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2))
    ++count;
  return count;
}

// Reads the parameters as the run will, to see the size of its grid.
bool WorthRunning(const std::uint8_t *data, std::size_t size) {
  rovib::fuzz::MemoryFile input(data, size);
  rovib::testing::RecordingRunEnd run_end;
  rovib::potential::RunParameters params;
  rovib::textio::ValueReader reader(run_end, input.fd());
  try {
    rovib::driver::ReadParameters(reader, params);
  } catch (const rovib::testing::RecordingRunEnd::Ended &) {
    return true; // the run ends as soon, with the same report
  }
  return params.SN <= kLargestFuzzedGrid || params.SN >= rovib::potential::kMaxIntervals + 1.0;
}

// The reports an input alone can cause. The folder is fresh and may be written, so a report
// of the file channel (64xx, 6700) is a fault; so is one of a file grown beyond every size this
// run can write, which the file-size limit below turns into a failed write.
bool InputCanCause(char letter, int number) {
  if (letter == 'M') {
    for (const rovib::textio::ReportEntry &entry : rovib::textio::AllReports())
      if (entry.letter == 'M' && entry.number == number)
        return true;
    return false;
  }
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
std::size_t CheckFiles(const rovib::testing::TempDir &folder) {
  const std::vector<std::string> names = rovib::testing::ListDir(folder.path());
  std::size_t present = 0;
  for (const std::string &file : rovib::testing::kOutputFiles) {
    if (!rovib::testing::Exists(folder / file))
      break;
    const std::string bytes = rovib::testing::ReadFile(folder / file);
    Require(bytes.empty() || EndsLine(bytes), file + " ends inside a line");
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

std::vector<std::string> OutputFileContents(const rovib::testing::TempDir &folder) {
  std::vector<std::string> contents;
  for (const std::string &file : rovib::testing::kOutputFiles)
    contents.push_back(rovib::testing::Exists(folder / file)
                           ? "+" + rovib::testing::ReadFile(folder / file)
                           : "-");
  return contents;
}

Left RunOnFlagCheck(const std::uint8_t *data, std::size_t size,
                    rovib::driver::Precision precision) {
  rovib::fuzz::MemoryFile input(data, size);
  rovib::fuzz::MemoryFile output;
  rovib::fuzz::MemoryFile error;
  const rovib::testing::TempDir folder;
  const rovib::testing::ScopedWorkingFolder in_folder(folder.path());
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
  return {status, out, err, OutputFileContents(folder)};
}

// The same run with hardware traps, in a child process: a trap ends the process it interrupts.
Left RunOnTraps(const std::uint8_t *data, std::size_t size, rovib::driver::Precision precision) {
  rovib::fuzz::MemoryFile input(data, size);
  rovib::fuzz::MemoryFile output;
  rovib::fuzz::MemoryFile error;
  const rovib::testing::TempDir folder;
  const rovib::testing::ScopedWorkingFolder in_folder(folder.path());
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
  return {WEXITSTATUS(wait_status), output.Contents(), error.Contents(),
          OutputFileContents(folder)};
}

void RunBothRoutes(const std::uint8_t *data, std::size_t size, rovib::driver::Precision precision) {
  const Left flagged = RunOnFlagCheck(data, size, precision);
  const Left trapped = RunOnTraps(data, size, precision);
  Require(flagged.status == trapped.status, "the two trap routes end with other statuses");
  Require(flagged.out == trapped.out, "the two trap routes differ on standard output");
  Require(flagged.err == trapped.err, "the two trap routes differ on standard error");
  for (std::size_t i = 0; i < flagged.files.size(); ++i)
    Require(flagged.files[i] == trapped.files[i],
            "the two trap routes differ in " + rovib::testing::kOutputFiles[i]);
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
