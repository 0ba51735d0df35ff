// End-to-end failures of the files and the standard streams, met from the outside: the built
// program runs on a real molecule (HCl, the shipped example) in a folder prepared to make one
// operation fail. Each case checks the report, the exit status, what became of each of the four
// output files and that nothing else in the folder was touched.
#include "support/test_support.h"
#include "textio/report_table.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <gtest/gtest.h>
#include <limits.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace rovib::testing {
namespace {

// An unprivileged user: permissions hold for it (the tests may run as root, which ignores them).
constexpr int kNobody = 65534;
// A file of the user's in every folder, which no failure may touch.
const char kBystander[] = "notes.txt";

std::string Input() {
  return ReadFile(std::string(ROVIB_SOURCE_DIR) + "/examples/hcl_v0_j0.in");
}

// What a run leaves when nothing disturbs it.
struct Reference {
  int status = -1;
  std::map<std::string, std::string> files;
  std::string out;
  std::string err;
};

Reference UndisturbedRun(const std::string &input) {
  TempDir dir;
  const ProcessResult result = RunBinary(RovibBinary(), dir.path(), input);
  Reference made{result.status, {}, result.out, result.err};
  for (const std::string &file : kOutputFiles)
    if (Exists(dir / file))
      made.files[file] = ReadFile(dir / file);
  return made;
}

const Reference &CompleteRun() {
  static const Reference reference = UndisturbedRun(Input());
  return reference;
}

// One entry of a folder as the tests compare it: its kind, bytes (or link target) and mode.
struct Entry {
  char kind = '?'; // 'f' file, 'd' folder, 'l' symbolic link
  std::string bytes;
  mode_t mode = 0;
  bool operator==(const Entry &other) const {
    return kind == other.kind && bytes == other.bytes && mode == other.mode;
  }
};

// An entry as a failing comparison shows it: kind, mode, size and the bytes' head.
void PrintTo(const Entry &entry, std::ostream *out) {
  *out << entry.kind << " mode " << std::oct << (entry.mode & 07777) << std::dec << ", "
       << entry.bytes.size() << " bytes: \"" << entry.bytes.substr(0, 60) << "\"";
}

std::map<std::string, Entry> Snapshot(const std::string &dir) {
  std::map<std::string, Entry> entries;
  for (const std::string &name : ListDir(dir)) {
    const std::string path = dir + "/" + name;
    struct stat info {};
    lstat(path.c_str(), &info);
    Entry entry;
    entry.mode = info.st_mode;
    if (S_ISLNK(info.st_mode)) {
      char target[PATH_MAX];
      const ssize_t length = readlink(path.c_str(), target, sizeof target);
      entry.kind = 'l';
      entry.bytes.assign(target, length > 0 ? static_cast<std::size_t>(length) : 0);
    } else if (S_ISDIR(info.st_mode)) {
      entry.kind = 'd';
      entry.bytes = ::testing::PrintToString(ListDir(path));
    } else {
      entry.kind = 'f';
      entry.bytes = ReadFile(path);
    }
    entries[name] = entry;
  }
  return entries;
}

// What a failure leaves of an output file.
enum class Left {
  Complete,  // every record, as when nothing fails
  Absent,    // never created
  AsBefore,  // exactly what stood under the name before the run
  FirstBytes // the first `first_bytes` bytes of the complete file, no more
};

// How the folder of a case is prepared before the run.
enum class Setup {
  None,
  FolderReadOnly,   // the folder mode 0555
  FolderAt,         // a folder under the output name `at`
  DevFullAt,        // the output name `at` a symbolic link to /dev/full
  ReadOnlyEarlierAt // an earlier run's file under the name `at`, mode 0444
};

struct FailureCase {
  std::string name;
  Setup setup;
  int at; // the index of the output file the setup concerns
  RunOptions options;
  std::string heading; // the report's heading line
  int number;
  bool summary_written;
  std::array<Left, 4> files;
  long first_bytes;
};

void PrintTo(const FailureCase &failure, std::ostream *out) {
  *out << failure.name;
}

RunOptions AsNobody() {
  RunOptions options;
  options.run_as_uid = kNobody;
  return options;
}
// Whether a user without rights of its own can reach `path`: every folder above it searchable by
// others.
bool OthersReach(const std::filesystem::path &path) {
  for (std::filesystem::path dir = path.parent_path(); !dir.empty(); dir = dir.parent_path()) {
    struct stat info {};
    if (stat(dir.c_str(), &info) != 0 || (info.st_mode & S_IXOTH) == 0)
      return false;
    if (dir == dir.root_path())
      break;
  }
  return true;
}

// The program as the unprivileged user runs it. The build may lie under a folder that others
// cannot enter (a clone in root's home folder, or under mktemp -d): root runs a copy in a
// temporary folder instead, which every user may enter.
const std::string &ProgramForNobody() {
  static const TempDir folder;
  static const std::string copy = [] {
    const std::string path = folder / "rovib";
    std::filesystem::copy_file(RovibBinary(), path);
    chmod(path.c_str(), 0755);
    return path;
  }();
  return copy;
}

RunOptions SizeLimit(long bytes) {
  RunOptions options;
  options.file_size_limit = bytes;
  return options;
}
RunOptions InputClosed() {
  RunOptions options;
  options.input = RunOptions::Input::Closed;
  return options;
}
RunOptions OutputToBrokenPipe() {
  RunOptions options;
  options.output = RunOptions::Output::BrokenPipe;
  return options;
}

void Prepare(const FailureCase &failure, const std::string &dir) {
  WriteFile(dir + "/" + kBystander, "kept by every run\n");
  const std::string path = failure.at >= 0 ? dir + "/" + kOutputFiles[failure.at] : "";
  switch (failure.setup) {
  case Setup::None:
    return;
  case Setup::FolderReadOnly:
    ASSERT_EQ(0, chmod(dir.c_str(), 0555));
    return;
  case Setup::FolderAt:
    ASSERT_EQ(0, mkdir(path.c_str(), 0755));
    return;
  case Setup::DevFullAt:
    ASSERT_EQ(0, symlink("/dev/full", path.c_str()));
    return;
  case Setup::ReadOnlyEarlierAt:
    WriteFile(path, " an earlier run's record\r\n");
    ASSERT_EQ(0, chmod(path.c_str(), 0444));
    return;
  }
}

// Every record of START.OUT, POTENTIAL.OUT and STEPS.OUT, the summary, and then the failure.
std::array<Left, 4> FailsAt(int index, Left failing) {
  std::array<Left, 4> files{};
  for (int i = 0; i < 4; ++i)
    files[static_cast<std::size_t>(i)] = i < index    ? Left::Complete
                                         : i == index ? failing
                                                      : Left::Absent;
  return files;
}

const Left kAbsent = Left::Absent;
const Left kAsBefore = Left::AsBefore;

// Limits for a file's size that fall inside POTENTIAL.OUT and inside Wavefunction.OUT (checked
// against the complete files below), neither at a block's end. The write of the block that
// crosses the limit is cut there by the system, and writing its rest fails: the file holds the
// blocks before it and the head of that block, exactly the limit's first bytes of the complete
// file, the last record cut.
constexpr long kInsidePotential = 10000;
constexpr long kInsideWavefunction = 31000;

std::vector<FailureCase> Cases() {
  std::vector<FailureCase> cases = {
      {"FolderMayNotBeWritten", Setup::FolderReadOnly, -1, AsNobody(),
       "run-time error F6414: OPEN(START.OUT)", 6414, false, FailsAt(0, kAbsent), 0},
      {"InputClosed", Setup::None, -1, InputClosed(), "run-time error F6500: READ(CON)", 6500,
       false, FailsAt(0, kAbsent), 0},
      {"OutputPipeBroken", Setup::None, -1, OutputToBrokenPipe(),
       "run-time error F6423: WRITE(CON)", 6423, false, FailsAt(3, kAbsent), 0},
      {"SizeLimitInsidePotential", Setup::None, -1, SizeLimit(kInsidePotential),
       "run-time error F6423: WRITE(POTENTIAL.OUT)", 6423, false, FailsAt(1, Left::FirstBytes),
       kInsidePotential},
      {"SizeLimitInsideWavefunction", Setup::None, -1, SizeLimit(kInsideWavefunction),
       "run-time error F6423: WRITE(Wavefunction.OUT)", 6423, true, FailsAt(3, Left::FirstBytes),
       kInsideWavefunction},
  };
  // A name taken by a folder, by a full device, or by an earlier run's file that may only be
  // read: for each of the four names in turn. What stands under the name is left as it was.
  const char *const short_names[] = {"Start", "Potential", "Steps", "Wavefunction"};
  // POTENTIAL.OUT and Wavefunction.OUT fill a block of 1024 bytes while they are written, and
  // fail there; START.OUT (708 bytes) and STEPS.OUT are written out only when they are closed.
  const char *const full_device_contexts[] = {"CLOSE", "WRITE", "CLOSE", "WRITE"};
  for (int i = 0; i < 4; ++i) {
    const std::string file = kOutputFiles[static_cast<std::size_t>(i)];
    auto taken = [&](const std::string &how, Setup setup, RunOptions options,
                     const std::string &context, int number) {
      cases.push_back(
          {short_names[i] + how, setup, i, std::move(options),
           "run-time error F" + std::to_string(number) + ": " + context + "(" + file + ")", number,
           i == 3, FailsAt(i, kAsBefore), 0});
    };
    taken("NameIsAFolder", Setup::FolderAt, {}, "OPEN", 6414);
    taken("NameLinksToFullDevice", Setup::DevFullAt, {}, full_device_contexts[i], 6422);
    taken("EarlierFileReadOnly", Setup::ReadOnlyEarlierAt, AsNobody(), "WRITE", 6421);
  }
  return cases;
}

class FailureTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(FailureTest, ReportsOnceAndKeepsEveryOtherFile) {
  const FailureCase &failure = GetParam();
  const Reference &complete = CompleteRun();
  ASSERT_EQ(0, complete.status) << complete.err;
  ASSERT_EQ(kOutputFiles.size(), complete.files.size());
  ASSERT_LT(complete.files.at("START.OUT").size(), kInsidePotential);
  ASSERT_LT(kInsidePotential, complete.files.at("POTENTIAL.OUT").size());
  ASSERT_LT(complete.files.at("POTENTIAL.OUT").size(), kInsideWavefunction);
  ASSERT_LT(kInsideWavefunction, complete.files.at("Wavefunction.OUT").size());

