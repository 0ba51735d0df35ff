// Number texts of the free-format records: integers, and single and double values rounded
// first to 17 significant digits and then to 7 or 16, each half rounding up.
#include "textio/number_text.h"

#include "textio/digits17.h"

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

// Eight bytes of text as one 64-bit word, the first byte in the lowest 8 bits.
using TextWord = std::uint64_t;

// Stores the 8 bytes of `word` at `out`.
void StoreWord(char *out, TextWord word) {
  if constexpr (__BYTE_ORDER__ == __ORDER_BIG_ENDIAN__)
    word = __builtin_bswap64(word);
  std::memcpy(out, &word, sizeof word);
}

// The bytes of `high` and `low` together (`low` first), from byte `offset` (0 to 8) on.
TextWord BytesFrom(TextWord low, TextWord high, int offset) {
  __extension__ typedef unsigned __int128 Pair;
  return static_cast<TextWord>((static_cast<Pair>(high) << 64 | low) >> (8 * offset));
}

constexpr TextWord kZeroBytes = 0x3030303030303030u; // "00000000"

// The 8 digit characters of `value` (below 10^8), leading zeros included. The four groups of two
// digits and then the eight digits are split in parallel, each in its own lane of the word:
// quotients by 100 and by 10 come from multiplications that are exact for every lane's range
// (10486 / 2^20 for 0 to 9999, 103 / 2^10 for 0 to 99).
TextWord EightDigits(std::uint32_t value) {
  // Lanes of 32 bits: the first four digits, then the last four.
  const std::uint64_t fours = (value / 10000) | (static_cast<std::uint64_t>(value % 10000) << 32);
  const std::uint64_t hundreds = ((fours * 10486) >> 20) & 0x0000007f0000007fu;
  // Lanes of 16 bits: the four groups of two digits in order.
  const std::uint64_t twos = ((fours - 100 * hundreds) << 16) + hundreds;
  const std::uint64_t tens = ((twos * 103) >> 10) & 0x000f000f000f000fu;
  // Lanes of 8 bits: the eight digits in order.
  return ((twos - 10 * tens) << 8) + tens + kZeroBytes;
}

