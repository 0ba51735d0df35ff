// Decimal texts to doubles: the form is checked here, the rounding is left to std::from_chars,
// which is exact and ignores the locale, after the text is normalised to "digits e exponent".
#include "textio/decimal_value.h"

#include <cfenv>
#include <charconv>
#include <cstddef>
#include <optional>
#include <string>
#include <system_error>

namespace rovib::textio {

namespace {

// Exponents are counted only up to this size: beyond it every text of a few thousand digits is
// already far outside the double range, one way or the other.
constexpr long long kExponentCap = 1'000'000'000;
// Decimal orders of magnitude that bound the double range: every value of 1e309 or more lies
// beyond the largest double (about 1.8e308), every value below 1e-324 rounds to zero (half the
// least subnormal is about 2.47e-324).
constexpr long long kOverflowOrder = 309;
constexpr long long kZeroOrder = -324;

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
bool IsSign(char c) {
  return c == '+' || c == '-';
}
bool IsExponentLetter(char c) {
  return c == 'E' || c == 'e' || c == 'D' || c == 'd';
}

// The pieces of a text that has the form of a number.
struct NumberParts {
  bool negative = false;
  std::string_view integer_digits;
  std::string_view fraction_digits;
  bool exponent_negative = false;
  std::string_view exponent_digits;
};

std::string_view TakeDigits(std::string_view text, std::size_t &position) {
  const std::size_t start = position;
  while (position < text.size() && IsDigit(text[position]))
    ++position;
  return text.substr(start, position - start);
}

std::optional<NumberParts> SplitNumber(std::string_view text) {
  NumberParts parts;
  std::size_t position = 0;
  if (position < text.size() && IsSign(text[position])) {
    parts.negative = text[position] == '-';
    ++position;
  }
  parts.integer_digits = TakeDigits(text, position);
  if (position < text.size() && text[position] == '.') {
    ++position;
    parts.fraction_digits = TakeDigits(text, position);
  }
  if (parts.integer_digits.empty() && parts.fraction_digits.empty())
    return std::nullopt;
  if (position == text.size())
    return parts;
  // An exponent: a letter with an optional sign, or a sign alone, then at least one digit.
  if (IsExponentLetter(text[position]))
    ++position;
  else if (!IsSign(text[position]))
    return std::nullopt;
  if (position < text.size() && IsSign(text[position])) {
    parts.exponent_negative = text[position] == '-';
    ++position;
  }
  parts.exponent_digits = TakeDigits(text, position);
  if (parts.exponent_digits.empty() || position != text.size())
    return std::nullopt;
  return parts;
}

long long ExponentValue(const NumberParts &parts) {
  long long exponent = 0;
  for (const char digit : parts.exponent_digits) {
    exponent = exponent * 10 + (digit - '0');
    if (exponent >= kExponentCap) {
      exponent = kExponentCap;
      break;
    }
  }
  return parts.exponent_negative ? -exponent : exponent;
}

DecimalValue Signed(bool negative, double magnitude) {
  return {DecimalOutcome::Number, negative ? -magnitude : magnitude};
}

// The nearest double to `digits` × 10^`scale`, where `digits` is a string of decimal digits
// and `scale` a moderate exponent; out of range when it rounds to zero or beyond the largest
// double. Any flag or trap that the library might raise on the way is held back, so the
// caller's floating-point environment comes out as it went in.
std::from_chars_result NearestDouble(const std::string &digits, long long scale,
                                     double &magnitude) {
  std::string text = digits;
  text += 'e';
  char exponent_text[24];
  const auto written = std::to_chars(exponent_text, exponent_text + sizeof exponent_text, scale);
  text.append(exponent_text, written.ptr);

  std::fenv_t saved;
  feholdexcept(&saved);
  const std::from_chars_result result = std::from_chars(text.data(), text.data() + text.size(),
                                                        magnitude, std::chars_format::general);
  fesetenv(&saved);
  return result;
}

} // namespace

DecimalValue ParseDecimal(std::string_view text) {
  const std::optional<NumberParts> parts = SplitNumber(text);
  if (!parts)
    return {DecimalOutcome::NotANumber, 0.0};

  std::string digits(parts->integer_digits);
  digits += parts->fraction_digits;
  long long scale = ExponentValue(*parts) - static_cast<long long>(parts->fraction_digits.size());
  const std::size_t first_nonzero = digits.find_first_not_of('0');
  if (first_nonzero == std::string::npos)
    return Signed(parts->negative, 0.0);
  const std::size_t last_nonzero = digits.find_last_not_of('0');
  scale += static_cast<long long>(digits.size() - 1 - last_nonzero);
  digits = digits.substr(first_nonzero, last_nonzero + 1 - first_nonzero);

  // 10^(order - 1) <= value < 10^order.
  const long long order = static_cast<long long>(digits.size()) + scale;
  if (order > kOverflowOrder)
    return {DecimalOutcome::BeyondRange, 0.0};
  if (order <= kZeroOrder)
    return Signed(parts->negative, 0.0);

  double magnitude = 0.0;
  const std::from_chars_result result = NearestDouble(digits, scale, magnitude);
  if (result.ec == std::errc())
    return Signed(parts->negative, magnitude);
  if (result.ec != std::errc::result_out_of_range)
    return {DecimalOutcome::NotANumber, 0.0};
  // Out of range near the edges: rounded up past the largest double, or down to zero.
  if (order > 0)
    return {DecimalOutcome::BeyondRange, 0.0};
  return Signed(parts->negative, 0.0);
}

} // namespace rovib::textio
