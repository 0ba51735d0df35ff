// The J searched at once, within a memory budget.
#include "levels/memory_budget.h"

#include "levels/levels.h"
#include "levels/note_text.h"

#include <algorithm>
#include <cmath>
#include <sys/resource.h>
#include <unistd.h>

namespace rovib::levels {
namespace {

constexpr double kPhysicalShare = 0.5;     // of the physical memory
constexpr double kAddressSpaceShare = 0.5; // of RLIMIT_AS, when it is set
constexpr double kUnknownMemory = 1 << 30; // bytes, when the system does not say
constexpr double kProblemArrays = 4;       // U, B, prefix_min, suffix_min
constexpr double kBuffers = 2;             // the sweep's psi, the rotational constants' psi1
constexpr double kKeptPerLevel = 2;        // r and psi of a kept wave function
constexpr double kGigabyte = 1e9;

} // namespace

std::size_t MemoryBudget() {
  double budget = 0;
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long page_size = sysconf(_SC_PAGESIZE);
  if (pages > 0 && page_size > 0)
    budget = kPhysicalShare * static_cast<double>(pages) * static_cast<double>(page_size);
  rlimit limit{};
  if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    const double share = kAddressSpaceShare * static_cast<double>(limit.rlim_cur);
    budget = budget > 0 ? std::min(budget, share) : share;
  }
  if (!(budget > 0))
    budget = kUnknownMemory;
  return static_cast<std::size_t>(budget);
}

double BytesPerJ(std::size_t points, std::size_t levels, bool wavefunctions) {
  const double per_level = 1 + (wavefunctions ? kKeptPerLevel : 0.0);
  return static_cast<double>(sizeof(double)) * static_cast<double>(points) *
         (kProblemArrays + kBuffers + per_level * static_cast<double>(levels));
}

std::size_t JInFlight(int jobs, double bytes_per_J, std::size_t budget) {
  if (bytes_per_J > static_cast<double>(budget))
    throw LevelError("memory: one J needs up to " + Text(bytes_per_J / kGigabyte, 3) +
                     " GB for its grid and levels, more than the " +
                     Text(static_cast<double>(budget) / kGigabyte, 3) +
                     " GB a run may take (half the physical memory, or of ulimit -v): give fewer "
                     "intervals or fewer levels, or leave the wave functions out");
  const double fits = std::floor(static_cast<double>(budget) / bytes_per_J);
  const double wanted = std::max(jobs, 1);
  return static_cast<std::size_t>(std::max(1.0, std::min(wanted, fits)));
}

} // namespace rovib::levels
