// The table of powers of ten of the 17-digit rounding, worked out exactly when the program is
// compiled.
#include "textio/digits17.h"

namespace rovib::textio::digits17_detail {
namespace {

// An unsigned integer of 1280 bits, least significant limb first: room for 10^345, and for
// 2^1279 / 10^306 to keep more than 128 bits.
constexpr int kLimbs = 20;
constexpr int kBits = 64 * kLimbs;
struct BigNumber {
  std::uint64_t limb[kLimbs];
};

constexpr void MultiplyByTen(BigNumber &number) {
  std::uint64_t carry = 0;
  for (std::uint64_t &limb : number.limb) {
    const UInt128 product = static_cast<UInt128>(limb) * 10 + carry;
    limb = static_cast<std::uint64_t>(product);
    carry = static_cast<std::uint64_t>(product >> 64);
  }
}

// Replaces the number by its quotient by ten, the remainder dropped: repeated, the quotients
// stay the exact integer parts of the number over the powers of ten.
constexpr void DivideByTen(BigNumber &number) {
  std::uint64_t remainder = 0;
  for (int index = kLimbs - 1; index >= 0; --index) {
    const UInt128 part = (static_cast<UInt128>(remainder) << 64) | number.limb[index];
    number.limb[index] = static_cast<std::uint64_t>(part / 10);
    remainder = static_cast<std::uint64_t>(part % 10);
  }
}

constexpr std::uint64_t LimbAt(const BigNumber &number, int index) {
  return index >= 0 && index < kLimbs ? number.limb[index] : 0;
}

// The 64 bits of the number from bit `position` up (bits below 0 are zeros).
constexpr std::uint64_t BitsFrom(const BigNumber &number, int position) {
  const int index = position >= 0 ? position / 64 : -((63 - position) / 64);
  const int offset = position - 64 * index;
  if (offset == 0)
    return LimbAt(number, index);
  return (LimbAt(number, index) >> offset) | (LimbAt(number, index + 1) << (64 - offset));
}

// The first 128 bits of number * 2^scale, cut off.
constexpr PowerOfTen LeadingBits(const BigNumber &number, int scale) {
  int top = kLimbs - 1;
  while (number.limb[top] == 0)
    --top;
  const int length = 64 * top + 64 - __builtin_clzll(number.limb[top]);
  return {BitsFrom(number, length - 64), BitsFrom(number, length - 128), length - 128 + scale};
}

constexpr std::array<PowerOfTen, kPowerCount> MakePowersOfTen() {
  std::array<PowerOfTen, kPowerCount> powers{};
  BigNumber exact{};
  exact.limb[0] = 1;
  for (int q = 0; q <= kLastPower; ++q) {
    powers[static_cast<std::size_t>(q - kFirstPower)] = LeadingBits(exact, 0);
    MultiplyByTen(exact);
  }
  // 10^-n from the integer part of 2^(kBits - 1) / 10^n.
  BigNumber quotient{};
  quotient.limb[kLimbs - 1] = std::uint64_t{1} << 63;
  for (int q = -1; q >= kFirstPower; --q) {
    DivideByTen(quotient);
    powers[static_cast<std::size_t>(q - kFirstPower)] = LeadingBits(quotient, 1 - kBits);
  }
  return powers;
}

} // namespace

constexpr std::array<PowerOfTen, kPowerCount> kPowersOfTen = MakePowersOfTen();

} // namespace rovib::textio::digits17_detail
