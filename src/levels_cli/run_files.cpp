/*
 * Reads the input from a file or standard input and writes the extra output files, with failures
 * thrown as InputError. It also decides whether two arguments lead to one file, which the command
 * line uses to protect inputs.
 */
#include "levels_cli/run_files.h"

#include "levels_cli/input_error.h"
#include "levels_cli/input_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fmt/format.h>

namespace rovib::levels_cli {

std::string InputName(const std::string &argument) {
  return argument == "-" ? kStandardInputName : argument;
}

Input ReadNamedInput(const std::string &argument) {
  if (argument != "-")
    return ReadInput(argument);
  std::string text;
  char buffer[65536];
  std::size_t count = 0;
  while ((count = std::fread(buffer, 1, sizeof buffer, stdin)) > 0) {
    // Tested before appending, so `text` never grows past the limit.
    if (text.size() + count > kLargestInputFile) // /dev/zero, or a stream that never ends
      throw InputError(fmt::format("cannot read {}: it holds more than the {} MB an input may",
                                   kStandardInputName, kLargestInputFile >> 20));
    text.append(buffer, count);
  }
  if (std::ferror(stdin))
    throw InputError(fmt::format("cannot read {}: {}", kStandardInputName, std::strerror(errno)));
  return ParseInput(text, kStandardInputName);
}

std::size_t LeadingNotesEnd(const std::string &text) {
  std::size_t end = 0;
  // For "# a\n# b\nv" end goes 0, 4, 8 and 8 is returned. A line with "#" but no blank after it
  // ends the notes.
  while (text.compare(end, 2, "# ") == 0) {
    const std::size_t line_end = text.find('\n', end);
    if (line_end == std::string::npos)
      return text.size();
    end = line_end + 1;
  }
  return end;
}

void WriteTextFile(const std::string &path, const std::string &text) {
  auto failed = [&path](int error) {
    return InputError(fmt::format("cannot write {}: {}", path, std::strerror(error)));
  };
  std::FILE *file = std::fopen(path.c_str(), "wb");
  if (file == nullptr)
    throw failed(errno);
  const bool wrote = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  // Saved because fclose may change errno.
  const int write_error = errno;
  // fclose flushes the buffer, so a full disk may show only here.
  if (std::fclose(file) != 0 || !wrote)
    throw failed(wrote ? errno : write_error);
}

bool SameFile(const std::string &a, const std::string &b) {
  if (a == "-" || b == "-")
    return false;
  std::error_code error;
  // Sees through links, but needs existing files; an output not yet written is compared by its
  // resolved path below.
  if (std::filesystem::equivalent(a, b, error))
    return true;
  const std::filesystem::path first = std::filesystem::weakly_canonical(a, error);
  if (error)
    return false;
  const std::filesystem::path second = std::filesystem::weakly_canonical(b, error);
  return !error && first == second;
}

} // namespace rovib::levels_cli
