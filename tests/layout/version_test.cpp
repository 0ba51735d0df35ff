// One version everywhere: CMake's project version is what both programs print, what both manual
// pages state and the latest version NEWS describes.
#include "support/test_support.h"

#include <gtest/gtest.h>
#include <string>

namespace rovib::testing {
namespace {

// Runs the built programs and reads text files from the source tree, then compares what each
// states with the ROVIB_VERSION macro compiled into the test, so that macro is the reference for
// them all.
std::string SourceFile(const std::string &name) {
  return ReadFile(std::string(ROVIB_SOURCE_DIR) + "/" + name);
}

std::string FirstLine(const std::string &text) {
  return text.substr(0, text.find('\n'));
}

TEST(Version, TheSameInThePrograms) {
  RunOptions version;
  version.arguments = {"--version"};
  TempDir dir;
  EXPECT_EQ("rovib " ROVIB_VERSION "\n", RunBinary(RovibBinary(), dir.path(), "", version).out);
#ifdef ROVIB_LEVELS_BINARY
  EXPECT_EQ("rovib-levels " ROVIB_VERSION "\n",
            RunBinary(ROVIB_LEVELS_BINARY, dir.path(), "", version).out);
#endif
}

TEST(Version, TheSameInTheManualPagesAndNews) {
  for (const char *page : {"docs/rovib.1", "docs/rovib-levels.1"}) {
    const std::string heading = FirstLine(SourceFile(page));
    EXPECT_NE(std::string::npos, heading.find(" \"rovib " ROVIB_VERSION "\" "))
        << page << ": " << heading;
  }
  // The leading newline ties the match to the start of a line.
  const std::string news = SourceFile("NEWS");
  const std::size_t first = news.find("\nVersion ");
  ASSERT_NE(std::string::npos, first) << "NEWS names no version";
  // The 9 skips "\nVersion " to reach the number. With first = 0 and "\nVersion 1.2 ", the next
  // space is at 12 and the 11 characters from 1 are "Version 1.2".
  EXPECT_EQ("Version " ROVIB_VERSION,
            news.substr(first + 1, news.find(' ', first + 9) - first - 1));
}

} // namespace
} // namespace rovib::testing
