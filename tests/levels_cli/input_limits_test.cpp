// The limits of the TOML input that keep a reading sound: integers a double cannot hold, nesting
// deeper than toml++ 3.3 survives, files that are no regular file or too large, long lists of
// levels. Each refusal is one line naming the file (and the line, column and key where there are).
#include "levels_cli/input.h"
#include "levels_cli/input_error.h"
#include "levels_cli/input_file.h"
#include "levels_cli/input_nesting.h"
#include "support/levels_cli_kit.h"
#include "support/test_support.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace rovib::levels_cli {
namespace {

using rovib::testing::InputRefusal;
using rovib::testing::TempDir;
using rovib::testing::WriteFile;
using rovib::testing::levels_input::kMolecule;
using rovib::testing::levels_input::kMorse;

std::string Repeated(const std::string &part, std::size_t times) {
  std::string text;
  for (std::size_t k = 0; k < times; ++k)
    text += part;
  return text;
}

TEST(InputLimits, IntegersBeyondTwoToThe53AreTakenExactlyOrRefused) {
  // Taken: every integer a double holds exactly, 2^53 and the even 2^53 + 2 among them.
  const struct {
    const char *text;
    double J;
  } exact[] = {{"9007199254740992", 9007199254740992.0},
               {"9007199254740994", 9007199254740994.0},
               {"1152921504606846976", 1152921504606846976.0},  // 2^60
               {"4611686018427387904", 4611686018427387904.0}}; // 2^62
  for (const auto &c : exact) {
    const Input input = ParseInput(kMolecule + kMorse + "[levels]\nJ = " + c.text + "\n", "in");
    ASSERT_EQ(1u, input.request.J.size());
    EXPECT_EQ(c.J, input.request.J[0]) << c.text;
  }
  // Refused, at the value's line and column, with its key.
  const struct {
    std::string text;
    const char *message;
  } refused[] = {
      {kMolecule + kMorse + "[levels]\nJ = 9007199254740993\n",
       "in.toml:9:5: levels.J: the integer 9007199254740993 is beyond what double precision "
       "holds exactly: write it as a floating-point number (9007199254740993.0) to have it "
       "rounded"},
      {kMolecule + kMorse + "[levels]\nJ = [0, 9223372036854775807]\n",
       "in.toml:9:9: levels.J[1]: the integer 9223372036854775807 is beyond"},
      {kMolecule + "[potential]\nform = \"morse\"\nDe = 9007199254740993\nre = 1\nbeta = 1\n",
       "in.toml:5:6: potential.De: the integer 9007199254740993 is beyond"},
      {"[molecule]\nreduced_mass = -9007199254740993\n" + kMorse,
       "in.toml:2:16: molecule.reduced_mass: the integer -9007199254740993 is beyond"},
      {kMolecule + "[potential]\nform = \"series\"\nre_bohr = 2\ncoefficients = [0.1, "
                   "9007199254740995]\n",
       "in.toml:6:22: potential.coefficients[1]: the integer 9007199254740995 is beyond"},
      // The tables of a line list read their numbers alike (they once took toml++'s empty
      // conversion of such an integer as a value).
      {kMolecule + kMorse + "[transitions]\nT = 9007199254740993\n",
       "in.toml:9:5: transitions.T: the integer 9007199254740993 is beyond"},
      {kMolecule + kMorse +
           "[dipole]\nform = \"polynomial\"\nr_ref = -9007199254740993\n"
           "coefficients = [1]\n",
       "in.toml:10:9: dipole.r_ref: the integer -9007199254740993 is beyond"},
  };
  for (const auto &c : refused) {
    const std::string message = InputRefusal(c.text);
    EXPECT_EQ(0u, message.find(c.message)) << "got:  " << message << "\nwant: " << c.message;
  }
}

TEST(InputLimits, NestingDeeperThanTheLimitIsRefusedBeforeParsing) {
  const std::string deep_key = Repeated("a.", 50000) + "a = 1\n";
  const struct {
    std::string text;
    const char *message;
  } cases[] = {
      // 50,000 dotted key parts overflowed toml++ 3.3's stack.
      {deep_key, "in.toml:1:202: the input nests deeper than 100 levels"},
      {kMolecule + kMorse + "x = " + Repeated("[", 50000) + Repeated("]", 50000) + "\n",
       "in.toml:8:104: the input nests deeper than 100 levels"},
      {kMolecule + kMorse + "x = " + Repeated("{a = ", 50000) + "1" + Repeated("}", 50000),
       "in.toml:8:500: the input nests deeper than 100 levels"},
      {"[" + Repeated("b.", 200) + "c]\n", "in.toml:1:201: the input nests deeper"},
      // The parts of a table header, of a key and of the keys of inline tables add up.
      {"[" + Repeated("b.", 60) + "c]\n" + Repeated("d.", 60) + "e = 1\n",
       "in.toml:2:80: the input nests deeper"},
      {"[[t]]\nx = " + Repeated("{" + Repeated("a.", 30) + "a = ", 4) + "1" + Repeated("}", 4),
       "in.toml:2:212: the input nests deeper"},
      // Quoted parts count as parts; dots inside strings and remarks do not.
      {Repeated("\"a\".", 150) + "a = 1\n", "in.toml:1:404: the input nests deeper"},
  };
  for (const auto &c : cases) {
    const std::string message = InputRefusal(c.text);
    EXPECT_EQ(0u, message.find(c.message)) << "got:  " << message << "\nwant: " << c.message;
  }
  // Other than ASCII only in strings and remarks: toml++ 3.3 classified U+00B5 and U+045E by
  // undefined behaviour.
  EXPECT_EQ("in.toml:3:1: a character that is not ASCII outside a string or a remark (TOML "
            "allows it only there)",
            InputRefusal(kMolecule + "\xc2\xb5 = 1\n"));
  EXPECT_EQ(0u,
            InputRefusal("a.a\xd1\x9e = 1\n").find("in.toml:1:4: a character that is not ASCII"));
  EXPECT_EQ(
      "", InputRefusal("[molecule]\nname = \"\xc2\xb5 \xd1\x9e\" # \xd1\x9e\nreduced_mass = 1.5\n" +
                       kMorse));
  // A quote where no string may begin (found by the fuzz target): the parser need not read what
  // follows as a string, so other than ASCII after it is refused at the quote.
  EXPECT_EQ(0u,
            InputRefusal("molecule = { reduced_mass = 6.85a.aa\"\"\".a\xd6\x9e\xd1\x9e.W.a = 1 }\n")
                .find("in.toml:1:37: a quote where no string may begin"));
  // After a line-ending backslash in a string of several lines toml++ classifies the first
  // character past the white space as it does outside strings (found by the fuzz target).
  EXPECT_EQ(0u,
            InputRefusal("[molecule]\nname = \"\"\"CO \\\n  \xc2\xb5\"\"\"\nreduced_mass = 1.5\n")
                .find("in.toml:3:3: a character that is not ASCII right after a line-ending "
                      "backslash"));
  EXPECT_EQ(0u,
            InputRefusal("[molecule]\nname = \"\"\"CO \\\n  x\xc2\xb5\"\"\"\nreduced_mass = 1.5\n" +
                         kMorse + "x = 1\n")
                .find("in.toml:10:1: potential.x: unknown key"));
  EXPECT_EQ(0u, InputRefusal("[molecule]\nname = \"CO \\\xcb\x87\"\nreduced_mass = 1.5\n")
                    .find("in.toml:2:12: a backslash before a character that is not ASCII"));
  // A string of several lines ending in quotes of its own ends where the parser ends it.
  EXPECT_EQ(0u, InputRefusal("[molecule]\nname = \"\"\"CO\"\"\"\"\"\nreduced_mass = 1.5\n" +
                             kMorse + "x = \"\xc2\xb5\"\n")
                    .find("in.toml:9:1: potential.x: unknown key"));
  // The parser reads a bare value over quotes and equals signs to white space or a bracket.
  EXPECT_EQ(0u, InputRefusal("[molecule]\nreduced_mass = 81L_x='''Oa\xd2\x8c. 1]\n")
                    .find("in.toml:2:22: a quote where no string may begin"));
  EXPECT_EQ(0u, InputRefusal("[molecule]\nname = [1, 2'\xd2\x8c']\n")
                    .find("in.toml:2:13: a quote where no string may begin"));
  EXPECT_EQ(0u, InputRefusal("[molecule]\nname = \"\"\"d\\ \xef\xba\xbf\"\"\"\n")
                    .find("in.toml:2:14: a character that is not ASCII right after a line-ending "
                          "backslash"));
  // Quoted keys and strings in a list spanning lines are strings as before: the parser reads the
  // input and the reader names the key it does not know.
  EXPECT_EQ(0u, InputRefusal("[molecule]\n\"name\" = \"\xc2\xb5\"\nreduced_mass = 1.5\n" + kMorse +
                             "x = [\n  \"\xc2\xb5\",\n  '\xc2\xb5'\n]\n")
                    .find("in.toml:9:1: potential.x: unknown key"));
  // Up to the limit, the parser reads it and the reader names what it is.
  EXPECT_EQ(0u, InputRefusal(Repeated("a.", 99) + "a = 1\n").find("in.toml:1:1: a: unknown key"));
  // Dots in strings, remarks and numbers are no key parts: a long name and a long list read.
  EXPECT_EQ("", InputRefusal("[molecule]\nname = \"" + Repeated(".", 5000) + "\" # " +
                             Repeated(".", 5000) + "\nreduced_mass = 1.5\n[potential]\nform = " +
                             "\"series\"\nre_bohr = 2.0\ncoefficients = [" +
                             Repeated("0.5, ", 500) + "0.5]\n"));
}

TEST(InputLimits, NoRegularFileOrTooLargeAFileIsRefusedUpFront) {
  TempDir dir;
  const std::string fifo = dir / "fifo.toml", large = dir / "large.toml";
  ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));
  // A sparse file one byte over the limit: no disk is used.
  const int fd = ::open(large.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(0, ::ftruncate(fd, static_cast<off_t>(kLargestInputFile + 1)));
  ::close(fd);
  const struct {
    std::string path;
    std::string message;
  } cases[] = {
      {"/dev/zero", "cannot read /dev/zero: it is a character device, not a regular file"},
      {fifo, "cannot read " + fifo + ": it is a named pipe, not a regular file"},
      {dir.path(), "cannot read " + dir.path() + ": it is a folder"},
      {large, "cannot read " + large + ": it holds more than 256 MB, more than an input may"},
  };
  for (const auto &c : cases) {
    try {
      ReadInput(c.path);
      ADD_FAILURE() << "read " << c.path;
    } catch (const InputError &error) {
      EXPECT_EQ(c.message, error.what());
    }
    // As a points file, at the key that names it.
    WriteFile(dir / "in.toml", kMolecule + "[potential]\nform = \"points\"\nfile = \"" + c.path +
                                   "\"\nr_unit = \"bohr\"\nenergy_unit = \"cm-1\"\n");
    try {
      ReadInput(dir / "in.toml");
      ADD_FAILURE() << "read the points of " << c.path;
    } catch (const InputError &error) {
      EXPECT_EQ(dir / "in.toml:5:8: potential.file: " + c.message, error.what());
    }
  }
  // A regular file at the limit is read whole.
  WriteFile(dir / "small.txt", "1 2\n");
  EXPECT_EQ("1 2\n", ReadTextFile(dir / "small.txt"));
}

TEST(InputLimits, LongListsOfLevelsAreCheckedForRepeatsInOnePass) {
  // 200,000 values took 7.8 s when each was compared with all before it.
  std::string v = "[", J = "[";
  for (int k = 0; k < 200000; ++k) {
    v += std::to_string(k) + ", ";
    J += std::to_string(k) + ".5, ";
  }
  const Input input =
      ParseInput(kMolecule + kMorse + "[levels]\nv = " + v + "]\nJ = " + J + "]\n", "in.toml");
  EXPECT_EQ(200000u, input.request.v->size());
  EXPECT_EQ(200000u, input.request.J.size());
  // The first value, in the order given, that an earlier one equals.
  EXPECT_EQ("in.toml:9:5: levels.v: asks for 7 twice",
            InputRefusal(kMolecule + kMorse + "[levels]\nv = " + v + "7, 3]\n"));
  EXPECT_EQ("in.toml:9:5: levels.J: asks for -0 twice",
            InputRefusal(kMolecule + kMorse + "[levels]\nJ = [0, 1, -0.0, 1]\n"));
}

} // namespace
} // namespace rovib::levels_cli
