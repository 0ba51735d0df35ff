/*
 * Walks text one UTF-8 sequence at a time and rebuilds it with escapes for terminal notes or for
 * JSON. Both public functions share the decoder, which returns a length of 0 for a bad start; they
 * then replace a single byte and resume at the next one, so every pass shortens the text and the
 * loops end.
 */
#include "levels_cli/safe_text.h"

#include <cstdint>
#include <fmt/format.h>

namespace rovib::levels_cli {
namespace {

// The length of the valid UTF-8 sequence at the start of `text` (shortest form, no surrogate,
// at most U+10FFFF) with its code point, or 0 when the first byte begins none.
std::size_t Utf8Sequence(std::string_view text, char32_t &point) {
  // A plain char may be signed, and bytes from 0x80 up would then compare as negative numbers.
  const auto byte = [&text](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  // Reads the first byte unchecked, so `text` must not be empty; both callers test that in their
  // loops.
  const unsigned char first = byte(0);
  std::size_t length = 0;
  char32_t least = 0;
  if (first < 0x80) {
    point = first;
    return 1;
  }
  // 0xC0 and 0xC1 could only begin overlong forms, and 0x80 to 0xBF are continuation bytes, so
  // none of them starts a sequence.
  if (first >= 0xC2 && first <= 0xDF) {
    length = 2, point = first & 0x1Fu, least = 0x80;
  } else if (first >= 0xE0 && first <= 0xEF) {
    length = 3, point = first & 0x0Fu, least = 0x800;
  } else if (first >= 0xF0 && first <= 0xF4) {
    length = 4, point = first & 0x07u, least = 0x10000;
  } else {
    return 0;
  }
  if (text.size() < length)
    return 0;
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(k) & 0xC0u) != 0x80u)
      return 0;
    // Each continuation byte adds six bits: C3 A9 gives 0x03, then 0x03 * 64 + 0x29 = 0xE9.
    point = (point << 6) | (byte(k) & 0x3Fu);
  }
  // `least` rejects overlong forms: E0 80 80 decodes to 0, below 0x800.
  if (point < least || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF))
    return 0;
  return length;
}

bool IsControl(char32_t point) {
  return point < 0x20 || (point >= 0x7F && point <= 0x9F);
}

} // namespace

std::string Printable(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  while (!text.empty()) {
    char32_t point = 0;
    const std::size_t length = Utf8Sequence(text, point);
    if (length == 0) {
      shown += fmt::format("\\x{:02x}", static_cast<unsigned char>(text.front()));
      text.remove_prefix(1);
      continue;
    }
    if (point == '\n')
      shown += "\\n";
    else if (point == '\r')
      shown += "\\r";
    else if (point == '\t')
      shown += "\\t";
    else if (point < 0x80 && IsControl(point))
      shown += fmt::format("\\x{:02x}", static_cast<unsigned>(point));
    else if (IsControl(point))
      shown += fmt::format("\\u{:04x}", static_cast<unsigned>(point));
    else
      shown.append(text.substr(0, length));
    text.remove_prefix(length);
  }
  return shown;
}

std::string JsonQuoted(std::string_view text) {
  std::string quoted = "\"";
  quoted.reserve(text.size() + 2);
  while (!text.empty()) {
    char32_t point = 0;
    const std::size_t length = Utf8Sequence(text, point);
    if (length == 0) {
      // Written as an ASCII escape, which a JSON reader turns into U+FFFD.
      quoted += "\\ufffd";
      text.remove_prefix(1);
      continue;
    }
    if (point == '"' || point == '\\')
      quoted += fmt::format("\\{}", static_cast<char>(point));
    else if (IsControl(point))
      quoted += fmt::format("\\u{:04x}", static_cast<unsigned>(point));
    else
      quoted.append(text.substr(0, length));
    text.remove_prefix(length);
  }
  return quoted + "\"";
}

} // namespace rovib::levels_cli
