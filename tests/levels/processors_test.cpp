// The default number of threads: the processors of the process's affinity mask, not the
// machine's.
#include "levels/processors.h"
#include "support/test_support.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <string>
#include <unistd.h>

namespace rovib::testing {
namespace {

TEST(UsableProcessorsTest, FollowsTheAffinityMask) {
  cpu_set_t mask;
  CPU_ZERO(&mask);
  ASSERT_EQ(0, sched_getaffinity(0, sizeof mask, &mask));
  EXPECT_EQ(CPU_COUNT(&mask), levels::UsableProcessors());
  // Bound to one processor (as by taskset or a batch system's allocation), in a child.
  const ProcessResult bound = RunInChild([](int out) {
    cpu_set_t one;
    CPU_ZERO(&one);
    sched_getaffinity(0, sizeof one, &one);
    int first = 0;
    while (!CPU_ISSET(first, &one))
      ++first;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    const std::string count = sched_setaffinity(0, sizeof one, &one) == 0
                                  ? std::to_string(levels::UsableProcessors())
                                  : "setaffinity failed";
    (void)!write(out, count.data(), count.size());
  });
  EXPECT_EQ(0, bound.status);
  EXPECT_EQ("1", bound.out);
}

} // namespace
} // namespace rovib::testing
