#include "levels_cli/points_file.h"

#include "levels_cli/input_error.h"

#include <charconv>
#include <cmath>
#include <fmt/format.h>

namespace rovib::levels_cli {
namespace {

// The fewest points a curve may have.
constexpr std::size_t kFewestPoints = 4;

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsBlank(text.front()))
    text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back()))
    text.remove_suffix(1);
  return text;
}

// The fields of a line without its remark into `fields` (its room kept from line to line): split
// at commas when it has any, else at blanks.
void Fields(std::string_view line, std::vector<std::string_view> &fields) {
  fields.clear();
  const char separator = line.find(',') != std::string_view::npos ? ',' : ' ';
  while (true) {
    std::size_t end = 0;
    if (separator == ',') {
      end = line.find(',');
    } else {
      line = Trimmed(line);
      if (line.empty())
        break;
      end = 0;
      while (end < line.size() && !IsBlank(line[end]))
        ++end;
    }
    fields.push_back(Trimmed(line.substr(0, end)));
    if (end >= line.size())
      break;
    line.remove_prefix(end + 1);
  }
}

// The finite number that is the whole of `field`, as C or Fortran without 'D' write it.
bool ReadNumber(std::string_view field, double &value) {
  if (!field.empty() && field.front() == '+')
    field.remove_prefix(1);
  if (field.empty() || field.front() == '+')
    return false;
  const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
  return error == std::errc() && end == field.data() + field.size() && std::isfinite(value);
}

} // namespace

CurvePoints ParsePoints(std::string_view text, const std::string &name) {
  // The UTF-8 byte-order mark some editors and spreadsheets put first.
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark)
    text.remove_prefix(kByteOrderMark.size());
  CurvePoints points;
  std::size_t line_number = 0;
  std::vector<std::string_view> fields;
  while (!text.empty()) {
    ++line_number;
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    line = Trimmed(line.substr(0, line.find('#')));
    if (line.empty())
      continue;
    Fields(line, fields);
    if (fields.size() != 2)
      throw InputError(fmt::format("{}:{}: a line needs two columns, r and V; this one has {}",
                                   name, line_number, fields.size()));
    double r = 0, V = 0;
    for (std::size_t k = 0; k < 2; ++k)
      if (!ReadNumber(fields[k], k == 0 ? r : V))
        throw InputError(fmt::format("{}:{}: '{}' is not a number (remarks begin with '#')", name,
                                     line_number, fields[k]));
    if (!points.r.empty() && !(r > points.r.back()))
      throw InputError(fmt::format("{}:{}: r = {} is not above the r = {} before it", name,
                                   line_number, r, points.r.back()));
    points.r.push_back(r);
    points.V.push_back(V);
  }
  if (points.r.size() < kFewestPoints)
    throw InputError(
        fmt::format("{}: holds {} points, fewer than {}", name, points.r.size(), kFewestPoints));
  return points;
}

} // namespace rovib::levels_cli
