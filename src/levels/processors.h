// The number of processors this process may run on: the default number of threads of the
// program and of the module.
#pragma once

namespace rovib::levels {

/// The processors in this process's affinity mask (sched_getaffinity: a batch system's
/// allocation or `taskset`), at least 1; where the mask cannot be read, the machine's count.
int UsableProcessors();

} // namespace rovib::levels
