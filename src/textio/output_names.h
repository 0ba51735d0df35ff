// How an output name is opened without being led elsewhere: what stands under the name decides
// whether it is written, judged on the opened descriptor, and one run at a time writes in a
// folder.
#pragma once

#include <string>

namespace rovib::textio {

/// What opening an output name came to.
struct OutputOpening {
  int fd = -1;          // the open descriptor, or -1
  int access = 0;       // O_RDWR, O_RDONLY or O_WRONLY: the access granted
  bool created = false; // the file did not exist and was created empty
  unsigned mode = 0;    // the st_mode of what was opened, when fd is not -1
  int error = 0;        // the errno of a failed open, when fd is -1 and refusal is 0
  int refusal = 0;      // the report number of a name refused for what stands under it
};

/// Opens `path` for the file channel, never cutting it: an absent name is created; a regular
/// file of one link and a character device (also through symbolic links) are opened with the
/// most access granted of reading and writing, reading only, writing only. Anything else under
/// the name is refused with its report number before a byte is written to it.
OutputOpening OpenOutputName(const std::string &path);

/// Takes the exclusive lock of the folder that holds `path` for as long as the returned
/// descriptor stays open. Returns -1 when the lock is held by another run (`held_elsewhere`
/// set), or when the folder gives no lock at all (it cannot be opened, or its file system keeps
/// no locks): a run then goes on without one.
int LockFolderOf(const std::string &path, bool &held_elsewhere);

} // namespace rovib::textio
