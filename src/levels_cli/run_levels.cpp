#include "levels_cli/run_levels.h"

#include "levels/levels.h"
#include "levels_cli/input.h"
#include "levels_cli/input_error.h"
#include "levels_cli/options.h"
#include "levels_cli/table_writer.h"

#include <algorithm>
#include <filesystem>
#include <fmt/format.h>
#include <fstream>
#include <new>
#include <thread>

namespace rovib::levels_cli {
namespace {

RunResult Failed(const std::string &message) {
  return {1, "", "rovib-levels: " + message + "\n"};
}

// Writes every level's wave function into `dir`, made when absent; throws InputError.
void WriteWavefunctions(const levels::LevelTable &table, const std::filesystem::path &dir) {
  for (const levels::Level &level : table.levels) {
    const std::filesystem::path path = dir / WavefunctionFileName(level);
    std::ofstream file(path, std::ios::binary);
    const std::string text = FormatWavefunction(level);
    file.write(text.data(), static_cast<std::streamsize>(text.size()));
    file.close();
    if (!file)
      throw InputError(fmt::format("cannot write {}", path.string()));
  }
}

void MakeFolder(const std::filesystem::path &dir) {
  std::error_code error;
  std::filesystem::create_directories(dir, error);
  if (error || !std::filesystem::is_directory(dir))
    throw InputError(fmt::format("cannot make the folder {}: {}", dir.string(),
                                 error ? error.message() : "a file of that name is in the way"));
}

} // namespace

RunResult RunLevels(int argc, const char *const *argv) {
  const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  const CommandLine line = ParseCommandLine(argc, argv, cores);
  switch (line.action) {
  case CommandLine::Action::Print:
    return {0, line.text, ""};
  case CommandLine::Action::Fail:
    return {line.status, "", line.text};
  case CommandLine::Action::Run:
    break;
  }
  const Options &options = line.options;
  try {
    Input input = ReadInput(options.input);
    input.request.jobs = options.jobs;
    input.request.wavefunctions = options.wavefunctions.has_value();
    if (options.wavefunctions)
      MakeFolder(*options.wavefunctions);
    levels::LevelTable table;
    try {
      table = levels::ComputeLevels(input.potential, input.reduced_mass, input.request);
    } catch (const levels::LevelError &error) {
      return Failed(fmt::format("{}: {}", options.input, error.what()));
    } catch (const std::bad_alloc &) {
      return Failed(fmt::format("{}: not enough memory for these levels", options.input));
    }
    if (options.wavefunctions)
      WriteWavefunctions(table, *options.wavefunctions);

    RunResult result;
    result.out =
        FormatTable(table, TableNotes(table, {options.input, input.name, input.request.tolerance}),
                    options.format);
    for (const levels::MissingLevel &missing : table.missing)
      result.err += fmt::format("rovib-levels: {}: no level v = {} at J = {}: {}\n", options.input,
                                missing.v, missing.J, missing.reason);
    result.status = table.missing.empty() ? 0 : 1;
    return result;
  } catch (const InputError &error) {
    return Failed(error.what());
  }
}

} // namespace rovib::levels_cli
