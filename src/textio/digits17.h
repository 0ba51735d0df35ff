// The 17 significant digits of a double's exact binary value, rounded with a half going up, by
// one multiplication with a 128-bit power of ten.
//
// A magnitude m * 2^e is scaled by 10^q to y in [10^16, 10^17); y rounded is the 17 digits. The
// power of ten comes from a table of its first 128 bits c, cut off (not rounded), with
// 10^q = (c + t) * 2^p and 0 <= t < 1. With m below 2^64 and c at least 2^127, m * c * 2^(e + p)
// is below y by less than y * 2^-127, and keeping 64 bits after the point cuts off less than
// 2^-64 more: the fraction found is low by less than 2^-63. Only a fraction within that of 1/2
// leaves the rounding undecided. The 7 digits that follow from the 17 come from a shorter product
// of their own.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

namespace rovib::textio {

/// A positive magnitude's rounded digits `digits` (17 of them, from 10^16 up to below 10^17, or
/// 7) times 10^(exponent - count), where `decided`.
struct RoundedDigits {
  std::uint64_t digits;
  int exponent;
  bool decided;
};

namespace digits17_detail {

__extension__ typedef unsigned __int128 UInt128;

// Decimal exponents of the table: every q that scales a double's magnitude (from 4.9E-324 to
// 1.8E+308) into [10^16, 10^17), and every p that scales it into [10^6, 10^7), from -303 to 333,
// with a few to spare.
constexpr int kFirstPower = -306;
constexpr int kLastPower = 345;
constexpr std::size_t kPowerCount = kLastPower - kFirstPower + 1;

// 10^q from below: (high * 2^64 + low) * 2^binary_exponent, the high bit of `high` set.
struct PowerOfTen {
  std::uint64_t high;
  std::uint64_t low;
  int binary_exponent;
};
extern const std::array<PowerOfTen, kPowerCount> kPowersOfTen;

inline const PowerOfTen &PowerOfTenFor(int q) {
  return kPowersOfTen[static_cast<std::size_t>(q - kFirstPower)];
}

// floor(b * log10(2)) for |b| up to 1650.
constexpr int FloorLog10OfPowerOfTwo(int b) {
  return (b * 78913) >> 18;
}

// A positive finite magnitude as m * 2^e, the high bit of m set.
struct Binary {
  std::uint64_t m;
  int e;
  /// floor(log2) of the magnitude: it lies in [2^b, 2^(b + 1)).
  int Log2() const { return e + 63; }
};

inline Binary BinaryOf(double magnitude) {
  std::uint64_t bits;
  std::memcpy(&bits, &magnitude, sizeof bits);
  const int biased = static_cast<int>(bits >> 52);
  std::uint64_t m = bits & ((std::uint64_t{1} << 52) - 1);
  int e = -1074;
  if (biased != 0) {
    m |= std::uint64_t{1} << 52;
    e = biased - 1075;
  }
  const int lead = __builtin_clzll(m);
  return {m << lead, e - lead};
}

// m * 2^e * 10^q from below, with 64 bits after the point: the whole part and the fraction. For
// m in [2^63, 2^64) the whole part is below 2^64 where 10^q makes it about 10^16 to 10^18.
inline void Scale(Binary x, int q, std::uint64_t &whole, std::uint64_t &fraction) {
  const PowerOfTen &power = PowerOfTenFor(q);
  const UInt128 low_product = static_cast<UInt128>(x.m) * power.low;
  const UInt128 high_product = static_cast<UInt128>(x.m) * power.high;
  // The product's bits from the 64th up: the lowest 64 lie below what is kept.
  const UInt128 upper = high_product + (low_product >> 64);
  const int shift = -(x.e + power.binary_exponent) - 128; // from 2 to 15 here
  const UInt128 fixed = upper >> shift;
  whole = static_cast<std::uint64_t>(fixed >> 64);
  fraction = static_cast<std::uint64_t>(fixed);
}

// m * 2^e * 10^p from below, with the first 64 bits of 10^p only, where that makes about 10^6
// to 10^7: low by less than 2^-38 (the product of m and those bits is shifted right by at
// least 102).
inline void ScaleShort(Binary x, int p, std::uint64_t &whole, std::uint64_t &fraction) {
  const PowerOfTen &power = PowerOfTenFor(p);
  const UInt128 product = static_cast<UInt128>(x.m) * power.high;
  const int shift = -(x.e + power.binary_exponent + 64); // from 102 to 108 here
  whole = static_cast<std::uint64_t>(product >> shift);
  fraction = static_cast<std::uint64_t>(product >> (shift - 64));
}

// Scales x by 10^q with `scale`, and by 10^(q - 1) instead where the whole part lands at `beyond`
// or above; returns the power used.
template <typename Scaling>
inline int ScaleBelow(Binary x, int q, std::uint64_t beyond, Scaling scale, std::uint64_t &whole,
                      std::uint64_t &fraction) {
  scale(x, q, whole, fraction);
  if (whole >= beyond) {
    --q;
    scale(x, q, whole, fraction);
  }
  return q;
}

} // namespace digits17_detail

/// Rounds a positive finite `magnitude` to 17 digits, a half rounding up. Leaves the rounding
/// undecided, for an exact method, where the product cannot tell: at an exact half and within
/// about 1E-17 of a half or of a power of ten, which few values are.
inline RoundedDigits RoundToSeventeenDigits(double magnitude) {
  using namespace digits17_detail;
  constexpr std::uint64_t kLowest = 10000000000000000u;  // 10^16
  constexpr std::uint64_t kBeyond = 100000000000000000u; // 10^17
  constexpr std::uint64_t kHalf = std::uint64_t{1} << 63;
  // How much lower than the exact fraction the one found can be, in units of 2^-64, and more.
  constexpr std::uint64_t kFractionError = std::uint64_t{1} << 2;
  const Binary x = BinaryOf(magnitude);
  // 10^(16 - floor(b log10 2)) scales it into [10^16, 2 * 10^17); one power less where it lands
  // at 10^17 or above.
  std::uint64_t whole, fraction;
  const int q =
      ScaleBelow(x, 16 - FloorLog10OfPowerOfTwo(x.Log2()), kBeyond, Scale, whole, fraction);
  // Just below a power of ten, the product may fall under 10^16.
  if (whole < kLowest || whole >= kBeyond)
    return {0, 0, false};

  if (fraction >= kHalf) {
    ++whole;
  } else if (fraction >= kHalf - kFractionError) {
    return {0, 0, false};
  }
  int exponent = 17 - q;
  if (whole == kBeyond) {
    whole = kLowest;
    ++exponent;
  }
  return {whole, exponent, true};
}

/// The 7 digits of a positive finite `magnitude` that rounding first to 17 digits and then to 7,
/// each half rounding up, gives: `digits` from 10^6 up to below 10^7. The two roundings are one:
/// for the 17 digits' y, floor((floor(y + 1/2) + 5 * 10^9) / 10^10) = floor(w + 1/2 + 5 * 10^-11)
/// with w = y / 10^10, so w alone is found, from a single product. Left undecided where the
/// product's error can reach the threshold of the rounding, next to a power of ten, and where the
/// digits are 9999999 before rounding: a carry there can change the exponent the text's form is
/// chosen by, which the two roundings settle.
inline RoundedDigits RoundToSevenDigits(double magnitude) {
  using namespace digits17_detail;
  constexpr std::uint64_t kLowest = 1000000u;  // 10^6
  constexpr std::uint64_t kBeyond = 10000000u; // 10^7
  // The threshold 1/2 - 5 * 10^-11 in units of 2^-64 lies between these two integers; the exact
  // fraction is at least the one found and below it plus kError.
  constexpr std::uint64_t kThresholdAbove = (std::uint64_t{1} << 63) - 922337203u;
  constexpr std::uint64_t kThresholdBelow = kThresholdAbove - 1;
  constexpr std::uint64_t kError = std::uint64_t{1} << 28;
  const Binary x = BinaryOf(magnitude);
  // 10^p scales the magnitude into [10^6, 2 * 10^7); one power less where it lands at 10^7 or
  // above.
  std::uint64_t whole, fraction;
  const int p =
      ScaleBelow(x, 6 - FloorLog10OfPowerOfTwo(x.Log2()), kBeyond, ScaleShort, whole, fraction);
  if (whole < kLowest || whole >= kBeyond - 1)
    return {0, 0, false};
  if (fraction >= kThresholdAbove)
    ++whole;
  else if (fraction + kError > kThresholdBelow)
    return {0, 0, false};
  return {whole, 7 - p, true};
}

} // namespace rovib::textio
