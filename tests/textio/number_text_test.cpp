// Number texts: exact strings for the worked values and the edges of every rule, and a
// comparison with a slow reference built on the exact decimal expansion of each value.
#include "textio/number_text.h"

#include <cfloat>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace rovib::textio {
namespace {

// The formatter returns the length of the text, and the string is built from that length, so the
// buffer needs no terminator. The three helpers below work the same way.
std::string Single(float value) {
  char text[kNumberTextCapacity];
  return std::string(text, FormatSingle(value, text));
}

std::string Double(double value) {
  char text[kNumberTextCapacity];
  return std::string(text, FormatDouble(value, text));
}

// A double value in a single value's layout, as the double mode writes its working quantities.
std::string SingleOfDouble(double value) {
  char text[kNumberTextCapacity];
  return std::string(text, FormatSingle(SingleLayout{value}, text));
}

std::string Integer(std::int32_t value) {
  char text[kNumberTextCapacity];
  return std::string(text, FormatInteger(value, text));
}

// Builds a value from its bit pattern, which reaches NaN payloads, signalling NaNs and chosen
// exponents that a literal cannot spell.
float SingleFromBits(std::uint32_t bits) {
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

double DoubleFromBits(std::uint64_t bits) {
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// ---------------------------------------------------------------------------------------------
// A slow reference: the exact decimal expansion of the binary value, then both roundings and
// the layout done on the digit string.

// The magnitude is exactly 0.digits times 10^exponent.
struct ExactDecimal {
  // Most significant digit first, with no leading zero; 1.5 is held as a string starting "15" with
  // the exponent 1.
  std::string digits;
  int exponent;
};

// Takes the double apart into an integer times a power of two and turns that into an integer times
// a power of ten, so nothing is rounded. The magnitude has to be finite and not zero: a zero
// leaves `limbs` empty, and limbs.back() then has no element. ReferenceText deals with zero before
// it calls this.
ExactDecimal ExpandExactly(double magnitude) {
  std::uint64_t bits;
  std::memcpy(&bits, &magnitude, sizeof bits);
  const int biased = static_cast<int>((bits >> 52) & 0x7ff);
  std::uint64_t significand = bits & ((std::uint64_t{1} << 52) - 1);
  // A subnormal is its fraction field times 2^-1074. A normal value has the implied bit 2^52 on
  // top and the exponent biased - 1075: for 1.5 the biased exponent is 1023, so it is 3 * 2^51
  // times 2^-52.
  int binary_exponent = -1074;
  if (biased != 0) {
    significand |= std::uint64_t{1} << 52;
    binary_exponent = biased - 1075;
  }
  // significand * 2^binary_exponent, as a big integer in base 10^9 (least significant first),
  // times 10^decimal_shift.
  constexpr std::uint64_t kBase = 1000000000;
  std::vector<std::uint64_t> limbs;
  for (std::uint64_t rest = significand; rest != 0; rest /= kBase)
    limbs.push_back(rest % kBase);
  // Multiplies the big integer in place. The factors are at most 5^13 = 1220703125 and a limb is
  // below 10^9, so limb * factor + carry stays near 1.2 * 10^18 and fits in 64 bits.
  const auto multiply = [&limbs](std::uint64_t factor) {
    std::uint64_t carry = 0;
    for (std::uint64_t &limb : limbs) {
      const std::uint64_t product = limb * factor + carry;
      limb = product % kBase;
      carry = product / kBase;
    }
    // The last carry can itself reach 10^9 when the factor is 5^13, so it may need more than one
    // new limb.
    for (; carry != 0; carry /= kBase)
      limbs.push_back(carry % kBase);
  };
  int decimal_shift = 0;
  if (binary_exponent >= 0) {
    // The power of two is applied in chunks of at most 29 bits, which keeps each factor within the
    // bound that `multiply` needs.
    for (int left = binary_exponent; left > 0; left -= 29)
      multiply(std::uint64_t{1} << std::min(left, 29));
  } else {
    // m * 2^-n = m * 5^n * 10^-n
    for (int left = -binary_exponent; left > 0; left -= 13) {
      // The chunk is 5^13, or a smaller power for what is left at the end. The 52 of 1.5 takes
      // four full chunks.
      std::uint64_t power = 1;
      for (int i = 0; i < std::min(left, 13); ++i)
        power *= 5;
      multiply(power);
    }
    decimal_shift = binary_exponent;
  }
  // The top limb is written without padding, so the first digit is not zero; the limbs below it
  // need their leading zeros back. Limbs {5, 12} give "12" and "000000005".
  std::string digits = std::to_string(limbs.back());
  for (std::size_t i = limbs.size() - 1; i-- > 0;) {
    const std::string limb = std::to_string(limbs[i]);
    digits += std::string(9 - limb.size(), '0') + limb;
  }
  // Moving the point in front of the digits adds their count to the exponent. For 1.5 the integer
  // is 15 followed by 51 zeros, 53 digits in all, and 53 - 52 gives the exponent 1.
  return {digits, static_cast<int>(digits.size()) + decimal_shift};
}

// Keeps the first `count` digits, adding one when the first digit cut off is 5 or more.
void RoundHalfUp(ExactDecimal &number, std::size_t count) {
  // A number that is already short enough stays as it is and is not padded; ReferenceText adds the
  // zeros it needs.
  if (number.digits.size() <= count)
    return;
  // The deciding digit has to be read before the resize cuts it off. The digits behind it do not
  // matter, as a first digit of 5 is at least a half whatever follows.
  const bool up = number.digits[count] >= '5';
  number.digits.resize(count);
  if (!up)
    return;
  // The carry runs leftwards over the nines, turning each into 0, and stops at the first digit
  // that can take the one.
  for (std::size_t i = count; i-- > 0;) {
    if (number.digits[i] != '9') {
      ++number.digits[i];
      return;
    }
    number.digits[i] = '0';
  }
  // Every kept digit was a 9. "999" has become "000"; the 1 in front makes "1000", the cut back to
  // `count` gives "100", and the exponent goes up by one to keep the value.
  number.digits.insert(0, "1");
  number.digits.resize(count);
  ++number.exponent;
}

// The measures of one layout: the digits kept by the second rounding, the places after the point,
// the least number of exponent digits and the widest text allowed. The exponent digits are a
// minimum, so a double of 1E-100 in the single layout still shows three.
struct Kind {
  std::size_t significant;
  int fraction;
  std::size_t exponent_digits;
  std::size_t field;
};
// The field is the fixed form at its longest, a sign, 7 digits, the point and the places after it:
// 1 + 7 + 1 + 6 = 15 for singles and 1 + 7 + 1 + 15 = 24 for doubles.
constexpr Kind kSingleKind{7, 6, 2, 15};
constexpr Kind kDoubleKind{16, 15, 3, 24};

// Rounds the exact digits twice, to 17 and then to the kind's own count, and lays them out in the
// fixed or the exponent form. The value has to be finite. The tests compare the formatter with
// this text character by character, so a change to a rule here changes what they demand.
std::string ReferenceText(double value, const Kind &kind) {
  // -0.0 compares equal to 0, so this branch takes both zeros and writes no sign.
  if (value == 0)
    return "0." + std::string(static_cast<std::size_t>(kind.fraction), '0') + "E+" +
           std::string(kind.exponent_digits, '0');
  ExactDecimal number = ExpandExactly(std::fabs(value));
  // Both roundings are needed, in this order. -2/3 becomes 66666666666666663 at 17 digits and then
  // 6666666666666666 at 16; other values change their last digit because the first rounding has
  // already moved them up to a half.
  RoundHalfUp(number, 17);
  // The loop ends before the string is empty, because the first digit is not zero.
  while (number.digits.back() == '0')
    number.digits.pop_back();
  // An exponent of 1 to 7 means a magnitude from 1 up to, but not including, 10^7. The form is
  // settled before the second rounding and a later carry does not change it: 9999999.5 with 7
  // digits becomes 10000000 and still comes out as "10000000.000000", and 0.99999999 comes out as
  // "1.000000E+00".
  const bool fixed = number.exponent >= 1 && number.exponent <= 7;
  // With an exponent of at least 1, exponent + fraction is at least 7 for singles and 16 for
  // doubles, so the count kept is 7 or 16 in either form.
  const std::size_t kept =
      fixed ? std::min(kind.significant, static_cast<std::size_t>(number.exponent + kind.fraction))
            : kind.significant;
  RoundHalfUp(number, kept);
  // The padding lets the substr calls below find all their places. 219474.64f keeps "2194746", and
  // the zeros complete it to "219474.600000".
  std::string digits = number.digits + std::string(40, '0');
  std::string text = std::signbit(value) ? "-" : "";
  if (fixed) {
    const auto whole = static_cast<std::size_t>(number.exponent);
    text += digits.substr(0, whole) + "." +
            digits.substr(whole, static_cast<std::size_t>(kind.fraction));
  } else {
    // The exponent form has one digit before the point where ExactDecimal has none, hence the one
    // less: 0.001 is 0.1 * 10^-2 and shows E-003 as a double.
    const int shown = number.exponent - 1;
    std::string exponent = std::to_string(std::abs(shown));
    // The std::min stops the unsigned subtraction from wrapping when the exponent is longer than
    // the minimum, as 300 is in the single layout; then no zero is added.
    exponent.insert(0, kind.exponent_digits - std::min(kind.exponent_digits, exponent.size()), '0');
    text += digits.substr(0, 1) + "." + digits.substr(1, static_cast<std::size_t>(kind.fraction)) +
            "E" + (shown < 0 ? "-" : "+") + exponent;
  }
  return text;
}

// ---------------------------------------------------------------------------------------------

struct SingleCase {
  // Printed when the case fails, as the numbers alone do not tell which rule is meant.
  const char *what;
  float value;
  const char *text;
};

struct DoubleCase {
  const char *what;
  double value;
  const char *text;
};

// Fixed texts that do not depend on the reference. The carries can be followed by hand:
// 999999.96875 is 9999999|6875 at the cut, so it rounds up to 1000000, while 999999.9375 is
// 9999999|375 and keeps its digits.
TEST(NumberText, SingleTexts) {
  const SingleCase cases[] = {
      {"worked 1.5", 1.5f, "1.500000"},
      {"worked -0.001", -0.001f, "-1.000000E-03"},
      {"worked 12345.678: 7 digits then zeros", 12345.678f, "12345.680000"},
      {"worked 1.0E-14", 1.0E-14f, "1.000000E-14"},
      {"worked 219474.64", 219474.64f, "219474.600000"},
      {"worked zero", 0.0f, "0.000000E+00"},
      {"negative zero is not signed", -0.0f, "0.000000E+00"},
      {"below 1 takes the exponent form", 0.5f, "5.000000E-01"},
      {"1 is fixed", 1.0f, "1.000000"},
      {"largest single below 1", 0x1.fffffep-1f, "9.999999E-01"},
      {"10000000 takes the exponent form", 10000000.0f, "1.000000E+07"},
      {"9999999 is fixed", 9999999.0f, "9999999.000000"},
      {"-9999999 fills the field", -9999999.0f, "-9999999.000000"},
      {"1999999.875 carries and stays fixed", 1999999.9f, "2000000.000000"},
      {"999999.96875 carries to 7 digits before the point", 999999.96875f, "1000000.000000"},
      {"999999.9375 cut without carry", 999999.9375f, "999999.900000"},
      {"9.99999974737875E-5 carries into 1E-4", 0.0000999999999f, "1.000000E-04"},
      {"worked dE", -0.001234567f, "-1.234567E-03"},
      {"cut with the digit after the 7th below 5", 1.2345674f, "1.234567"},
      {"cut with the digit after the 7th at 5", 1.2345675f, "1.234568"},
      {"power of ten above the fixed range", 1.0e20f, "1.000000E+20"},
      {"2^-25: a half at the 17th digit", 0x1p-25f, "2.980232E-08"},
      {"smallest normal", FLT_MIN, "1.175494E-38"},
      {"smallest subnormal", 0x1p-149f, "1.401298E-45"},
      {"largest subnormal", 0x0.fffffep-126f, "1.175494E-38"},
      {"largest single", FLT_MAX, "3.402823E+38"},
      {"negative largest", -FLT_MAX, "-3.402823E+38"},
  };
  for (const SingleCase &c : cases)
    EXPECT_EQ(Single(c.value), c.text) << c.what;
}

// The double layout, with 16 digits and at least three exponent digits. DBL_MAX shows the carry at
// the cut: its 17 digits 17976931348623157 end in 7, so the 16 kept end in 16 and not 15. The
// widened singles show digits that the single layout cuts off, 219474.640625 against 219474.6.
TEST(NumberText, DoubleTexts) {
  const DoubleCase cases[] = {
      {"worked 1.5", 1.5, "1.500000000000000"},
      {"worked -0.001", -0.001, "-1.000000000000000E-003"},
      {"worked 12345.678", 12345.678, "12345.678000000000000"},
      {"worked 1.0E-14", 1.0E-14, "1.000000000000000E-014"},
      {"worked 219474.64", 219474.64, "219474.640000000000000"},
      {"worked zero", 0.0, "0.000000000000000E+000"},
      {"negative zero is not signed", -0.0, "0.000000000000000E+000"},
      {"worked 0.5", 0.5, "5.000000000000000E-001"},
      {"worked 1000", 1000.0, "1000.000000000000000"},
      {"worked 2.5E-5", 2.5E-5, "2.500000000000000E-005"},
      {"largest double below 1", 0x1.fffffffffffffp-1, "9.999999999999999E-001"},
      {"0.1: the 17th digit is dropped", 0.1, "1.000000000000000E-001"},
      {"9999999 is fixed", 9999999.0, "9999999.000000000000000"},
      {"largest double below 10000000", 0x1.312cfffffffffp+23, "9999999.999999998000000"},
      {"10000000 takes the exponent form", 1.0e7, "1.000000000000000E+007"},
      {"-2/3, 16 digits cut", -2.0 / 3.0, "-6.666666666666666E-001"},
      {"fixed form keeps 16 digits", 1234567.891234567891, "1234567.891234568000000"},
      {"twice rounded up: 17 digits give ...735, 16 give ...74", 0x1.cc74f464c26c8p+15,
       "58938.477331233740000"},
      {"twice rounded in the exponent form", 0x1.6f4b05a5729b2p-1, "7.173692478621006E-001"},
      {"2^-25: a half at the 17th digit", 0x1p-25, "2.980232238769531E-008"},
      {"1E15 + 1.25: a half at the 17th digit", 1000000000000001.25, "1.000000000000001E+015"},
      {"power of ten 1E22", 1.0e22, "1.000000000000000E+022"},
      {"power of ten 1E-100", 1.0e-100, "1.000000000000000E-100"},
      {"power of ten 1E300", 1.0e300, "1.000000000000000E+300"},
      {"smallest subnormal", 4.9e-324, "4.940656458412465E-324"},
      {"smallest normal", DBL_MIN, "2.225073858507201E-308"},
      {"largest double rounds up at the 16th digit", DBL_MAX, "1.797693134862316E+308"},
      {"negative largest", -DBL_MAX, "-1.797693134862316E+308"},
      {"HARTREE as a single, widened", static_cast<double>(219474.64f), "219474.640625000000000"},
      {"BOHR as a single, widened", static_cast<double>(0.5291771f), "5.291771292686462E-001"},
  };
  for (const DoubleCase &c : cases)
    EXPECT_EQ(Double(c.value), c.text) << c.what;
}

// INT32_MIN is here because its magnitude, 2147483648, does not fit in a 32-bit signed integer, so
// simply negating it would overflow.
TEST(NumberText, IntegerTexts) {
  const struct {
    std::int32_t value;
    const char *text;
  } cases[] = {
      {0, "0"},
      {7, "7"},
      {-3, "-3"},
      {1000000, "1000000"},
      {INT32_MAX, "2147483647"},
      {INT32_MIN, "-2147483648"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(Integer(c.value), c.text) << c.value;
}

// Values that are not finite are told apart by their bits. Both infinities share one name, and so
// do both signs of a signalling NaN; the sign counts just for the quiet NaN without payload, which
// is 1#QNAN when positive and 1#IND when negative.
TEST(NumberText, InfinitiesAndNaNsFillTheFieldLessTwoWithDots) {
  const struct {
    const char *what;
    std::uint32_t single_bits;
    std::uint64_t double_bits;
    const char *name;
  } cases[] = {
      {"+infinity", 0x7f800000u, 0x7ff0000000000000u, "1#INF"},
      {"-infinity", 0xff800000u, 0xfff0000000000000u, "1#INF"},
      {"quiet NaN", 0x7fc00000u, 0x7ff8000000000000u, "1#QNAN"},
      {"quiet NaN with payload", 0x7fc00001u, 0x7ff8000000000001u, "1#QNAN"},
      {"negative quiet NaN with payload", 0xffc00001u, 0xfff8000000000001u, "1#QNAN"},
      {"negative quiet NaN without payload", 0xffc00000u, 0xfff8000000000000u, "1#IND"},
      {"signalling NaN", 0x7f800001u, 0x7ff0000000000001u, "1#SNAN"},
      {"negative signalling NaN", 0xff800001u, 0xfff0000000000001u, "1#SNAN"},
  };
  for (const auto &c : cases) {
    std::string single = c.name, dbl = c.name;
    // 13 and 22 are the fields of 15 and 24 less two. The names have at most 6 characters, so the
    // resize adds dots and cuts nothing: "1#INF" gets eight of them in a single's text.
    single.resize(13, '.');
    dbl.resize(22, '.');
    EXPECT_EQ(Single(SingleFromBits(c.single_bits)), single) << c.what;
    EXPECT_EQ(Double(DoubleFromBits(c.double_bits)), dbl) << c.what;
    // The layout sets the width here, not the type: the same double bits give 13 characters in the
    // single layout.
    EXPECT_EQ(SingleOfDouble(DoubleFromBits(c.double_bits)), single) << c.what;
  }
}

// Every finite value agrees with the reference, and no text is longer than its field.
TEST(NumberText, AgreesWithExactReferenceOnRandomValues) {
  // The fixed seed gives the same bit patterns on each run, so a failing value can be met again.
  std::mt19937_64 random(20240611);
  for (int i = 0; i < 20000; ++i) {
    // Random bits spread the values evenly over the binary exponents, so most are very large or
    // very small. Infinities and NaNs turn up as well and are passed over, as the reference takes
    // finite values.
    const std::uint64_t bits = random();
    const double any = DoubleFromBits(bits);
    if (std::isfinite(any)) {
      const std::string text = Double(any);
      ASSERT_EQ(text, ReferenceText(any, kDoubleKind)) << std::hexfloat << any;
      ASSERT_LE(text.size(), kDoubleKind.field);
      const std::string short_text = SingleOfDouble(any);
      ASSERT_EQ(short_text, ReferenceText(any, kSingleKind)) << std::hexfloat << any;
      ASSERT_LE(short_text.size(), kSingleKind.field);
    }
    // The upper half of the same 64 bits serves as a single's pattern, tested for itself because a
    // finite double does not imply a finite single here.
    const float single = SingleFromBits(static_cast<std::uint32_t>(bits >> 32));
    if (std::isfinite(single)) {
      const std::string text = Single(single);
      ASSERT_EQ(text, ReferenceText(static_cast<double>(single), kSingleKind))
          << std::hexfloat << single;
      ASSERT_LE(text.size(), kSingleKind.field);
    }
  }
  // Magnitudes the program meets, around the fixed range, drawn evenly on a log scale.
  std::uniform_real_distribution<double> decades(-12.0, 12.0);
  // Seven of the 24 decades lie in the fixed range, which random bit patterns seldom reach. The
  // sign alternates so that both forms are met with and without it.
  for (int i = 0; i < 20000; ++i) {
    const double value = (i % 2 == 0 ? 1 : -1) * std::pow(10.0, decades(random));
    ASSERT_EQ(Double(value), ReferenceText(value, kDoubleKind)) << std::hexfloat << value;
    ASSERT_EQ(SingleOfDouble(value), ReferenceText(value, kSingleKind)) << std::hexfloat << value;
    const auto single = static_cast<float>(value);
    ASSERT_EQ(Single(single), ReferenceText(static_cast<double>(single), kSingleKind))
        << std::hexfloat << single;
  }
}

// Every binary exponent, subnormals included, with significands at both ends and drawn at
// random: each scales by its own power of ten on the way to the digits.
TEST(NumberText, AgreesWithExactReferenceAtEveryBinaryExponent) {
  std::mt19937_64 random(1675);
  // The loop stops short of 0x7ff, the exponent of the infinities and NaNs. Exponent 0 brings in
  // the subnormals.
  for (std::uint64_t biased = 0; biased < 0x7ff; ++biased) {
    // A fraction of 0 is an exact power of two, 1 its next neighbour and all ones the last value
    // before the next power. The shift by 12 leaves the 52 bits of the fraction field.
    const std::uint64_t fractions[] = {0, 1, (std::uint64_t{1} << 52) - 1, random() >> 12,
                                       random() >> 12};
    for (const std::uint64_t fraction : fractions) {
      const double value = DoubleFromBits(biased << 52 | fraction);
      // True just for exponent 0 with fraction 0. That text is pinned in the fixed cases above.
      if (value == 0)
        continue;
      ASSERT_EQ(Double(value), ReferenceText(value, kDoubleKind)) << std::hexfloat << value;
      // Negated, so that this pass covers the minus sign too.
      ASSERT_EQ(SingleOfDouble(-value), ReferenceText(-value, kSingleKind))
          << std::hexfloat << value;
    }
  }
  // The same walk over a single's 8 exponent bits and 23 fraction bits; 64 - 41 = 23 random bits
  // are kept.
  for (std::uint32_t biased = 0; biased < 0xff; ++biased) {
    const std::uint32_t fractions[] = {0, 1, (std::uint32_t{1} << 23) - 1,
                                       static_cast<std::uint32_t>(random() >> 41),
                                       static_cast<std::uint32_t>(random() >> 41)};
    for (const std::uint32_t fraction : fractions) {
      const float single = SingleFromBits(biased << 23 | fraction);
      if (single == 0)
        continue;
      ASSERT_EQ(Single(single), ReferenceText(static_cast<double>(single), kSingleKind))
          << std::hexfloat << single;
    }
  }
}

// Values next to the powers of ten, where the form changes and the carries run.
TEST(NumberText, AgreesWithExactReferenceNextToPowersOfTen) {
  for (int power = -40; power <= 40; ++power) {
    const double ten = std::pow(10.0, power);
    // Goes 40 doubles down and then checks 80 on the way up, so the power itself and values on
    // both sides of it are covered.
    double value = ten;
    for (int step = 0; step < 40; ++step)
      value = std::nextafter(value, 0.0);
    for (int step = 0; step < 80; ++step, value = std::nextafter(value, HUGE_VAL))
      ASSERT_EQ(Double(value), ReferenceText(value, kDoubleKind)) << std::hexfloat << value;
    if (power > 38)
      continue; // beyond the single range
    // At the low end 1e-40 is a subnormal single, still tens of thousands of steps from zero, so
    // the walk down does not reach it.
    auto single = static_cast<float>(ten);
    for (int step = 0; step < 40; ++step)
      single = std::nextafter(single, 0.0f);
    for (int step = 0; step < 80; ++step, single = std::nextafter(single, HUGE_VALF))
      ASSERT_EQ(Single(single), ReferenceText(static_cast<double>(single), kSingleKind))
          << std::hexfloat << single;
  }
}

// Exact halves at the 17th digit: the magnitude m * 2^-(j+1) with m odd is m * 5^j / 2 times
// 10^-j, a half when m * 5^j has 17 or 18 digits. Doubles have such halves for 1 <= j <= 24,
// singles (m below 2^24) for 13 <= j <= 24.
TEST(NumberText, AgreesWithExactReferenceOnHalvesAtTheSeventeenthDigit) {
  std::mt19937_64 random(7);
  int double_halves = 0, single_halves = 0;
  for (int j = 1; j <= 24; ++j) {
    std::uint64_t five_to_j = 1;
    for (int i = 0; i < j; ++i)
      five_to_j *= 5;
    // The bounds come from asking that m * 5^j / 2 has 17 digits before its half, so m * 5^j runs
    // from 2 * 10^16 up to 2 * 10^17. The lower bound is rounded up and the upper one down. For j
    // = 24 they are 1 and 3, which leaves m = 1: 5^24 / 2 is 29802322387695312.5, the digits of
    // 2^-25.
    const std::uint64_t low = (20000000000000000u + five_to_j - 1) / five_to_j;
    const std::uint64_t high = 200000000000000000u / five_to_j;
    // An odd m below 2^53 is exact in a double and one below 2^24 in a single. The second limit
    // gives an empty range for j below 13 and is then passed over.
    for (const std::uint64_t limit : {std::uint64_t{1} << 53, std::uint64_t{1} << 24}) {
      if (low >= std::min(high, limit))
        continue;
      std::uniform_int_distribution<std::uint64_t> pick(low, std::min(high, limit) - 1);
      for (int n = 0; n < 200; ++n) {
        // Setting the low bit makes m odd, which keeps the half in place. It can also lift an even
        // pick onto the upper bound, hence the check that follows.
        const std::uint64_t m = pick(random) | 1;
        if (m >= std::min(high, limit))
          continue;
        // Exact, since m fits in the significand and ldexp changes just the exponent; a rounding
        // here would lose the half.
        const double value = std::ldexp(static_cast<double>(m), -(j + 1));
        ASSERT_EQ(Double(value), ReferenceText(value, kDoubleKind)) << std::hexfloat << value;
        ASSERT_EQ(SingleOfDouble(value), ReferenceText(value, kSingleKind))
            << std::hexfloat << value;
        ++double_halves;
        if (limit == std::uint64_t{1} << 24) {
          const auto single = static_cast<float>(value);
          ASSERT_EQ(Single(single), ReferenceText(value, kSingleKind)) << std::hexfloat << single;
          ++single_halves;
        }
      }
    }
  }
  // Guards against a loop that skips nearly everything and passes unnoticed. At most 24 * 200 + 12
  // * 200 = 7200 doubles and 2400 singles can be counted.
  EXPECT_GT(double_halves, 4000);
  EXPECT_GT(single_halves, 1000);
}

// The 7 digits come from a short product of their own, checked here against the reference on
// singles spread over every binary exponent, both signs, and on every single next to 1, 10, 10^7
// and 1E-5, where a carry can decide the form; the doubles' are in the tests above.
TEST(NumberText, SevenDigitsAgreeWithExactReferenceAcrossTheSingles) {
  std::vector<std::uint32_t> bits;
  // The patterns below 0x7f800000 are the finite singles that are not negative. A step of 40009
  // leaves about 209 of them in each binary exponent, and being odd it varies the low bits.
  for (std::uint64_t pattern = 0; pattern < 0x7f800000u; pattern += 40009)
    bits.push_back(static_cast<std::uint32_t>(pattern));
  for (const float edge : {1.0f, 10.0f, 1.0e7f, 1.0e-5f}) {
    std::uint32_t middle;
    std::memcpy(&middle, &edge, sizeof middle);
    // Neighbouring patterns of positive singles are neighbouring values, so this covers 1000
    // singles below the edge, the edge and 999 above it.
    for (std::uint32_t step = 0; step < 2000; ++step)
      bits.push_back(middle - 1000 + step);
  }
  for (const std::uint32_t magnitude : bits) {
    for (const std::uint32_t sign : {0u, 0x80000000u}) {
      const float single = SingleFromBits(magnitude | sign);
      const std::string reference = ReferenceText(static_cast<double>(single), kSingleKind);
      ASSERT_EQ(Single(single), reference) << std::hexfloat << single;
      // Widening a single to double is exact, so both routes have to give the same text.
      ASSERT_EQ(SingleOfDouble(static_cast<double>(single)), reference) << std::hexfloat << single;
    }
  }
}

// Doubles whose 17 digits end in 4999999999 and a fraction of at least a half: the first rounding
// makes the 7 digits' cut a half, so they round up, where one rounding of the exact value would
// round them down.
TEST(NumberText, SevenDigitsRoundUpWhereTheSeventeenDo) {
  const struct {
    double value;
    const char *text;
  } cases[] = {
      {0x1.000a63305100ap+0, "1.000159"}, // 1.00015849999999999...
      {0x1.001e603d57796p+0, "1.000464"},
      {0x1.0044955b4677bp+0, "1.001047"},
      {0x1.006aca7935760p+0, "1.001630"},
  };
  // The first value has the 17 digits 10001585000000000, so its 7 digits round up to 1.000159,
  // while its exact expansion 1.00015849... would give 1.000158. The reference is held to the same
  // literals, so that it cannot share a mistake with the formatter unseen.
  for (const auto &c : cases) {
    EXPECT_EQ(SingleOfDouble(c.value), c.text) << std::hexfloat << c.value;
    EXPECT_EQ(ReferenceText(c.value, kSingleKind), c.text) << std::hexfloat << c.value;
  }
}

// A text laid to end at a place is the same text, and neither way writes a byte outside it:
// the texts are laid with whole-word stores.
TEST(NumberText, TextsWriteNoByteOutsideThemselves) {
  const double values[] = {0.0,
                           -0.0,
                           1.0,
                           -1.0,
                           0.85,
                           1.5,
                           9.99999995e6,
                           9999999.5,
                           0.99999999999999999,
                           75876.62952729901,
                           -1.8e-11,
                           1e-100,
                           -1e300,
                           5e-324,
                           12345.678,
                           1e7,
                           std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::quiet_NaN()};
  // A character that none of the texts contains, so a byte that differs from it was written by the
  // formatter.
  constexpr char kUntouched = '~';
  for (const double value : values) {
    for (int layout = 0; layout < 4; ++layout) {
      // One call for the four layouts and both ways of placing: `at` is the first byte of the
      // text, or the place just behind its last byte when `to_end` is set.
      const auto write = [&](char *at, bool to_end) {
        const auto single = static_cast<float>(value);
        switch (layout) {
        case 0:
          return to_end ? FormatSingle(single, TextEnd{at}) : FormatSingle(single, at);
        case 1:
          return to_end ? FormatSingle(SingleLayout{value}, TextEnd{at})
                        : FormatSingle(SingleLayout{value}, at);
        case 2:
          return to_end ? FormatDouble(value, TextEnd{at}) : FormatDouble(value, at);
        // Below 2e6 the product with 1000 stays under 2147483647, so the cast is in range. The
        // larger values take the least integer, and so do infinity and NaN, for which the
        // comparison is false.
        default:
          // Integers of every length, the longest included.
          const std::int32_t integer = std::fabs(value) < 2e6
                                           ? static_cast<std::int32_t>(value * 1000)
                                           : std::numeric_limits<std::int32_t>::min();
          return to_end ? FormatInteger(integer, TextEnd{at}) : FormatInteger(integer, at);
        }
      };
      // Room on both sides for stray bytes. With at most 24 characters, a text that starts at 32
      // leaves 40 bytes behind it, and one that ends at 64 leaves 40 in front and 32 behind.
      char from_start[96], to_end[96];
      std::memset(from_start, kUntouched, sizeof from_start);
      std::memset(to_end, kUntouched, sizeof to_end);
      const std::size_t length = write(from_start + 32, false);
      // The length has to be the same both ways, because the checks below use it to find where the
      // text in `to_end` begins.
      ASSERT_EQ(write(to_end + 64, true), length) << value << " layout " << layout;
      const std::string text(from_start + 32, length);
      EXPECT_EQ(std::string(to_end + 64 - length, length), text) << layout;
      for (std::size_t at = 0; at < sizeof from_start; ++at) {
        // The text takes the bytes from 32 up to 32 + length in the first buffer and from 64 -
        // length up to 64 in the second; everything else still has to hold the fill.
        if (at < 32 || at >= 32 + length) {
          ASSERT_EQ(from_start[at], kUntouched) << text << " layout " << layout << " at " << at;
        }
        if (at < 64 - length || at >= 64) {
          ASSERT_EQ(to_end[at], kUntouched) << text << " layout " << layout << " at " << at;
        }
      }
    }
  }
}

// The texts use no locale: a decimal comma in force changes nothing.
TEST(NumberText, IgnoresTheLocale) {
  // Copied into a string because later setlocale calls may overwrite the storage that the returned
  // pointer refers to.
  const std::string saved = std::setlocale(LC_ALL, nullptr);
  const char *names[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "de_DE"};
  const char *chosen = nullptr;
  for (const char *name : names) {
    if (std::setlocale(LC_ALL, name) != nullptr) {
      chosen = name;
      break;
    }
  }
  if (chosen == nullptr)
    GTEST_SKIP() << "no locale with a decimal comma is installed";
  // All three texts are made while the comma locale is in force and compared after it is put back,
  // so a failing expectation does not leave it set for other tests. The integer would also show a
  // thousands separator.
  const std::string single = Single(12345.678f), dbl = Double(-0.001), integer = Integer(1000000);
  std::setlocale(LC_ALL, saved.c_str());
  EXPECT_EQ(single, "12345.680000") << chosen;
  EXPECT_EQ(dbl, "-1.000000000000000E-003") << chosen;
  EXPECT_EQ(integer, "1000000") << chosen;
}

} // namespace
} // namespace rovib::textio