  TempDir dir;
  const bool as_nobody = failure.options.run_as_uid >= 0 && geteuid() == 0;
  if (as_nobody && !OthersReach(dir / "rovib"))
    GTEST_SKIP() << "the unprivileged user cannot enter the temporary folder " << dir.path()
                 << " (set TMPDIR to a folder every user may enter)";
  const std::string program = as_nobody ? ProgramForNobody() : RovibBinary();
  Prepare(failure, dir.path());
  if (::testing::Test::HasFatalFailure())
    return;
  const std::map<std::string, Entry> before = Snapshot(dir.path());
  const ProcessResult result = RunBinary(program, dir.path(), Input(), failure.options);
  chmod(dir.path().c_str(), 0777);
  const std::map<std::string, Entry> after = Snapshot(dir.path());

  EXPECT_EQ(1, result.status) << result.err;
  const std::string report = "\r\n" + failure.heading + "\r\n- " +
                             std::string(textio::FileReportText(failure.number)) + "\r\n";
  EXPECT_EQ("", FirstDifference(report, result.err)) << "stderr";
  EXPECT_EQ(failure.summary_written ? complete.out : "", result.out) << "stdout";

  for (std::size_t i = 0; i < kOutputFiles.size(); ++i) {
    const std::string &file = kOutputFiles[i];
    const bool exists = after.count(file) != 0;
    switch (failure.files[i]) {
    case Left::Complete:
      ASSERT_TRUE(exists) << file << " was not written";
      EXPECT_EQ("", FirstDifference(complete.files.at(file), after.at(file).bytes)) << file;
      break;
    case Left::Absent:
      EXPECT_FALSE(exists) << file << " should not exist";
      break;
    case Left::AsBefore:
      ASSERT_TRUE(exists && before.count(file) != 0) << file << " is gone";
      EXPECT_EQ(before.at(file), after.at(file)) << file << " was changed";
      break;
    case Left::FirstBytes:
      ASSERT_TRUE(exists) << file << " was not written";
      EXPECT_EQ("", FirstDifference(complete.files.at(file).substr(
                                        0, static_cast<std::size_t>(failure.first_bytes)),
                                    after.at(file).bytes))
          << file;
      break;
    }
  }
  // Nothing but the four names may appear, and nothing else may change.
  for (const auto &[name, entry] : after)
    if (std::find(kOutputFiles.begin(), kOutputFiles.end(), name) == kOutputFiles.end()) {
      ASSERT_TRUE(before.count(name) != 0)
          << name << " appeared: " << ::testing::PrintToString(entry);
      EXPECT_EQ(before.at(name), entry) << name << " was changed";
    }
  for (const auto &[name, entry] : before)
    EXPECT_TRUE(after.count(name) != 0) << name << " is gone";
}

std::string CaseName(const ::testing::TestParamInfo<FailureCase> &case_info) {
  return case_info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Failures, FailureTest, ::testing::ValuesIn(Cases()), CaseName);

// A standard stream closed when the program starts: no file may take its descriptor, so that
// nothing meant for the stream goes into a file. A closed standard output fails at its first
// write like a read-only file (F6421); a closed standard error loses the report.
struct ClosedStreamCase {
  std::string name;
  std::string input;
  RunOptions options;
  std::string heading; // the report's heading line, when standard error is open
  int number;
  bool summary_failed; // the run would have gone on to Wavefunction.OUT
};

void PrintTo(const ClosedStreamCase &closed, std::ostream *out) {
  *out << closed.name;
}

RunOptions OutputClosed() {
  RunOptions options;
  options.output = RunOptions::Output::Closed;
  return options;
}
RunOptions ErrorClosed() {
  RunOptions options;
  options.error = RunOptions::Error::Closed;
  return options;
}

std::vector<ClosedStreamCase> ClosedStreamCases() {
  // An energy above the potential at the right end stops the first sweep, with STEPS.OUT open
  // and empty; a radius of zero with J = 1 ends the run inside POTENTIAL.OUT.
  const std::string stop = WithLine(Input(), 3, "90000 0.06");
  const std::string zero_radius = WithLine(WithLine(Input(), 1, "0 2.3969 500"), 2, "1");
  return {
      {"OutputClosedAtSummary", Input(), OutputClosed(), "run-time error F6421: WRITE(CON)", 6421,
       true},
      {"OutputClosedAtStop", stop, OutputClosed(), "run-time error F6421: WRITE(CON)", 6421, false},
      {"ErrorClosedAtFailureInPotential", zero_radius, ErrorClosed(), "", 0, false},
  };
}

class ClosedStreamTest : public ::testing::TestWithParam<ClosedStreamCase> {};

TEST_P(ClosedStreamTest, NoFileTakesItsPlace) {
  const ClosedStreamCase &closed = GetParam();
  Reference undisturbed = UndisturbedRun(closed.input);
  if (closed.summary_failed)
    undisturbed.files.erase("Wavefunction.OUT");

  TempDir dir;
  const ProcessResult result = RunBinary(RovibBinary(), dir.path(), closed.input, closed.options);
  EXPECT_EQ(1, result.status);
  const std::string report = closed.heading.empty()
                                 ? ""
                                 : "\r\n" + closed.heading + "\r\n- " +
                                       std::string(textio::FileReportText(closed.number)) + "\r\n";
  EXPECT_EQ("", FirstDifference(report, result.err)) << "stderr";
  EXPECT_EQ("", result.out);
  std::vector<std::string> left;
  for (const auto &[name, bytes] : undisturbed.files) {
    left.push_back(name);
    ASSERT_TRUE(Exists(dir / name)) << name << " was not written";
    EXPECT_EQ("", FirstDifference(bytes, ReadFile(dir / name))) << name;
  }
  EXPECT_EQ(left, ListDir(dir.path()));
}

std::string ClosedStreamName(const ::testing::TestParamInfo<ClosedStreamCase> &case_info) {
  return case_info.param.name;
}

INSTANTIATE_TEST_SUITE_P(ClosedStreams, ClosedStreamTest, ::testing::ValuesIn(ClosedStreamCases()),
                         ClosedStreamName);

// A failure met while the end of the run writes out its last bytes is reported, and the run
// ends with status 1 whichever ending was under way; the rest of that ending (the last line end
// of standard output) is left out.
TEST(EndOfRunFailure, ReportedFailureEndsWithStatusOne) {
  // HCl with R2 short of the level: one pass, then the stop in the second.
  const std::string stop = WithLine(WithLine(Input(), 1, "0.62 1.42 500"), 3, "1000 0.06");
  // Three intervals: every file stays under 1 KiB, and so does standard output with 899 bytes
  // before the summary, all but the summary's last line end.
  const std::string small = WithLine(Input(), 1, "0.62 2.3969 3");
  RunOptions full_output;
  full_output.output_before = std::string(899, '\0');
  full_output.file_size_limit = 1024;
  const struct {
    const char *what;
    std::string input;
    bool steps_to_full_device;
    RunOptions options;
    std::string out; // after what standard output held before
    std::string err;
  } cases[] = {
      {"close failing after a stop",
       stop,
       true,
       {},
       "E>V AT RIGHT END.INCREASE R2!\r\nStop - Program terminated.\r\n",
       "\r\nrun-time error F6422: CLOSE(STEPS.OUT)\r\n- no space left on device\r\n"},
      {"last line end beyond the size limit", small, false, full_output,
       "V=          1\r\nJ=  0.000000000000000E+000\r\nE(V,J)-Cm^(-1)   15501.350098407940000\r\n"
       "-------------\r\nBv=       4.836598117988737",
       "\r\nrun-time error F6423: WRITE(CON)\r\n- write failed\r\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    if (c.steps_to_full_device) {
      ASSERT_EQ(0, symlink("/dev/full", (dir / "STEPS.OUT").c_str()));
    }
    const ProcessResult result = RunBinary(RovibBinary(), dir.path(), c.input, c.options);
    EXPECT_EQ(1, result.status);
    EXPECT_EQ("", FirstDifference(c.options.output_before + c.out, result.out)) << "stdout";
    EXPECT_EQ("", FirstDifference(c.err, result.err)) << "stderr";
  }
}

} // namespace
} // namespace rovib::testing
