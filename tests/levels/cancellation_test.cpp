// LevelRequest::cancel: a flag set before or during a computation stops it with Cancelled, on the
// chosen grid and on a given one, on one thread and on several; unset, it changes nothing.
#include "levels/levels.h"
#include "levels/reference_levels.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace rovib::levels::testing {
namespace {

const Morse kCO{kCOMorseDe, kCOMorseRe, kCOMorseBeta};

TEST(Cancellation, AFlagSetBeforehandStopsTheGridChoiceAndTheSearch) {
  std::atomic<bool> cancel{true};
  LevelRequest request;
  request.cancel = &cancel;
  EXPECT_THROW(ComputeLevels(kCO, kCOMass, request), Cancelled); // in the grid choice
  request.grid = GridSpec{0.7, 3.0, 20000};
  EXPECT_THROW(ComputeLevels(kCO, kCOMass, request), Cancelled); // in the search
  cancel = false;
  const LevelTable table = ComputeLevels(kCO, kCOMass, request);
  request.cancel = nullptr;
  const LevelTable plain = ComputeLevels(kCO, kCOMass, request);
  ASSERT_EQ(plain.levels.size(), table.levels.size());
  EXPECT_EQ(plain.levels.back().E, table.levels.back().E);
}

TEST(Cancellation, AFlagSetDuringALongComputationStopsItOnEveryThread) {
  for (const int jobs : {1, 3}) {
    std::atomic<bool> cancel{false};
    LevelRequest request;
    request.cancel = &cancel;
    request.jobs = jobs;
    request.J.clear();
    for (int J = 0; J <= 3000; ++J) // a minute and more of work
      request.J.push_back(J);
    std::thread setter([&cancel] {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      cancel = true;
    });
    EXPECT_THROW(ComputeLevels(kCO, kCOMass, request), Cancelled) << jobs;
    setter.join();
  }
}

} // namespace
} // namespace rovib::levels::testing
