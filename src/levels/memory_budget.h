// How many J may be searched at once: the bytes each J in flight needs, estimated before anything
// is allocated, against a budget of the machine's memory.
#pragma once

#include <cstddef>

namespace rovib::levels {

// The memory the searches in flight may take: half the physical memory, and no more than half the
// address space the process may have (ulimit -v); 1 GiB when neither is known.
std::size_t MemoryBudget();

// The bytes one J in flight holds at most on a grid of `points` points with `levels` levels
// sought: U, B and the running minima of its radial problem, the sweep's buffer, one wave
// function per level (with its r and a copy when wave functions are kept) and the buffer of the
// rotational constants, each as long as the grid (a level's stretch is never longer).
double BytesPerJ(std::size_t points, std::size_t levels, bool wavefunctions);

// The J to search at once: `jobs`, or fewer so that their bytes stay within `budget`; throws
// LevelError, giving both figures, when one J alone needs more.
std::size_t JInFlight(int jobs, double bytes_per_J, std::size_t budget);

} // namespace rovib::levels