// "E", the sign and the digits of an exponent below 1000, at least `min_digits` (2 or 3) of
// them, as bytes; `length` is set to their count.
TextWord ExponentBytes(int exponent, int min_digits, std::size_t &length) {
  const unsigned magnitude = static_cast<unsigned>(exponent < 0 ? -exponent : exponent);
  TextWord word = TextWord{'E'} | (exponent < 0 ? TextWord{'-'} : TextWord{'+'}) << 8;
  int place = 16;
  if (magnitude >= 100 || min_digits > 2) {
    word |= TextWord{'0' + magnitude / 100} << place;
    place += 8;
  }
  word |= TextWord{'0' + magnitude / 10 % 10} << place;
  word |= TextWord{'0' + magnitude % 10} << (place + 8);
  length = static_cast<std::size_t>(place / 8 + 2);
  return word;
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
[[gnu::always_inline]] inline FirstDigits RoundToFirstDigits(double magnitude) {
  const RoundedDigits rounded = RoundToSeventeenDigits(magnitude);
  if (rounded.decided)
    return {rounded.digits, rounded.exponent};
  return ExactFirstDigits(magnitude);
}

// Fills `out` with `name` and then "." up to `width` characters.
void WriteSpecial(const char *name, std::size_t width, char *out) {
  const std::size_t length = std::strlen(name);
  std::memcpy(out, name, length);
  std::memset(out + length, '.', width - length);
}

// What the text of a real value is, decided before a byte of it is written, so that it can be
// laid where it is to end.
struct RealText {
  enum class Form : std::uint8_t { Special, Zero, Fixed, Exponent } form;
  bool negative;
  int whole_digits;          // Fixed: the count of digits before the point
  std::uint64_t digits;      // Fixed and Exponent: the kept digits
  const char *special_name;  // Special: the name before the dots
  TextWord exponent_bytes;   // Exponent: "E", its sign and digits
  std::size_t exponent_size; // Exponent: their count
  std::size_t length;
};

// The text of an infinity or NaN, whose significand's bits below the exponent are `fraction`
// (`quiet` the quiet bit): "1#INF", "1#QNAN", "1#SNAN", or "1#IND" for the negative quiet NaN
// without payload bits, then dots up to `width`.
template <typename Bits>
RealText SpecialText(bool negative, Bits fraction, Bits quiet, std::size_t width) {
  RealText text{};
  text.form = RealText::Form::Special;
  if (fraction == 0)
    text.special_name = "1#INF";
  else if ((fraction & quiet) == 0)
    text.special_name = "1#SNAN";
  else
    text.special_name = negative && (fraction & ~quiet) == 0 ? "1#IND" : "1#QNAN";
  text.length = width;
  return text;
}

// The text of a finite nonzero value of the sign `negative`, from its kept digits and exponent
// (0.d1 d2 ... times 10^exponent) and its form.
template <const RealLayout &Layout>
[[gnu::always_inline]] inline RealText TextOfDigits(bool negative, std::uint64_t digits,
                                                    int exponent, bool fixed) {
  RealText text{};
  text.negative = negative;
  text.digits = digits;
  const auto sign = static_cast<std::size_t>(negative);
  const auto fraction = static_cast<std::size_t>(Layout.fraction_digits);
  if (fixed) {
    text.form = RealText::Form::Fixed;
    text.whole_digits = exponent;
    text.length = sign + static_cast<std::size_t>(exponent) + 1 + fraction;
  } else {
    text.form = RealText::Form::Exponent;
    text.exponent_bytes = ExponentBytes(exponent - 1, Layout.exponent_digits, text.exponent_size);
    text.length = sign + 2 + fraction + text.exponent_size;
  }
  return text;
}

// Whether a value whose first rounding has the exponent `exponent` is written in the fixed form.
constexpr bool IsFixed(int exponent) {
  return exponent >= kFirstFixedExponent && exponent <= kLastFixedExponent;
}

// The text of a finite nonzero double (a widened single included) given by its bits.
template <const RealLayout &Layout>
[[gnu::always_inline]] inline RealText DecideFinite(std::uint64_t bits) {
  constexpr int kKept = Layout.significant_digits;
  static_assert(kKept == 7 || kKept == 16, "the digits are written in groups of eight");
  static_assert(Layout.fraction_digits == kKept - 1, "the fixed form keeps every digit");
  const bool negative = (bits & kDoubleSignBit) != 0;
  const double magnitude = DoubleOf(bits & ~kDoubleSignBit);
  if constexpr (kKept == 7) {
    // Most values have their 7 digits from one short product.
    const RoundedDigits seven = RoundToSevenDigits(magnitude);
    if (seven.decided)
      return TextOfDigits<Layout>(negative, seven.digits, seven.exponent, IsFixed(seven.exponent));
  }
  const FirstDigits first = RoundToFirstDigits(magnitude);
  int exponent = first.exponent;
  // The form follows from the exponent of the first rounding and does not change after it. A
  // fixed text has at least one whole digit, so it keeps all the layout's digits, as the other
  // form does.
  const bool fixed = IsFixed(exponent);
  // The second rounding: a half (the first digit cut off 5 or more) rounds up.
  constexpr std::uint64_t kCut = kPowersOfTen[kFirstDigits - kKept];
  std::uint64_t digits = (first.digits + kCut / 2) / kCut;
  if (digits == kPowersOfTen[kKept]) {
    // The carry ran out of the first digit: 10^exponent, one digit longer.
    digits = kPowersOfTen[kKept - 1];
    ++exponent;
  }
  return TextOfDigits<Layout>(negative, digits, exponent, fixed);
}

// The text of a double given by its bits, in `Layout`.
template <const RealLayout &Layout>
[[gnu::always_inline]] inline RealText DecideDouble(std::uint64_t bits) {
  if ((bits & kDoubleExponentMask) == kDoubleExponentMask) {
    return SpecialText((bits & kDoubleSignBit) != 0, bits & kDoubleFractionMask, kDoubleQuietBit,
                       Layout.special_width);
  }
  if ((bits & ~kDoubleSignBit) == 0) {
    // Zero, of either sign: "0.", zeros, and a zero exponent.
    RealText text{};
    text.form = RealText::Form::Zero;
    text.length = 2 + static_cast<std::size_t>(Layout.fraction_digits) + 2 +
                  static_cast<std::size_t>(Layout.exponent_digits);
    return text;
  }
  return DecideFinite<Layout>(bits);
}

// The text of a single given by its bits. Infinities and NaNs are told apart on the single's own
// bits: widening a signalling NaN would make it quiet (and raise the invalid-operation
// exception).
[[gnu::always_inline]] inline RealText DecideSingle(float value) {
  const std::uint32_t bits = BitsOf(value);
  if ((bits & kSingleExponentMask) == kSingleExponentMask) {
    return SpecialText((bits & kSingleSignBit) != 0, bits & kSingleFractionMask, kSingleQuietBit,
                       kSingleLayout.special_width);
  }
  return DecideDouble<kSingleLayout>(BitsOf(static_cast<double>(value)));
}

// Writes the `text.length` bytes of a text decided in `Layout` at `out`, and no other byte. Whole
// words are stored where they fit, each where the next overwrites what it wrote beyond its part,
// and none is read back.
template <const RealLayout &Layout>
[[gnu::always_inline]] inline void LayText(const RealText &text, char *out) {
  constexpr bool kSingle = Layout.significant_digits == 7;
  static_assert(kSingle || Layout.exponent_digits == 3, "a double's exponent has 3 digits");
  switch (text.form) {
  case RealText::Form::Special:
    WriteSpecial(text.special_name, text.length, out);
    return;
  case RealText::Form::Zero:
    if constexpr (kSingle)
      std::memcpy(out, "0.000000E+00", 12);
    else
      std::memcpy(out, "0.000000000000000E+000", 22);
    return;
  case RealText::Form::Fixed:
  case RealText::Form::Exponent:
    break;
  }
  if (text.negative)
    *out++ = '-';
  // The digits, then zeros: first (digits 0 to 7) and second (8 to 15, or zeros for a single).
  TextWord first;
  TextWord second = kZeroBytes;
  if constexpr (kSingle) {
    first = EightDigits(static_cast<std::uint32_t>(text.digits * 10));
  } else {
    first = EightDigits(static_cast<std::uint32_t>(text.digits / 100000000u));
    second = EightDigits(static_cast<std::uint32_t>(text.digits % 100000000u));
  }
  if (text.form == RealText::Form::Fixed) {
    // w whole digits (1 to 8), the point, then the fraction from digit w on.
    const int whole = text.whole_digits;
    StoreWord(out, first);
    if constexpr (kSingle) {
      // Digit w - 1, the point and the 6 digits of the fraction, ending the text.
      const TextWord tail = (BytesFrom(first, kZeroBytes, whole - 1) & 0xff) | TextWord{'.'} << 8 |
                            BytesFrom(first, kZeroBytes, whole) << 16;
      StoreWord(out + whole - 1, tail);
    } else {
      out[whole] = '.';
      // The 15 digits of the fraction: 8, and the 8 that end it.
      StoreWord(out + whole + 1, BytesFrom(first, second, whole));
      StoreWord(out + whole + 8, BytesFrom(second, kZeroBytes, whole - 1));
    }
    return;
  }
  // The first digit, the point, the rest of the digits, and the exponent.
  const TextWord lead = (first & 0xff) | TextWord{'.'} << 8 | (first >> 8) << 16;
  StoreWord(out, lead);
  const auto exponent_bits = static_cast<int>(8 * text.exponent_size);
  if constexpr (kSingle) {
    // The last 8 bytes: the end of the digits and the exponent's 4 or 5.
    StoreWord(out + text.exponent_size,
              lead >> exponent_bits | text.exponent_bytes << (64 - exponent_bits));
  } else {
    // Digits 7 to 14, then the last 8 bytes: digits 13 to 15 and the exponent's 5.
    StoreWord(out + 8, BytesFrom(first, second, 7));
    StoreWord(out + 14, second >> 40 | text.exponent_bytes << 24);
  }
}

// Lays a decided text at `out`, or so that it ends just before `end.at`; returns its length.
template <const RealLayout &Layout>
[[gnu::always_inline]] inline std::size_t Lay(const RealText &text, char *out) {
  LayText<Layout>(text, out);
  return text.length;
}
template <const RealLayout &Layout>
[[gnu::always_inline]] inline std::size_t Lay(const RealText &text, TextEnd end) {
  return Lay<Layout>(text, end.at - text.length);
}

} // namespace

