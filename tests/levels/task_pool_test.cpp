// Tasks when the system gives fewer threads than asked (ulimit -v, a process limit): they run on
// the threads that could be started, down to the calling thread alone, with the same results.
#include "levels/task_pool.h"

#include <cstddef>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace rovib::levels::testing {
namespace {

// A thread starter that starts `threads` threads and then fails as std::thread does when the
// system has none left.
ThreadStarter FailingAfter(int threads) {
  return [threads, started = 0](std::function<void()> work) mutable {
    if (started == threads)
      throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    ++started;
    return std::thread(std::move(work));
  };
}

TEST(LevelsTaskPool, ThreadsThatCannotStartLeaveTheirTasksToTheOthers) {
  constexpr std::size_t kTasks = 100;
  std::vector<double> expected(kTasks);
  for (std::size_t k = 0; k < kTasks; ++k)
    expected[k] = static_cast<double>(k * k) + 0.5;
  for (int started : {0, 1, 3}) {
    SCOPED_TRACE(std::to_string(started) + " threads start of 7 asked");
    std::vector<double> results(kTasks, -1);
    RunTasks(
        kTasks, 8, [&results](std::size_t k) { results[k] = static_cast<double>(k * k) + 0.5; },
        FailingAfter(started));
    EXPECT_EQ(expected, results);
  }
}

TEST(LevelsTaskPool, TheFirstFailureByTaskNumberIsRethrownWhateverTheThreads) {
  for (int started : {0, 2, 7}) {
    SCOPED_TRACE(std::to_string(started) + " threads start");
    std::vector<int> ran(20, 0);
    try {
      RunTasks(
          20, 8,
          [&ran](std::size_t k) {
            ran[k] = 1;
            if (k == 5 || k == 12)
              throw std::runtime_error("task " + std::to_string(k));
          },
          FailingAfter(started));
      ADD_FAILURE() << "no failure rethrown";
    } catch (const std::runtime_error &error) {
      EXPECT_STREQ("task 5", error.what());
    }
    EXPECT_EQ(std::vector<int>(20, 1), ran); // every task ran
  }
}

} // namespace
} // namespace rovib::levels::testing
