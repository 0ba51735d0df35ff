// The echo of the user's texts: control characters and bytes that are not UTF-8 escaped in notes
// and messages, JSON strings always valid UTF-8.
#include "levels_cli/safe_text.h"

#include <gtest/gtest.h>
#include <string>

namespace rovib::levels_cli {
namespace {

TEST(SafeText, PrintableEscapesControlsAndInvalidBytesAndKeepsUtf8) {
  const struct {
    std::string text, printable, json;
  } cases[] = {
      {"CO", "CO", "\"CO\""},
      {"CO\n0\t0\t-99999", "CO\\n0\\t0\\t-99999", "\"CO\\u000a0\\u00090\\u0009-99999\""},
      {"a\rb", "a\\rb", "\"a\\u000db\""},
      {std::string("nul\0!", 5), "nul\\x00!", "\"nul\\u0000!\""},
      {"\x1b[31mred", "\\x1b[31mred", "\"\\u001b[31mred\""},
      {"del\x7f", "del\\x7f", "\"del\\u007f\""},
      {"csi\xc2\x9b", "csi\\u009b", "\"csi\\u009b\""}, // C1 control in UTF-8
      {"\xc3\x85ngstr\xc3\xb6m", "\xc3\x85ngstr\xc3\xb6m", "\"\xc3\x85ngstr\xc3\xb6m\""},
      {"cm\xe2\x81\xbb\xc2\xb9", "cm\xe2\x81\xbb\xc2\xb9", "\"cm\xe2\x81\xbb\xc2\xb9\""},
      {"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80", "\"\xf0\x9f\x98\x80\""}, // four bytes
      {"latin\xe9.toml", "latin\\xe9.toml", "\"latin\\ufffd.toml\""},   // ISO 8859-1
      {"\xc0\xaf", "\\xc0\\xaf", "\"\\ufffd\\ufffd\""},                 // overlong '/'
      {"\xed\xa0\x80", "\\xed\\xa0\\x80", "\"\\ufffd\\ufffd\\ufffd\""}, // a surrogate
      {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80", "\"\\ufffd\\ufffd\\ufffd\\ufffd\""},
      {"cut\xe2\x81", "cut\\xe2\\x81", "\"cut\\ufffd\\ufffd\""}, // a sequence cut short
      {"q\"b\\", "q\"b\\", "\"q\\\"b\\\\\""},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(c.printable, Printable(c.text)) << c.text;
    EXPECT_EQ(c.json, JsonQuoted(c.text)) << c.text;
  }
}

} // namespace
} // namespace rovib::levels_cli
