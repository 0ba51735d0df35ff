// Independent tasks on a few threads.
#include "levels/task_pool.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <system_error>
#include <utility>
#include <vector>

namespace rovib::levels {

void RunTasks(std::size_t count, int jobs, const std::function<void(std::size_t)> &task,
              const ThreadStarter &start) {
  // One slot for each task: threads write to different elements, so no lock is needed, and the
  // slots are read only after the joins.
  std::vector<std::exception_ptr> failures(count);
  std::atomic<std::size_t> next{0};
  const std::function<void()> work = [&]() {
    // The atomic counter gives each index to one thread. A failure is stored, not thrown, so the
    // remaining tasks still run and no exception leaves a thread, which would end the program.
    for (std::size_t index = next++; index < count; index = next++) {
      try {
        task(index);
      } catch (...) {
        failures[index] = std::current_exception();
      }
    }
  };
  // The caller counts as one: 3 tasks and 8 jobs give 3 threads, 2 of them started here.
  const std::size_t threads = std::min(count, static_cast<std::size_t>(std::max(jobs, 1)));
  std::vector<std::thread> pool;
  pool.reserve(threads);
  for (std::size_t t = 1; t < threads; ++t) {
    try {
      pool.push_back(start ? start(work) : std::thread(work));
    } catch (const std::system_error &) {
      break; // no more threads: those started and this one share the tasks
    }
  }
  work();
  for (auto &thread : pool)
    thread.join();
  for (const auto &failure : failures)
    if (failure)
      std::rethrow_exception(failure);
}

} // namespace rovib::levels
