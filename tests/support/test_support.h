// The test kit shared by the tests, the fuzz targets and the benchmarks: temporary folders,
// running the built program on given input bytes, reading files back, inputs of closed-form
// levels, and a run end that records reports instead of exiting.
#pragma once

#include "textio/run_end.h"

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace rovib::testing {

/// A fresh temporary folder, removed with everything in it when the object goes.
class TempDir {
public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir &) = delete;
  TempDir &operator=(const TempDir &) = delete;
  const std::string &path() const { return path_; }
  /// The path of `name` inside the folder.
  std::string operator/(const std::string &name) const { return path_ + "/" + name; }

private:
  std::string path_;
};

/// How a child process is given its input and limits.
struct RunOptions {
  enum class Input { File, Pipe, Closed } input = Input::File;
  /// Standard output to a file (returned in `out`), to a pipe whose reading end is closed, or
  /// closed.
  enum class Output { File, BrokenPipe, Closed } output = Output::File;
  /// Standard error to a file (returned in `err`), or closed.
  enum class Error { File, Closed } error = Error::File;
  int run_as_uid = -1;       // as root, drop to this user (and its group) before exec, when >= 0
  long file_size_limit = -1; // RLIMIT_FSIZE in bytes, when >= 0
  std::string output_before; // what standard output's file holds before the run, appended to
  std::vector<std::string> arguments;
};

/// What a finished child process left: exit status (or 128 + signal) and its two streams.
struct ProcessResult {
  int status = -1;
  std::string out;
  std::string err;
};

/// Runs `binary` in folder `dir` with `input` on standard input and returns what it left.
ProcessResult RunBinary(const std::string &binary, const std::string &dir, const std::string &input,
                        const RunOptions &options = {});

/// Runs `body` in a forked child, giving it the write end of a pipe, and returns the child's
/// exit status (or 128 + signal) with everything it wrote there. The child ends with status 0
/// when `body` returns.
ProcessResult RunInChild(const std::function<void(int out_fd)> &body);

/// Every byte that can be read from `fd` until its end (a read interrupted by a signal is
/// retried).
std::string ReadToEnd(int fd);
/// The whole content of a file (throws std::runtime_error when it cannot be read).
std::string ReadFile(const std::string &path);
/// Writes `bytes` to `path`, replacing it.
void WriteFile(const std::string &path, const std::string &bytes);
/// Whether anything exists at `path`.
bool Exists(const std::string &path);
/// Empty when equal; otherwise says at which offset the two first differ and what stands there.
std::string FirstDifference(const std::string &expected, const std::string &actual);
/// `input` with its line `line` (from 1) replaced by `text`.
std::string WithLine(const std::string &input, int line, const std::string &text);
/// Names of the entries of a folder, sorted.
std::vector<std::string> ListDir(const std::string &dir);

/// The input of a level at J = 0 with EV = 0, every number in 17 significant digits: the grid,
/// the estimate and threshold, the reduced mass, Re in bohr and C[2..15] in hartree/bohr^(k-1).
std::string LevelInput(double r1, double r2, int sn, double guess, double tre, double mass,
                       double re_bohr, const std::array<double, 16> &C);

/// The values of a run's summary on standard output; v = -1 and E = Bv = 0 where missing.
struct Summary {
  int v = -1;
  double E = 0;
  double Bv = 0;
};
Summary ReadSummary(const std::string &out);

/// The four files of a run, in the order it writes them.
inline const std::array<std::string, 4> kOutputFiles = {"START.OUT", "POTENTIAL.OUT", "STEPS.OUT",
                                                        "Wavefunction.OUT"};

/// The Morse curve De (1 - exp(-a d))^2 (De in cm-1, a in 1/Angstrom) as its Taylor series to
/// d^14: c[k] is the coefficient of d^(k-1) in cm-1 per Angstrom^(k-1), k = 2..15.
std::array<double, 16> MorseSeries(double De, double a);

/// Path of the built program under test, and of its flag-checking twin.
std::string RovibBinary();
std::string FlagCheckBinary();
/// Folder of the end-to-end cases in the source tree.
std::string CasesDir();

/// Whether `program` is an executable file in a folder of PATH.
bool OnPath(const std::string &program);
/// Width and height from a PNG's IHDR chunk; {0, 0} when the bytes are not a PNG.
std::pair<unsigned, unsigned> PngSize(const std::string &png);

/// A run end for in-process runs: records each report and the status of the end of run, and
/// leaves by throwing `Ended` instead of exiting.
class RecordingRunEnd : public textio::RunEnd {
public:
  struct Ended {
    int status;
  };
  std::vector<textio::Report> reports;
  std::optional<int> end_status; // the status the end of run was asked for

protected:
  void OnRunTimeError(const textio::Report &report) override;
  void OnEndRun(int status) override;
};

} // namespace rovib::testing
