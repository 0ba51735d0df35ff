// Decimal number texts of the free-format input turned into doubles: the forms accepted, and
// the nearest double to each, whatever the locale of the process.
#pragma once

#include <string_view>

namespace rovib::textio {

/// How a text turned out when read as a number.
enum class DecimalOutcome { Number, NotANumber, BeyondRange };

/// A converted text; `value` holds the number only when `outcome` is `Number`.
struct DecimalValue {
  DecimalOutcome outcome = DecimalOutcome::NotANumber;
  double value = 0.0;
};

/// Converts `text`, which must be entirely an optional sign, a mantissa (digits with an optional
/// "." and fraction digits, or "." and digits) and an optional exponent (E, e, D or d with an
/// optional sign and digits, or a sign and digits right after the mantissa), to the nearest
/// double. Magnitudes below the normal range become subnormal or zero; those beyond the largest
/// double give `BeyondRange`. Raises no floating-point exception.
DecimalValue ParseDecimal(std::string_view text);

} // namespace rovib::textio
