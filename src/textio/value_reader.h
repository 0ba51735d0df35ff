// The free-format value reader: read requests that fill lists of doubles from standard input.
#pragma once

#include "textio/run_end.h"

#include <initializer_list>

namespace rovib::textio {

/// Reads the run's numbers from one input descriptor in read requests of free-format values.
class ValueReader {
public:
  /// Reads from `input_fd` (standard input in the program); reports failures to `run_end`.
  explicit ValueReader(RunEnd &run_end, int input_fd = 0);
  ValueReader(const ValueReader &) = delete;
  ValueReader &operator=(const ValueReader &) = delete;
  ~ValueReader();

  /// One read request: fills `items` in order from the input, starting on a new line and
  /// discarding the rest of the line where it stops. A null value leaves its item unchanged.
  void ReadItems(std::initializer_list<double *> items);

private:
  // Implementation state; see value_reader.cpp.
  RunEnd &run_end_;
  int input_fd_;
};

} // namespace rovib::textio
