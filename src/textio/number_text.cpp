// Number texts of the free-format records: integers, and single and double values rounded
// first to 17 significant digits and then to 7 or 16, each half rounding up.
#include "textio/number_text.h"

#include "textio/digits17.h"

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

// A positive magnitude as 0.d1 d2 ... d17 times 10^exponent, d1 not zero: `digits` holds
// d1 ... d17 as an integer from 10^16 up to below 10^17.
struct FirstDigits {
  std::uint64_t digits;
  int exponent;
};

// 10^n for n from 0 to 17.
constexpr std::uint64_t kPowersOfTen[] = {1u,
                                          10u,
                                          100u,
                                          1000u,
                                          10000u,
                                          100000u,
                                          1000000u,
                                          10000000u,
                                          100000000u,
                                          1000000000u,
                                          10000000000u,
                                          100000000000u,
                                          1000000000000u,
                                          10000000000000u,
                                          100000000000000u,
                                          1000000000000000u,
                                          10000000000000000u,
                                          100000000000000000u};

// The texts of 00 to 99.
constexpr char kDigitPairs[] = "00010203040506070809101112131415161718192021222324252627282930"
                               "31323334353637383940414243444546474849505152535455565758596061"
                               "6263646566676869707172737475767778798081828384858687888990919293"
                               "949596979899";

// The 8 digit characters of `value` (below 10^8), leading zeros included, as the bytes of one
// 64-bit word in memory order. The four groups of two digits and then the eight digits are
// split in parallel, each in its own lane of the word: quotients by 100 and by 10 come from
// multiplications that are exact for every lane's range (10486 / 2^20 for 0 to 9999, 103 / 2^10
// for 0 to 99).
std::uint64_t EightDigitBytes(std::uint32_t value) {
  // Lanes of 32 bits: the first four digits, then the last four.
  const std::uint64_t fours = (value / 10000) | (static_cast<std::uint64_t>(value % 10000) << 32);
  const std::uint64_t hundreds = ((fours * 10486) >> 20) & 0x0000007f0000007fu;
  // Lanes of 16 bits: the four groups of two digits in order.
  const std::uint64_t twos = ((fours - 100 * hundreds) << 16) + hundreds;
  const std::uint64_t tens = ((twos * 103) >> 10) & 0x000f000f000f000fu;
  // Lanes of 8 bits: the eight digits in order.
  std::uint64_t ones = ((twos - 10 * tens) << 8) + tens;
  if constexpr (__BYTE_ORDER__ == __ORDER_BIG_ENDIAN__)
    ones = __builtin_bswap64(ones);
  return ones + 0x3030303030303030u; // '0' in every byte
}

// Writes the 8 digits of `value` (below 10^8), leading zeros included.
void WriteEightDigits(std::uint32_t value, char *out) {
  const std::uint64_t bytes = EightDigitBytes(value);
  std::memcpy(out, &bytes, sizeof bytes);
}

// The 17 digits of a positive finite magnitude from std::to_chars, for the few values that the
// product with a power of ten leaves undecided. std::to_chars gives the 17 digits correctly rounded
// from the exact binary value, but with an exact half rounding to even. Where the two rules differ,
// the result of the second rounding does not: an exact half at the 17th digit is m * 5^j / 2 with m
// odd and j >= 1 (doubles and widened singles have too few bits for j = 0), so the digit before the
// half is 2 or 7. Rounding up makes it 3 or 8, rounding to even 2 or 8; neither carries, and the
// cut to at most 16 digits that follows looks only at whether that digit is 5 or more.
[[gnu::noinline]] FirstDigits ExactFirstDigits(double magnitude) {
  FirstDigits result;
  // "d.dddddddddddddddde+XX": 17 digits, then the exponent of d.
  char buffer[32];
  const std::to_chars_result written = std::to_chars(
      buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific, kFirstDigits - 1);
  result.digits = static_cast<std::uint64_t>(buffer[0] - '0');
  for (int index = 2; index < kFirstDigits + 1; ++index)
    result.digits = result.digits * 10 + static_cast<std::uint64_t>(buffer[index] - '0');
  const char *cursor = buffer + kFirstDigits + 2; // the exponent's sign, after the 'e'
  const bool negative_exponent = *cursor == '-';
  int exponent = 0;
  for (++cursor; cursor < written.ptr; ++cursor)
    exponent = exponent * 10 + (*cursor - '0');
  result.exponent = (negative_exponent ? -exponent : exponent) + 1;
  return result;
}

