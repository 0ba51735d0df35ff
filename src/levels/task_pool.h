// Independent tasks on a few threads: the calling thread works too, and a thread that cannot be
// started leaves its share to the others.
#pragma once

#include <cstddef>
#include <functional>
#include <thread>

namespace rovib::levels {

// Starts a thread running `work` (std::thread's constructor; a test may fail it on purpose).
using ThreadStarter = std::function<std::thread(std::function<void()> work)>;

// Runs task(0..count-1) on up to `jobs` threads, the calling thread one of them; the first
// failure (by task number) is rethrown once all have run. When `start` throws std::system_error
// (the system has no thread to give), the tasks run on the threads started so far, down to the
// calling thread alone: each task's result depends on its inputs only, so nothing changes.
void RunTasks(std::size_t count, int jobs, const std::function<void(std::size_t)> &task,
              const ThreadStarter &start = {});

} // namespace rovib::levels
