// Sums over the points of a grid in four interleaved parts: the parts do not wait on each other's
// additions (and the compiler can keep them in vector registers), and they are added in a fixed
// order, so a sum has the same bits on every run and thread count.
#pragma once

#include <cstddef>

namespace rovib::levels {

// sum term(i) for i in 0..n-1: the part i % 4 takes term(i) (the last n % 4 go to part 0), then
// (part 0 + part 1) + (part 2 + part 3).
template <typename Term> double SumInParts(std::size_t n, const Term &term) {
  double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
  std::size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    s0 += term(i);
    s1 += term(i + 1);
    s2 += term(i + 2);
    s3 += term(i + 3);
  }
  for (; i < n; ++i)
    s0 += term(i);
  return (s0 + s1) + (s2 + s3);
}

} // namespace rovib::levels