// Rounds a positive finite magnitude to 17 significant digits, a half rounding up.
FirstDigits RoundToFirstDigits(double magnitude) {
  FirstDigits result;
  if (RoundToSeventeenDigits(magnitude, result.digits, result.exponent))
    return result;
  return ExactFirstDigits(magnitude);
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

// Writes "E", the sign and at least `min_digits` (2 or 3) digits of an exponent below 1000.
char *WriteExponent(int exponent, int min_digits, char *out) {
  *out++ = 'E';
  *out++ = exponent < 0 ? '-' : '+';
  const int magnitude = exponent < 0 ? -exponent : exponent;
  if (magnitude >= 100 || min_digits > 2)
    *out++ = static_cast<char>('0' + magnitude / 100);
  std::memcpy(out, kDigitPairs + 2 * (magnitude % 100), 2);
  return out + 2;
}

// The text of a finite double (a widened single included) given by its bits. Writes up to
// kNumberTextCapacity bytes at `out`; those beyond the returned length are not part of the text.
template <const RealLayout &Layout> std::size_t FormatFinite(std::uint64_t bits, char *out) {
  constexpr int kKept = Layout.significant_digits;
  static_assert(kKept == 7 || kKept == 16, "the digits are written in groups of eight");
  static_assert(Layout.fraction_digits == kKept - 1, "the fixed form keeps every digit");
  // Copies of whole groups of eight move the fraction: what they write beyond the text's length
  // is overwritten or left beyond it.
  constexpr std::size_t kFractionCopy = kKept == 7 ? 8 : 16;
  char *cursor = out;
  const std::uint64_t magnitude_bits = bits & ~kDoubleSignBit;
  if (magnitude_bits == 0) {
    // Zero, of either sign: "0.", zeros, and a zero exponent.
    *cursor++ = '0';
    *cursor++ = '.';
    std::memset(cursor, '0', static_cast<std::size_t>(Layout.fraction_digits));
    cursor += Layout.fraction_digits;
    cursor = WriteExponent(0, Layout.exponent_digits, cursor);
    return static_cast<std::size_t>(cursor - out);
  }

  const FirstDigits first = RoundToFirstDigits(DoubleOf(magnitude_bits));
  int exponent = first.exponent;
  // The form follows from the exponent of the first rounding and does not change after it. A
  // fixed text has at least one whole digit, so it keeps all the layout's digits, as the other
  // form does.
  const bool fixed = exponent >= kFirstFixedExponent && exponent <= kLastFixedExponent;
  // The second rounding: a half (the first digit cut off 5 or more) rounds up.
  constexpr std::uint64_t kCut = kPowersOfTen[kFirstDigits - kKept];
  std::uint64_t digits = (first.digits + kCut / 2) / kCut;
  if (digits == kPowersOfTen[kKept]) {
    // The carry ran out of the first digit: 10^exponent, one digit longer.
    digits = kPowersOfTen[kKept - 1];
    ++exponent;
  }
  // The kept digits, then zeros as far as the copies of the longest fixed form reach: a whole
  // part of at most 8 digits.
  char text[8 + kFractionCopy];
  if constexpr (kKept == 7) {
    WriteEightDigits(static_cast<std::uint32_t>(digits * 10), text);
  } else {
    WriteEightDigits(static_cast<std::uint32_t>(digits / 100000000u), text);
    WriteEightDigits(static_cast<std::uint32_t>(digits % 100000000u), text + 8);
  }
  std::memset(text + kKept, '0', sizeof text - static_cast<std::size_t>(kKept));

  if ((bits & kDoubleSignBit) != 0)
    *cursor++ = '-';
  const auto fraction = static_cast<std::size_t>(Layout.fraction_digits);
  if (fixed) {
    // At most 8 whole digits.
    const auto whole = static_cast<std::size_t>(exponent);
    std::memcpy(cursor, text, 8);
    cursor += whole;
    *cursor++ = '.';
    std::memcpy(cursor, text + whole, kFractionCopy);
    cursor += fraction;
  } else {
    *cursor++ = text[0];
    *cursor++ = '.';
    std::memcpy(cursor, text + 1, kFractionCopy);
    cursor += fraction;
    cursor = WriteExponent(exponent - 1, Layout.exponent_digits, cursor);
  }
  return static_cast<std::size_t>(cursor - out);
}

// The text of a double given by its bits, in `Layout`.
template <const RealLayout &Layout> std::size_t FormatDoubleBits(std::uint64_t bits, char *out) {
  if ((bits & kDoubleExponentMask) == kDoubleExponentMask) {
    const std::uint64_t fraction = bits & kDoubleFractionMask;
    return FormatSpecial(SpecialName((bits & kDoubleSignBit) != 0, fraction == 0,
                                     (fraction & kDoubleQuietBit) != 0,
                                     (fraction & ~kDoubleQuietBit) != 0),
                         Layout.special_width, out);
  }
  return FormatFinite<Layout>(bits, out);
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
  return FormatFinite<kSingleLayout>(BitsOf(static_cast<double>(value)), out);
}

std::size_t FormatSingle(SingleLayout value, char *out) {
  return FormatDoubleBits<kSingleLayout>(BitsOf(value.value), out);
}

std::size_t FormatDouble(double value, char *out) {
  return FormatDoubleBits<kDoubleLayout>(BitsOf(value), out);
}

} // namespace rovib::textio
