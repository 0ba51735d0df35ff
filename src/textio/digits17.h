// The 17 significant digits of a double's exact binary value, rounded with a half going up, by
// one multiplication with a 128-bit power of ten.
#pragma once

#include <cstdint>

namespace rovib::textio {

/// Rounds a positive finite `magnitude` to the 17 digits of `digits` (from 10^16 up to below
/// 10^17) times 10^(exponent - 17), a half rounding up. Returns false, leaving the rounding to an
/// exact method, where the product cannot tell: at an exact half and within about 1E-17 of a
/// half or of a power of ten, which few values are.
bool RoundToSeventeenDigits(double magnitude, std::uint64_t &digits, int &exponent);

} // namespace rovib::textio
