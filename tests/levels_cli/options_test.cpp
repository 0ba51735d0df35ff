// The command line's conventions, read by ParseCommandLine and met by the built program: - as
// INPUT, -o/--output and --notes, -V, and the files an option may not replace.
#include "levels_cli/options.h"
#include "support/levels_cli_kit.h"
#include "support/test_support.h"

#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace rovib::testing {
namespace {

using levels_cli::CommandLine;

CommandLine Parse(std::vector<std::string> arguments, int default_jobs = 3) {
  arguments.insert(arguments.begin(), "rovib-levels");
  std::vector<const char *> argv;
  for (const std::string &argument : arguments)
    argv.push_back(argument.c_str());
  return levels_cli::ParseCommandLine(static_cast<int>(argv.size()), argv.data(), default_jobs);
}

TEST(LevelsCommandLineTest, ShortAndLongNamesOfTheSameOptions) {
  for (const char *flag : {"-V", "--version"}) {
    const CommandLine line = Parse({flag});
    EXPECT_EQ(CommandLine::Action::Print, line.action) << flag;
    EXPECT_EQ("rovib-levels " ROVIB_VERSION "\n", line.text) << flag;
  }
  for (const char *flag : {"-o", "--output"}) {
    const CommandLine line = Parse({"in.toml", flag, "out.tsv"});
    ASSERT_EQ(CommandLine::Action::Run, line.action) << line.text;
    EXPECT_EQ("out.tsv", line.options.output.value_or("")) << flag;
  }
  const CommandLine line = Parse({"-", "--notes", "notes.txt"});
  ASSERT_EQ(CommandLine::Action::Run, line.action) << line.text;
  EXPECT_EQ("-", line.options.input);
  EXPECT_EQ("notes.txt", line.options.notes.value_or(""));
  EXPECT_EQ(3, line.options.jobs); // the default given, the processors the process may run on
  EXPECT_FALSE(line.options.output.has_value());
}

TEST(LevelsCommandLineTest, NoFileWrittenMayReplaceAnInputOrTheOther) {
  TempDir dir;
  WriteFile(dir / "in.toml", "");
  const std::string in = dir / "in.toml";
  const struct {
    std::vector<std::string> arguments;
    std::string message;
  } cases[] = {
      {{in, "-o", in}, "--output " + in + " would replace an input"},
      {{in, "--notes", dir.path() + "/./in.toml"}, "would replace an input"},
      {{in, "--franck-condon", dir / "up.toml", "-o", dir / "up.toml"}, "would replace an input"},
      {{in, "-o", dir / "a", "--notes", dir / "a"}, "--output and --notes name the same file"},
      {{"-", "--franck-condon", "-"}, "cannot both read standard input"},
  };
  for (const auto &c : cases) {
    const CommandLine line = Parse(c.arguments);
    EXPECT_EQ(CommandLine::Action::Fail, line.action) << c.message;
    EXPECT_EQ(2, line.status);
    EXPECT_NE(std::string::npos, line.text.find(c.message)) << line.text;
  }
}

const char kMorse[] = "[molecule]\nname = \"CO\"\nreduced_mass = 6.856208638\n[potential]\n"
                      "form = \"morse\"\nDe = 88575.80407050287\nre = 1.128323\n"
                      "beta = 2.324762756737991\n[levels]\nv = [0, 1]\nJ = [0, 1]\n";

// rovib-levels in a fresh folder holding co.toml.
class OutputFilesTest : public LevelsRunTest {
protected:
  OutputFilesTest() { WriteFile(work_ / "co.toml", kMorse); }
};

// The lines of `text` that begin with "# ", and the others.
std::pair<std::string, std::string> NotesAndRest(const std::string &text) {
  std::pair<std::string, std::string> parts;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = std::min(text.find('\n', at), text.size() - 1) + 1;
    (text.compare(at, 2, "# ") == 0 ? parts.first : parts.second) += text.substr(at, end - at);
    at = end;
  }
  return parts;
}

