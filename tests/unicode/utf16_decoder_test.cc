// UTF-16 files to UTF-8 (src/unicode/utf16_decoder.cc): both byte orders, units and pairs cut anywhere, what is refused.
#include "unicode/utf16_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

using namespace std::string_literals;

// The UTF-8 that `input` decodes to when fed in pieces of `piece` bytes (0:
// whole), then "!" and the bytes at fault in hex when it is refused, and
// "|cut" when that is at the end.
std::string decoded(std::string_view input, bool big_endian, std::size_t piece) {
  unicode::utf16_decoder decoder(big_endian);
  std::string out;
  if (piece == 0) piece = input.size() + 1;
  bool good = true;
  for (std::size_t at = 0; good && at < input.size(); at += piece) {
    const std::string copy(input.substr(at, piece));  // no reading past the piece
    good = decoder.decode(copy, out);
  }
  if (good && decoder.finish()) return out;
  out += "!";
  for (const char c : decoder.fault()) {
    static constexpr char hex[] = "0123456789ABCDEF";
    out += hex[static_cast<unsigned char>(c) >> 4];
    out += hex[c & 0xF];
  }
  if (decoder.fault_is_cut_short()) out += "|cut";
  return out;
}

const struct {
  std::string little_endian;  // the big-endian input is each unit's bytes swapped
  std::string utf8;
} cases[] = {
    {"", ""},
    {"a\0,\0b\0\r\0\n\0"s, "a,b\r\n"},
    {"\0\0"s, "\0"s},
    {"\xE9\0\xAC\x20"s, "\xC3\xA9\xE2\x82\xAC"},
    // A byte-order mark is a character here (the reader drops it), and so is
    // one read in the wrong order.
    {"\xFF\xFE"s, "\xEF\xBB\xBF"},
    {"\xFE\xFF"s, "\xEF\xBF\xBE"},
    {"\xFF\xD7\x00\xE0"s, "\xED\x9F\xBF\xEE\x80\x80"},  // around the surrogates
    {"\x3D\xD8\x00\xDE"s, "\xF0\x9F\x98\x80"},          // U+1F600
    {"\x00\xD8\x00\xDC\xFF\xDB\xFF\xDF"s, "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF"},
    // Refused: a low surrogate alone, a high one followed by no low one.
    {"a\0\x00\xDC"s, "a!00DC"},
    {"\x3D\xD8" "a\0"s, "!3DD86100"},
    {"\x3D\xD8\x3D\xD8\x00\xDE"s, "!3DD83DD8"},
    // Left open by the end: an odd byte, a high surrogate last.
    {"a\0b"s, "a!62|cut"},
    {"a\0\x3D\xD8"s, "a!3DD8|cut"},
    {"\x3D\xD8\x00"s, "!3DD800|cut"},
};

std::string swapped_units(std::string s) {
  for (std::size_t i = 0; i + 1 < s.size(); i += 2) std::swap(s[i], s[i + 1]);
  return s;
}

// The fault's bytes are the input's, so a big-endian fault reads swapped.
std::string swapped_fault(std::string expected) {
  const std::size_t bang = expected.find('!');
  if (bang == std::string::npos) return expected;
  const std::size_t bar = expected.find('|');
  std::string hex = expected.substr(bang + 1, bar == std::string::npos ? std::string::npos : bar - bang - 1);
  for (std::size_t i = 0; i + 3 < hex.size(); i += 4) std::swap_ranges(hex.begin() + i, hex.begin() + i + 2, hex.begin() + i + 2);
  return expected.substr(0, bang + 1) + hex + (bar == std::string::npos ? "" : expected.substr(bar));
}

TEST(Utf16Decoder, BothByteOrdersInEveryCut) {
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.little_endian));
    for (std::size_t piece : {0, 1, 2, 3, 5}) {
      SCOPED_TRACE(piece);
      EXPECT_EQ(decoded(c.little_endian, false, piece), c.utf8);
      // An odd last byte has no partner to swap with; it stays where it is.
      EXPECT_EQ(decoded(swapped_units(c.little_endian), true, piece), swapped_fault(c.utf8));
    }
  }
}

// A pair cut at each of its bytes, after a run long enough for any block.
TEST(Utf16Decoder, PairsCutAtEveryByte) {
  std::string input;
  std::string expected;
  for (int i = 0; i < 40; ++i) {
    input += "\x3D\xD8\x00\xDE" "x\0"s;
    expected += "\xF0\x9F\x98\x80x";
  }
  for (std::size_t at = 0; at <= input.size(); ++at) {
    unicode::utf16_decoder decoder(false);
    std::string out;
    ASSERT_TRUE(decoder.decode(std::string(input.substr(0, at)), out));
    ASSERT_TRUE(decoder.decode(std::string(input.substr(at)), out));
    ASSERT_TRUE(decoder.finish());
    EXPECT_EQ(out, expected) << at;
  }
}

}  // namespace
