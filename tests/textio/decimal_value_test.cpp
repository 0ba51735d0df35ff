// Value texts to doubles: the accepted forms, exact rounding at the edges of the double range,
// the texts that are not numbers, and no floating-point trap on the way.
#include "textio/decimal_value.h"

#include <cfenv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace rovib::textio {
namespace {

// Gives the bit pattern, so that a comparison tells -0.0 from 0.0 and allows no tolerance; == on
// doubles takes the two zeros as equal.
std::uint64_t Bits(double value) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

struct NumberCase {
  std::string text;
  double expected;
};

// Exactly half of the least subnormal, 2^-1075, in full.
const std::string kHalfLeastSubnormal =
    "2."
    "470328229206232720882843964341106861825299013071623822127928412503377536351043759326499181"
    "808179961898982823477228588654633283551779698981993873980053909390631503565951557022639229"
    "085839244910518443593180284993653615250031937045767824921936562366986365848075700158576926"
    "990370631192827955855133292783433840935197801553124659726357957462276646527282722005637400"
    "648549997709659947045402082816622623785739345073633900796776193057750674017632467360096895"
    "134053553745851666113422376667860416215968046191446729184030053005753084904876539171138659"
    "164623952491262365388187963623937328042389101867234849766823508986338858792562830275599565"
    "752445550725518931369083625477918694866799496832404970582102851318545139621383772282614543"
    "7693412532098591327667236328125e-324";

const NumberCase kNumbers[] = {
    // The forms of the mantissa and the exponent.
    {"1.0D-3", 0.001},
    {"1.0d-3", 0.001},
    {"1.0E-3", 0.001},
    {"1.0e-3", 0.001},
    {"1.0-3", 0.001},
    {"1.5+3", 1500.0},
    {"25-1", 2.5},
    {"5", 5.0},
    {".5", 0.5},
    {"5.", 5.0},
    {"+.5e1", 5.0},
    {"-2.5E+2", -250.0},
    {"007.50", 7.5},
    {"1e0000000000000000000000000000002", 100.0},
    {"0.000000000000000000000000000000000000001e39", 1.0},
    {"9.34200000000000E-01", 0.9342},
    // Nearest double, ties to even.
    {"0.1", 0.1},
    {"9007199254740993", 9007199254740992.0},
    {"9007199254740993.00000000000000000000000001", 9007199254740994.0},
    {"123456789012345678901234567890", 1.2345678901234568e29},
    // The edges of the range.
    {"1.7976931348623157e308", std::numeric_limits<double>::max()},
    {"1.7976931348623158e308", std::numeric_limits<double>::max()},
    {"17976931348623158079372897.14e283", std::numeric_limits<double>::max()},
    {"2.2250738585072014e-308", std::numeric_limits<double>::min()},
    {"2.2250738585072011e-308", 2.2250738585072009e-308},
    {"1e-310", 1e-310},
    {"4.9406564584124654e-324", std::numeric_limits<double>::denorm_min()},
    {kHalfLeastSubnormal, 0.0},
    {kHalfLeastSubnormal.substr(0, kHalfLeastSubnormal.size() - 5) + "1e-324",
     std::numeric_limits<double>::denorm_min()},
    {"1e-400", 0.0},
    {"1e-99999999999999999999999", 0.0},
    {"0e99999999999999999999999", 0.0},
    {"1" + std::string(400, '0') + "e-400", 1.0},
};

TEST(ParseDecimal, GivesTheNearestDouble) {
  for (const NumberCase &c : kNumbers) {
    const DecimalValue got = ParseDecimal(c.text);
    EXPECT_EQ(got.outcome, DecimalOutcome::Number) << c.text;
    EXPECT_EQ(Bits(got.value), Bits(c.expected)) << c.text << " gave " << got.value;
  }
}

TEST(ParseDecimal, KeepsTheSignOfZero) {
  // The sign has to survive a plain zero, an underflow (-1e-400) and an exponent without a letter:
  // "-0-0" is -0 with the exponent -0.
  for (const char *text : {"-0", "-0.0e5", "-1e-400", "-.0", "-0-0"}) {
    const DecimalValue got = ParseDecimal(text);
    EXPECT_EQ(got.outcome, DecimalOutcome::Number) << text;
    EXPECT_EQ(got.value, 0.0) << text;
    // 0.0 == -0.0 holds, so the comparison above cannot see the sign.
    EXPECT_TRUE(std::signbit(got.value)) << text;
  }
  EXPECT_FALSE(std::signbit(ParseDecimal("+0").value));
}

TEST(ParseDecimal, RejectsTextsThatAreNotNumbers) {
  // Several of these hold a good number up to some point ("1.2.3", "1e", "1 ", "1.0\f"), so a
  // parser that takes the longest valid prefix fails here. Others, such as "0x10", "inf", "nan"
  // and " 1", are forms that strtod accepts.
  for (const char *text :
       {"1.0Q-3", "1.2.3", "1e",  "+",    ".",   "abc", "",      "-",     "+.",    ".e5",
        "e5",     "1-",    "1e+", "1.5+", "1d-", "--1", "+-1",   "1e5.0", "1e5e5", "1 2",
        " 1",     "1 ",    "1,5", "0x10", "inf", "nan", "1.0\f", "1ee5",  "1E-+3"}) {
    EXPECT_EQ(ParseDecimal(text).outcome, DecimalOutcome::NotANumber) << '"' << text << '"';
  }
}

TEST(ParseDecimal, ReportsMagnitudesBeyondTheDoubleRange) {
  // The limit is half a step above the largest double, at 1.797693134862315807937289714...e308.
  // The mantissa ending in 897.14 is just below it and counts as a number in kNumbers; the one
  // ending in 897.15 here is just above. The 1 with 309 zeros has no exponent, so its length alone
  // takes it out of range.
  for (const std::string &text :
       {std::string("1e400"), std::string("-1e400"), std::string("1.7976931348623159e308"),
        std::string("1.797693134862315808e308"), std::string("1e99999999999999999999999"),
        std::string("1") + std::string(309, '0'),
        std::string("17976931348623158079372897.15e283")}) {
    EXPECT_EQ(ParseDecimal(text).outcome, DecimalOutcome::BeyondRange) << text;
  }
}

// Converting in a child with the overflow, invalid and divide-by-zero traps on: none may fire,
// the values come out right, and none of those flags is left raised.
TEST(ParseDecimal, RaisesNoTrappedException) {
  // A trap that fires kills the process with SIGFPE, so the conversions run in a child and the
  // parent judges them by its exit status.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child inherits the parent's flags, and one raised earlier would be counted by the
    // fetestexcept below.
    std::feclearexcept(FE_ALL_EXCEPT);
    // Underflow and inexact stay untrapped, since results such as 1e-310 and 0.1 are rounded ones.
    feenableexcept(FE_OVERFLOW | FE_INVALID | FE_DIVBYZERO);
    struct Expectation {
      const char *text;
      DecimalOutcome outcome;
      double value;
    };
    // 3e-324 lies above half the least subnormal (about 2.47e-324) and rounds up to it; 2e-324
    // lies below and gives 0. The 0.0 in the BeyondRange rows is not compared.
    const Expectation expectations[] = {
        {"1e400", DecimalOutcome::BeyondRange, 0.0},
        {"-1e400", DecimalOutcome::BeyondRange, 0.0},
        {"1.7976931348623159e308", DecimalOutcome::BeyondRange, 0.0},
        {"1.7976931348623157e308", DecimalOutcome::Number, std::numeric_limits<double>::max()},
        {"1e-400", DecimalOutcome::Number, 0.0},
        {"3e-324", DecimalOutcome::Number, std::numeric_limits<double>::denorm_min()},
        {"2e-324", DecimalOutcome::Number, 0.0},
        {"1e-310", DecimalOutcome::Number, 1e-310},
        {"0.1", DecimalOutcome::Number, 0.1},
    };
    int wrong = 0;
    for (const Expectation &e : expectations) {
      const DecimalValue got = ParseDecimal(e.text);
      if (got.outcome != e.outcome ||
          (e.outcome == DecimalOutcome::Number && Bits(got.value) != Bits(e.value)))
        ++wrong;
    }
    if (std::fetestexcept(FE_OVERFLOW | FE_INVALID | FE_DIVBYZERO) != 0)
      wrong += 100;
    // The parent sees just the low eight bits of the status, so the count is folded to 0 or 1.
    // _exit leaves out the exit handlers and the stdio buffers copied from the parent.
    _exit(wrong == 0 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the child died of signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// The decimal point stays "." under a locale whose own decimal point is a comma.
TEST(ParseDecimal, IgnoresTheLocale) {
  const char *chosen = nullptr;
  for (const char *name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "de_DE"}) {
    // A setlocale that fails leaves the locale as it was, so the skip below has nothing to put
    // back.
    if (std::setlocale(LC_ALL, name) != nullptr) {
      chosen = name;
      break;
    }
  }
  if (chosen == nullptr)
    GTEST_SKIP() << "no locale with a decimal comma is installed";
  const DecimalValue point = ParseDecimal("0.25");
  const DecimalValue comma = ParseDecimal("0,25");
  // Back to "C" before the expectations, so that later tests do not run under the comma locale.
  std::setlocale(LC_ALL, "C");
  EXPECT_EQ(point.outcome, DecimalOutcome::Number);
  EXPECT_EQ(point.value, 0.25);
  EXPECT_EQ(comma.outcome, DecimalOutcome::NotANumber);
}

} // namespace
} // namespace rovib::textio