TEST_F(OutputFilesTest, StandardInputOutputFileAndNotesFile) {
  const ProcessResult file = Run({"co.toml"});
  ASSERT_EQ(0, file.status) << file.err;
  const auto [notes, rows] = NotesAndRest(file.out);
  ASSERT_NE("", notes);
  ASSERT_NE(std::string::npos, notes.find("the bound levels of co.toml"));

  // - reads standard input, named <stdin> in the notes; the rows are the same.
  const ProcessResult piped = Run({"-"}, {}, kMorse);
  ASSERT_EQ(0, piped.status) << piped.err;
  EXPECT_EQ(rows, NotesAndRest(piped.out).second);
  EXPECT_NE(std::string::npos, piped.out.find("the bound levels of <stdin>\n"));
  const ProcessResult wrong = Run({"-"}, {}, "[molecule]\nreduced_mass = -1\n");
  EXPECT_EQ(1, wrong.status);
  EXPECT_EQ(0u, wrong.err.find("rovib-levels: <stdin>:2:")) << wrong.err;
  EXPECT_EQ("", wrong.out);

  // -o: the table into the file, nothing on standard output; --notes: the notes as well.
  const ProcessResult saved = Run({"co.toml", "-o", "table.tsv", "--notes", "notes.txt"});
  ASSERT_EQ(0, saved.status) << saved.err;
  EXPECT_EQ("", saved.out);
  EXPECT_EQ("", saved.err);
  EXPECT_EQ(file.out, ReadFile(work_ / "table.tsv"));
  EXPECT_EQ(notes, ReadFile(work_ / "notes.txt"));
  EXPECT_EQ(file.out, Run({"co.toml", "--output", "-"}).out);

  // csv: the table alone, the notes on standard error or in the --notes file.
  std::string csv_rows = rows;
  for (char &c : csv_rows)
    c = c == '\t' ? ',' : c;
  const ProcessResult csv = Run({"co.toml", "--format", "csv"});
  ASSERT_EQ(0, csv.status) << csv.err;
  EXPECT_EQ(csv_rows, csv.out);
  EXPECT_EQ(notes, csv.err);
  const ProcessResult csv_notes = Run({"co.toml", "--format=csv", "--notes", "csv-notes.txt"});
  EXPECT_EQ(csv_rows, csv_notes.out);
  EXPECT_EQ("", csv_notes.err);
  EXPECT_EQ(notes, ReadFile(work_ / "csv-notes.txt"));

  // The Franck-Condon table alike, its lower state read from standard input.
  const ProcessResult factors =
      Run({"-", "--franck-condon", "co.toml", "--format", "csv"}, {}, kMorse);
  ASSERT_EQ(0, factors.status) << factors.err;
  EXPECT_EQ(0u, factors.out.find("v'',v',J'',J',overlap,FCF\n0,0,0,0,")) << factors.out;
  EXPECT_EQ(std::string::npos, factors.out.find('#'));
  EXPECT_EQ(0u, factors.err.find("# rovib-levels " ROVIB_VERSION
                                 ": Franck-Condon factors of the levels of <stdin> (lower) with "
                                 "those of co.toml (upper)\n"))
      << factors.err;
}

TEST_F(OutputFilesTest, AFileThatCannotBeWrittenGetsOneMessage) {
  for (const char *option : {"--output", "--notes"}) {
    const ProcessResult run = Run({"co.toml", option, "no/such/folder/file"});
    EXPECT_EQ(1, run.status) << option;
    EXPECT_EQ("rovib-levels: cannot write no/such/folder/file: No such file or directory\n",
              run.err);
    EXPECT_EQ("", run.out);
  }
  // A wrong input leaves the file named by -o as it was.
  WriteFile(work_ / "kept.tsv", "earlier\n");
  WriteFile(work_ / "bad.toml", "[molecule]\n");
  EXPECT_EQ(1, Run({"bad.toml", "-o", "kept.tsv"}).status);
  EXPECT_EQ("earlier\n", ReadFile(work_ / "kept.tsv"));
}

} // namespace
} // namespace rovib::testing
