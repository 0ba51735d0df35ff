// The ranges "FIRST..LAST" of v and J.
#include "levels/ranges.h"

#include "levels/levels.h"

#include <algorithm>
#include <optional>
#include <string>

namespace rovib::levels {
namespace {

// The end of a range in half units (2 FIRST): digits, and for a half-integer ".5" after them.
struct End {
  long long halves = 0;
  bool half = false;
};

std::string_view Trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string_view::npos)
    return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

bool AllDigits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// One end, or nullopt when it is no whole number (nor, if `halves_allowed`, a half-integer).
// More than nine digits are read as kLargestRangeEnd + 1, for the caller to refuse.
std::optional<End> EndOf(std::string_view text, bool halves_allowed) {
  text = Trimmed(text);
  End end;
  if (halves_allowed && text.size() > 2 && text.substr(text.size() - 2) == ".5") {
    end.half = true;
    text.remove_suffix(2);
  }
  if (!AllDigits(text))
    return std::nullopt;
  const std::string_view digits = text.substr(std::min(text.find_first_not_of('0'), text.size()));
  const long long whole =
      digits.size() > 9 ? kLargestRangeEnd + 1 : std::stoll("0" + std::string(digits));
  end.halves = 2 * whole + (end.half ? 1 : 0);
  return end;
}

// The ends of `text` in half units, checked against the rules every range keeps.
std::pair<long long, long long> Ends(std::string_view text, bool halves_allowed) {
  const std::string quoted = "\"" + std::string(text) + "\"";
  const auto dots = text.find("..");
  std::optional<End> first, last;
  if (dots != std::string_view::npos) {
    first = EndOf(text.substr(0, dots), halves_allowed);
    last = EndOf(text.substr(dots + 2), halves_allowed);
  }
  if (!first || !last || first->half != last->half)
    throw LevelError(quoted + " is no range: write \"FIRST..LAST\" with two whole numbers" +
                     (halves_allowed ? " (or two half-integers, \"0.5..20.5\")" : ""));
  if (std::max(first->halves, last->halves) > 2 * kLargestRangeEnd + 1)
    throw LevelError("the range " + quoted + " reaches beyond " + std::to_string(kLargestRangeEnd));
  if (first->halves > last->halves)
    throw LevelError("the range " + quoted + " is empty");
  if ((last->halves - first->halves) / 2 >= kLargestRange)
    throw LevelError("the range " + quoted + " holds more than " + std::to_string(kLargestRange) +
                     " values");
  return {first->halves, last->halves};
}

} // namespace

std::vector<int> VibrationalRange(std::string_view text) {
  const auto [first, last] = Ends(text, false);
  std::vector<int> values;
  for (long long halves = first; halves <= last; halves += 2)
    values.push_back(static_cast<int>(halves / 2));
  return values;
}

std::vector<double> RotationalRange(std::string_view text) {
  const auto [first, last] = Ends(text, true);
  std::vector<double> values;
  for (long long halves = first; halves <= last; halves += 2)
    values.push_back(static_cast<double>(halves) / 2);
  return values;
}

} // namespace rovib::levels
