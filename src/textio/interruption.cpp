// Interruption of a run by SIGINT, SIGTERM or SIGHUP: the file being written is left at its last
// complete record, one line on standard error names it, and the process ends with status
// 128 + the signal's number.
#include "textio/interruption.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstring>
#include <unistd.h>

namespace rovib::textio {
namespace {

// What the handler knows of the file channel. Only the main flow writes these, and it sets the
// descriptor last when a file is connected and first when it goes, so the handler never sees a
// name or a length that belongs to another file.
constexpr std::size_t kNameRoom = 256;
volatile std::sig_atomic_t channel_fd = -1;
volatile std::sig_atomic_t channel_regular = 0;
volatile std::sig_atomic_t channel_cut = 0;
char channel_name[kNameRoom];
volatile std::sig_atomic_t channel_name_length = 0;
std::atomic<std::uint64_t> channel_complete{0};
static_assert(std::atomic<std::uint64_t>::is_always_lock_free,
              "the handler reads the length without a lock");

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

const char *SignalName(int signal) {
  switch (signal) {
  case SIGINT:
    return "SIGINT";
  case SIGTERM:
    return "SIGTERM";
  case SIGHUP:
    return "SIGHUP";
  default:
    return "a signal";
  }
}

// Only async-signal-safe calls: ftruncate, write and _exit.
void Put(const char *text, std::size_t length) {
  while (length > 0) {
    const ssize_t written = ::write(2, text, length);
    if (written <= 0)
      return;
    text += written;
    length -= static_cast<std::size_t>(written);
  }
}

void Put(const char *text) {
  Put(text, std::strlen(text));
}

void OnInterruption(int signal) {
  const int fd = channel_fd;
  const bool incomplete = fd >= 0 && channel_cut != 0 && channel_regular != 0;
  if (incomplete)
    (void)::ftruncate(fd, static_cast<off_t>(channel_complete.load()));
  Put("rovib: interrupted by ");
  Put(SignalName(signal));
  if (incomplete) {
    Put("; ");
    Put(channel_name, static_cast<std::size_t>(channel_name_length));
    Put(" is incomplete, cut at its last complete record");
  }
  Put("\n");
  ::_exit(128 + signal);
}

} // namespace

void HandleInterruptions() {
  struct sigaction action {};
  action.sa_handler = &OnInterruption;
  sigemptyset(&action.sa_mask);
  for (const int signal : kSignals)
    sigaddset(&action.sa_mask, signal);
  for (const int signal : kSignals) {
    struct sigaction before {};
    if (sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN)
      continue;
    sigaction(signal, &action, nullptr);
  }
}

namespace interruption {

void FileOpened(int fd, const std::string &name, bool regular, bool cut) {
  channel_fd = -1;
  const std::size_t length = std::min(name.size(), kNameRoom);
  std::memcpy(channel_name, name.data(), length);
  channel_name_length = static_cast<std::sig_atomic_t>(length);
  channel_regular = regular ? 1 : 0;
  channel_cut = cut ? 1 : 0;
  channel_complete.store(0);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  channel_fd = fd;
}

void FileCut() {
  channel_complete.store(0);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  channel_cut = 1;
}

void RecordsWritten(std::uint64_t bytes) {
  channel_complete.store(bytes);
}

void FileClosing() {
  channel_fd = -1;
  std::atomic_signal_fence(std::memory_order_seq_cst);
}

} // namespace interruption

} // namespace rovib::textio
