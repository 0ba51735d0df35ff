// Number texts of the free-format records: integers, and single and double values rounded
// first to 17 significant digits and then to 7 or 16, each half rounding up.
#include "textio/number_text.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace rovib::textio {
namespace {

// How the text of one kind of real value is laid out.
struct RealLayout {
  int significant_digits;    // the most digits kept after the second rounding
  int fraction_digits;       // digits after the point
  int exponent_digits;       // the fewest digits of the exponent
  std::size_t special_width; // the field less 2: what the text of an infinity or NaN fills
};

constexpr RealLayout kSingleLayout{7, 6, 2, 13};
constexpr RealLayout kDoubleLayout{16, 15, 3, 22};

// The first rounding keeps this many significant digits.
constexpr int kFirstDigits = 17;
// Magnitudes 0.1 * 10^E with 1 <= E <= 7, that is from 1 up to below 10000000, are written
// with a point and no exponent.
constexpr int kFirstFixedExponent = 1;
constexpr int kLastFixedExponent = 7;

constexpr std::uint64_t kDoubleSignBit = std::uint64_t{1} << 63;
constexpr std::uint64_t kDoubleExponentMask = std::uint64_t{0x7ff} << 52;
constexpr std::uint64_t kDoubleFractionMask = (std::uint64_t{1} << 52) - 1;
constexpr std::uint64_t kDoubleQuietBit = std::uint64_t{1} << 51;

constexpr std::uint32_t kSingleSignBit = std::uint32_t{1} << 31;
constexpr std::uint32_t kSingleExponentMask = std::uint32_t{0xff} << 23;
constexpr std::uint32_t kSingleFractionMask = (std::uint32_t{1} << 23) - 1;
constexpr std::uint32_t kSingleQuietBit = std::uint32_t{1} << 22;

std::uint64_t BitsOf(double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

std::uint32_t BitsOf(float value) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

double DoubleOf(std::uint64_t bits) {
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// A positive magnitude as 0.d1 d2 ... d17 times 10^exponent, d1 not zero.
struct FirstDigits {
  char digits[kFirstDigits];
  int exponent;
};

// Rounds a positive finite magnitude to 17 significant digits, a half rounding up.
//
// std::to_chars gives the 17 digits correctly rounded from the exact binary value, but with an
// exact half rounding to even. Where the two rules differ, the result of the second rounding does
// not: an exact half at the 17th digit is m * 5^j / 2 with m odd and j >= 1 (doubles and widened
// singles have too few bits for j = 0), so the digit before the half is 2 or 7. Rounding up makes
// it 3 or 8, rounding to even 2 or 8; neither carries, and the cut to at most 16 digits that
// follows looks only at whether that digit is 5 or more.
FirstDigits RoundToFirstDigits(double magnitude) {
  // "d.dddddddddddddddde+XX": 17 digits, then the exponent of d.
  char buffer[32];
  const std::to_chars_result written = std::to_chars(
      buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific, kFirstDigits - 1);
  FirstDigits result;
  result.digits[0] = buffer[0];
  std::memcpy(result.digits + 1, buffer + 2, kFirstDigits - 1);
  const char *cursor = buffer + kFirstDigits + 2; // the exponent's sign, after the 'e'
  const bool negative_exponent = *cursor == '-';
  int exponent = 0;
  for (++cursor; cursor < written.ptr; ++cursor)
    exponent = exponent * 10 + (*cursor - '0');
  result.exponent = (negative_exponent ? -exponent : exponent) + 1;
  return result;
}

// Fills `out` with `name` and then "." up to `width` characters.
std::size_t FormatSpecial(const char *name, std::size_t width, char *out) {
  const std::size_t length = std::strlen(name);
  std::memcpy(out, name, length);
  std::memset(out + length, '.', width - length);
  return width;
}

// The name of an infinity or NaN: "1#INF", "1#QNAN", "1#SNAN", or "1#IND" for the negative quiet
// NaN without payload bits.
const char *SpecialName(bool negative, bool infinity, bool quiet, bool payload) {
  if (infinity)
    return "1#INF";
  if (!quiet)
    return "1#SNAN";
  return negative && !payload ? "1#IND" : "1#QNAN";
}

char *WriteExponent(int exponent, int min_digits, char *out) {
  *out++ = 'E';
  *out++ = exponent < 0 ? '-' : '+';
  int magnitude = exponent < 0 ? -exponent : exponent;
  char reversed[8];
  int count = 0;
  do {
    reversed[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  for (; count < min_digits; ++count)
    reversed[count] = '0';
  while (count > 0)
    *out++ = reversed[--count];
  return out;
}

// The text of a finite double (a widened single included) given by its bits.
std::size_t FormatFinite(std::uint64_t bits, const RealLayout &layout, char *out) {
  char *cursor = out;
  const std::uint64_t magnitude_bits = bits & ~kDoubleSignBit;
  if (magnitude_bits == 0) {
    // Zero, of either sign: "0.", zeros, and a zero exponent.
    *cursor++ = '0';
    *cursor++ = '.';
    std::memset(cursor, '0', static_cast<std::size_t>(layout.fraction_digits));
    cursor += layout.fraction_digits;
    cursor = WriteExponent(0, layout.exponent_digits, cursor);
    return static_cast<std::size_t>(cursor - out);
  }

  FirstDigits first = RoundToFirstDigits(DoubleOf(magnitude_bits));
  int exponent = first.exponent;
  // The form follows from the exponent of the first rounding and does not change after it.
  const bool fixed = exponent >= kFirstFixedExponent && exponent <= kLastFixedExponent;
  const int kept = fixed ? std::min(layout.significant_digits, exponent + layout.fraction_digits)
                         : layout.significant_digits;
  if (first.digits[kept] >= '5') {
    int at = kept - 1;
    while (at >= 0 && first.digits[at] == '9')
      first.digits[at--] = '0';
    if (at >= 0) {
      ++first.digits[at];
    } else {
      // The carry ran out of the first digit: 10^exponent, one digit longer.
      first.digits[0] = '1';
      ++exponent;
    }
  }
  std::memset(first.digits + kept, '0', static_cast<std::size_t>(kFirstDigits - kept));
  const auto digit_at = [&first](int index) {
    return index < kFirstDigits ? first.digits[index] : '0';
  };

  if ((bits & kDoubleSignBit) != 0)
    *cursor++ = '-';
  if (fixed) {
    for (int index = 0; index < exponent; ++index)
      *cursor++ = digit_at(index);
    *cursor++ = '.';
    for (int index = exponent; index < exponent + layout.fraction_digits; ++index)
      *cursor++ = digit_at(index);
  } else {
    *cursor++ = first.digits[0];
    *cursor++ = '.';
    for (int index = 1; index <= layout.fraction_digits; ++index)
      *cursor++ = digit_at(index);
    cursor = WriteExponent(exponent - 1, layout.exponent_digits, cursor);
  }
  return static_cast<std::size_t>(cursor - out);
}

// The text of a double given by its bits, in `layout`.
std::size_t FormatDoubleBits(std::uint64_t bits, const RealLayout &layout, char *out) {
  if ((bits & kDoubleExponentMask) == kDoubleExponentMask) {
    const std::uint64_t fraction = bits & kDoubleFractionMask;
    return FormatSpecial(SpecialName((bits & kDoubleSignBit) != 0, fraction == 0,
                                     (fraction & kDoubleQuietBit) != 0,
                                     (fraction & ~kDoubleQuietBit) != 0),
                         layout.special_width, out);
  }
  return FormatFinite(bits, layout, out);
}

} // namespace

std::size_t FormatInteger(std::int32_t value, char *out) {
  const std::to_chars_result written = std::to_chars(out, out + kNumberTextCapacity, value);
  return static_cast<std::size_t>(written.ptr - out);
}

std::size_t FormatSingle(float value, char *out) {
  // Infinities and NaNs are told apart on the single's own bits: widening a signalling NaN
  // would make it quiet (and raise the invalid-operation exception).
  const std::uint32_t bits = BitsOf(value);
  if ((bits & kSingleExponentMask) == kSingleExponentMask) {
    const std::uint32_t fraction = bits & kSingleFractionMask;
    return FormatSpecial(SpecialName((bits & kSingleSignBit) != 0, fraction == 0,
                                     (fraction & kSingleQuietBit) != 0,
                                     (fraction & ~kSingleQuietBit) != 0),
                         kSingleLayout.special_width, out);
  }
  return FormatFinite(BitsOf(static_cast<double>(value)), kSingleLayout, out);
}

std::size_t FormatSingle(SingleLayout value, char *out) {
  return FormatDoubleBits(BitsOf(value.value), kSingleLayout, out);
}

std::size_t FormatDouble(double value, char *out) {
  return FormatDoubleBits(BitsOf(value), kDoubleLayout, out);
}

} // namespace rovib::textio
