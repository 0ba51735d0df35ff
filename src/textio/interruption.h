// Interruption of a run by SIGINT, SIGTERM or SIGHUP: the file being written is left at its last
// complete record, one line on standard error names it, and the process ends with status
// 128 + the signal's number.
#pragma once

#include <cstdint>
#include <string>

namespace rovib::textio {

/// Installs the handler of the three signals for the process; a signal ignored when the process
/// started (as under nohup) stays ignored.
void HandleInterruptions();

/// The file channel's state as the handler sees it, kept by the record writer.
namespace interruption {
/// `fd` is connected to `name`; `cut` when it holds nothing but this run's records (it was
/// created, or emptied at its first record); `regular` when it has a length to cut.
void FileOpened(int fd, const std::string &name, bool regular, bool cut);
/// The connected file now holds nothing but this run's records.
void FileCut();
/// The first `bytes` bytes of the connected file are whole records written out.
void RecordsWritten(std::uint64_t bytes);
/// The connected file is about to be closed.
void FileClosing();
} // namespace interruption

} // namespace rovib::textio
