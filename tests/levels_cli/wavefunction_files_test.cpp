// The folder of --wavefunctions: what stands under a name is judged before anything is written,
// files appear whole under their names, and one run at a time holds the folder.
#include "levels_cli/input_error.h"
#include "levels_cli/wavefunction_files.h"
#include "support/test_support.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace rovib::levels_cli {
namespace {

using rovib::testing::Exists;
using rovib::testing::ReadFile;
using rovib::testing::TempDir;
using rovib::testing::WriteFile;

// The smallest table that yields two files, v0_J0.tsv and then v1_J0.tsv, with energies 1000 and
// 2000. The order matters to the refusal test, which blocks the second name and checks that the
// first was not written.
levels::LevelTable TwoLevels() {
  levels::LevelTable table;
  for (int v : {0, 1}) {
    levels::Level level;
    level.v = v;
    level.J = 0;
    level.E = 1000.0 * (v + 1);
    level.r = {1.0, 1.5, 2.0};
    level.psi = {0.0, 1.0, 0.0};
    table.levels.push_back(level);
  }
  return table;
}

// Sorted because readdir promises no order. Hidden names are listed too, so a leftover temporary
// would show; only the two directory entries are skipped. The folder must exist.
std::vector<std::string> Names(const std::string &dir) {
  std::vector<std::string> names;
  DIR *listing = ::opendir(dir.c_str());
  while (const dirent *entry = ::readdir(listing))
    if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
      names.emplace_back(entry->d_name);
  ::closedir(listing);
  std::sort(names.begin(), names.end());
  return names;
}

TEST(WavefunctionFolder, WritesWholeFilesAndReplacesARegularOne) {
  TempDir work;
  const std::string dir = work / "psi";
  WriteFile(work / "other.txt", "x");
  {
    WavefunctionFolder folder(dir); // made when absent
    // Planted after the constructor, which is what makes the folder.
    WriteFile(dir + "/v1_J0.tsv", "an earlier run's file\n");
    folder.Write(TwoLevels());
  }
  // Listed after the block has ended, so the folder object is gone and anything it keeps only
  // while in use must have been removed.
  EXPECT_EQ((std::vector<std::string>{"v0_J0.tsv", "v1_J0.tsv"}), Names(dir)); // no temporary
  EXPECT_EQ("# v = 1, J = 0, E = 2000 cm-1, normalised: sum psi^2 h = 1\n"
            "# r (angstrom)\tpsi (angstrom^-1/2)\n1\t0\n1.5\t1\n2\t0\n",
            ReadFile(dir + "/v1_J0.tsv"));
}

TEST(WavefunctionFolder, RefusesEveryNameThatIsNoSingleRegularFileBeforeWritingAny) {
  const struct {
    const char *what;
    // Lambdas without captures convert to this pointer. They return void because the ASSERT macros
    // return from the enclosing function without a value.
    void (*plant)(const std::string &name, const std::string &victim);
    const char *why;
  } cases[] = {
      {"a symbolic link to a file",
       [](const std::string &name, const std::string &victim) {
         ASSERT_EQ(0, ::symlink(victim.c_str(), name.c_str()));
       },
       "it is a symbolic link"},
      {"a dangling symbolic link",
       [](const std::string &name, const std::string &) {
         // The target does not exist, so a check that follows links would take the name for free;
         // the link itself has to be examined.
         ASSERT_EQ(0, ::symlink("absent", name.c_str()));
       },
       "it is a symbolic link"},
      {"a hard link",
       [](const std::string &name, const std::string &victim) {
         // The victim's own name and this one make the 2 links of the message.
         ASSERT_EQ(0, ::link(victim.c_str(), name.c_str()));
       },
       "it is a file with 2 hard links"},
      {"a FIFO",
       [](const std::string &name, const std::string &) {
         ASSERT_EQ(0, ::mkfifo(name.c_str(), 0600));
       },
       "it is a named pipe"},
      {"a folder",
       [](const std::string &name, const std::string &) {
         ASSERT_EQ(0, ::mkdir(name.c_str(), 0700));
       },
       "it is a folder"},
  };
  for (const auto &c : cases) {
    TempDir work;
    const std::string dir = work / "psi", victim = work / "victim.txt";
    WriteFile(victim, "precious\n");
    ASSERT_EQ(0, ::mkdir(dir.c_str(), 0700));
    // The obstacle takes the name of the second level, so a writer that checked each name only
    // just before writing it would already have left v0_J0.tsv behind.
    c.plant(dir + "/v1_J0.tsv", victim);
    try {
      WavefunctionFolder(dir).Write(TwoLevels());
      // Reached only if Write did not throw, so a missing refusal is reported and does not pass
      // silently.
      ADD_FAILURE() << "wrote over " << c.what;
    } catch (const InputError &error) {
      EXPECT_EQ("will not write " + dir + "/v1_J0.tsv: " + c.why +
                    "; remove it or choose another folder",
                error.what())
          << c.what;
    }
    // In the cases that link to the victim, writing through the name would have changed this text.
    EXPECT_EQ("precious\n", ReadFile(victim)) << c.what;
    EXPECT_FALSE(Exists(dir + "/v0_J0.tsv")) << c.what << ": a file written before the check";
  }
}

TEST(WavefunctionFolder, OneRunAtATimeHoldsTheFolder) {
  TempDir work;
  const std::string dir = work / "psi";
  {
    // Still alive while the second is made. Both belong to one process, so the lock must conflict
    // between two objects; classic fcntl record locks, which belong to a process, would let the
    // second through.
    const WavefunctionFolder first(dir);
    try {
      const WavefunctionFolder second(dir);
      ADD_FAILURE() << "two runs hold " << dir;
    } catch (const InputError &error) {
      EXPECT_EQ("the folder " + dir + " is in use by another rovib-levels run",
                std::string(error.what()));
    }
  }
  EXPECT_NO_THROW(WavefunctionFolder{dir}); // free again once the first has gone
  WriteFile(work / "file", "");
  try {
    const WavefunctionFolder folder(work / "file");
    ADD_FAILURE() << "a file taken for a folder";
  } catch (const InputError &error) {
    // Only the beginning is compared, so the rest of the message is free to vary.
    EXPECT_EQ(0u, std::string(error.what()).find("cannot make the folder " + work / "file"));
  }
}

} // namespace
} // namespace rovib::levels_cli
