// The folder of --wavefunctions: made when absent and locked for the run, each file checked
// before anything is written and written whole under a temporary name, then renamed.
#pragma once

#include "levels/levels.h"

#include <string>

namespace rovib::levels_cli {

/// The folder the wave functions go into, held locked (flock) from construction to destruction,
/// so that a second run into it is refused.
class WavefunctionFolder {
public:
  /// Makes `dir` when absent and locks it; throws InputError when it cannot be made or opened,
  /// or another run holds it.
  explicit WavefunctionFolder(std::string dir);
  ~WavefunctionFolder();
  WavefunctionFolder(const WavefunctionFolder &) = delete;
  WavefunctionFolder &operator=(const WavefunctionFolder &) = delete;

  /// Writes every level's wave function as v{v}_J{J}.tsv. First checks every name: each must be
  /// absent or a regular file with one link (not a symbolic link, a hard-linked file, a FIFO, a
  /// device or a folder), else nothing is written. Each file is written under a temporary name
  /// in the folder and renamed when complete. Throws InputError naming the file and why.
  void Write(const levels::LevelTable &table) const;

private:
  std::string dir_;
  int fd_ = -1; // the folder, open and locked
};

} // namespace rovib::levels_cli