std::size_t FormatInteger(std::int32_t value, char *out) {
  const std::to_chars_result written = std::to_chars(out, out + kNumberTextCapacity, value);
  return static_cast<std::size_t>(written.ptr - out);
}

std::size_t FormatSingle(float value, char *out) {
  return Lay<kSingleLayout>(DecideSingle(value), out);
}

std::size_t FormatSingle(SingleLayout value, char *out) {
  return Lay<kSingleLayout>(DecideDouble<kSingleLayout>(BitsOf(value.value)), out);
}

std::size_t FormatDouble(double value, char *out) {
  return Lay<kDoubleLayout>(DecideDouble<kDoubleLayout>(BitsOf(value)), out);
}

std::size_t FormatInteger(std::int32_t value, TextEnd end) {
  char text[kNumberTextCapacity];
  const std::size_t length = FormatInteger(value, text);
  std::memcpy(end.at - length, text, length);
  return length;
}

std::size_t FormatSingle(float value, TextEnd end) {
  return Lay<kSingleLayout>(DecideSingle(value), end);
}

std::size_t FormatSingle(SingleLayout value, TextEnd end) {
  return Lay<kSingleLayout>(DecideDouble<kSingleLayout>(BitsOf(value.value)), end);
}

std::size_t FormatDouble(double value, TextEnd end) {
  return Lay<kDoubleLayout>(DecideDouble<kDoubleLayout>(BitsOf(value)), end);
}

} // namespace rovib::textio
