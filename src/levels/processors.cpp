#include "levels/processors.h"

#include <algorithm>
#include <cerrno>
#include <sched.h>
#include <thread>

namespace rovib::levels {

int UsableProcessors() {
  // A mask of 1024 processors, doubled while the kernel's is larger (asking the machine's count
  // first would read a file at every start).
  for (int size = 1024; size <= (1 << 20); size *= 2) {
    cpu_set_t *mask = CPU_ALLOC(static_cast<unsigned>(size));
    if (mask == nullptr)
      break;
    const std::size_t bytes = CPU_ALLOC_SIZE(static_cast<unsigned>(size));
    CPU_ZERO_S(bytes, mask);
    const int status = sched_getaffinity(0, bytes, mask);
    const int error = errno;
    const int count = status == 0 ? CPU_COUNT_S(bytes, mask) : 0;
    CPU_FREE(mask);
    if (status == 0)
      return std::max(1, count);
    if (error != EINVAL)
      break;
  }
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

} // namespace rovib::levels
