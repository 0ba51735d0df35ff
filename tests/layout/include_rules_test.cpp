// The rooms of the source tree and what each may include: the text layer stands alone, the
// physics (potential, solver, analysis) builds on it and on the rooms below it, and only the run
// driver sees everything. Any other folder is a program of its own, which may use the shared
// rooms (and the level library, for the program built on it) but not the driver. No header of the
// physics reaches the reader of standard input, even through another header.
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace rovib {
namespace {

namespace fs = std::filesystem;

const fs::path kSourceRoot = fs::path(ROVIB_SOURCE_DIR) / "src";

// The project headers a file names in its #include "..." lines.
std::vector<std::string> ProjectIncludes(const fs::path &file) {
  std::ifstream in(file);
  std::vector<std::string> names;
  const std::string directive = "#include \"";
  for (std::string line; std::getline(in, line);) {
    if (line.compare(0, directive.size(), directive) != 0)
      continue;
    const std::size_t end = line.find('"', directive.size());
    if (end != std::string::npos)
      names.push_back(line.substr(directive.size(), end - directive.size()));
  }
  return names;
}

std::string RoomOf(const std::string &name) {
  return name.substr(0, name.find('/'));
}

// Every source file below src/, by its name relative to src/.
std::vector<std::string> SourceFiles() {
  std::vector<std::string> names;
  for (const auto &entry : fs::recursive_directory_iterator(kSourceRoot)) {
    const std::string extension = entry.path().extension().string();
    if (entry.is_regular_file() && (extension == ".h" || extension == ".cpp"))
      names.push_back(fs::relative(entry.path(), kSourceRoot).generic_string());
  }
  return names;
}

// Everything `name` includes, directly or through other project headers.
std::set<std::string> ReachedFrom(const std::string &name) {
  std::set<std::string> reached;
  std::vector<std::string> pending = ProjectIncludes(kSourceRoot / name);
  while (!pending.empty()) {
    const std::string next = pending.back();
    pending.pop_back();
    if (!reached.insert(next).second)
      continue;
    for (const std::string &more : ProjectIncludes(kSourceRoot / next))
      pending.push_back(more);
  }
  return reached;
}

TEST(IncludeRules, EachRoomIncludesOnlyTheRoomsBelowIt) {
  const std::map<std::string, std::set<std::string>> allowed = {
      {"textio", {"textio"}},
      {"potential", {"textio", "potential"}},
      {"solver", {"textio", "potential", "solver"}},
      {"analysis", {"textio", "potential", "solver", "analysis"}},
      {"driver", {"textio", "potential", "solver", "analysis", "driver"}},
      // rovib-levels: the program around the level library.
      {"levels_cli", {"textio", "potential", "solver", "analysis", "levels", "levels_cli"}},
  };
  const std::vector<std::string> files = SourceFiles();
  ASSERT_GT(files.size(), 20u) << "the source tree was not found at " << kSourceRoot;
  for (const std::string &file : files) {
    const std::string room = RoomOf(file);
    if (room == file)
      continue; // main.cpp, which wires the process to the driver
    const auto rule = allowed.find(room);
    std::set<std::string> may_include = {"textio", "potential", "solver", "analysis", room};
    if (rule != allowed.end())
      may_include = rule->second;
    for (const std::string &included : ProjectIncludes(kSourceRoot / file)) {
      EXPECT_TRUE(fs::exists(kSourceRoot / included)) << file << " includes " << included;
      EXPECT_EQ(1u, may_include.count(RoomOf(included))) << file << " includes " << included;
    }
  }
}

TEST(IncludeRules, NoPhysicsHeaderReachesTheInputReader) {
  for (const std::string &file : SourceFiles()) {
    const std::string room = RoomOf(file);
    if ((room != "potential" && room != "solver" && room != "analysis") ||
        fs::path(file).extension() != ".h")
      continue;
    const std::set<std::string> reached = ReachedFrom(file);
    EXPECT_EQ(0u, reached.count("textio/value_reader.h")) << file;
    EXPECT_EQ(0u, reached.count("textio/input_pieces.h")) << file;
  }
}

} // namespace
} // namespace rovib
