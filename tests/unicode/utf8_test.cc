// Appending and decoding UTF-8 sequences (src/unicode/utf8.h), ill-formed ones included.
#include "unicode/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

struct code_point_case {
  char32_t code;
  std::string_view utf8;
};

// Every length at the edges of its range, and the surrogates, which take the
// three-byte form both ways.
constexpr code_point_case code_point_cases[] = {
    {0x00, std::string_view("\0", 1)},
    {0x7F, "\x7F"},
    {0x80, "\xC2\x80"},
    {0xE9, "\xC3\xA9"},
    {0x7FF, "\xDF\xBF"},
    {0x800, "\xE0\xA0\x80"},
    {0xD7FF, "\xED\x9F\xBF"},
    {0xD800, "\xED\xA0\x80"},
    {0xDBFF, "\xED\xAF\xBF"},
    {0xDC00, "\xED\xB0\x80"},
    {0xDFFF, "\xED\xBF\xBF"},
    {0xE000, "\xEE\x80\x80"},
    {0xFFFF, "\xEF\xBF\xBF"},
    {0x10000, "\xF0\x90\x80\x80"},
    {0x1F600, "\xF0\x9F\x98\x80"},
    {0x10FFFF, "\xF4\x8F\xBF\xBF"},
};

TEST(Utf8, AppendWritesEachLength) {
  for (const auto& c : code_point_cases) {
    SCOPED_TRACE(static_cast<unsigned>(c.code));
    std::string out = "<";
    unicode::append_utf8(out, c.code);
    EXPECT_EQ(out, std::string("<").append(c.utf8));
  }
}

// Decoded at an offset, with bytes after it that must be left alone.
TEST(Utf8, DecodeReadsBackWhatAppendWrites) {
  for (const auto& c : code_point_cases) {
    SCOPED_TRACE(static_cast<unsigned>(c.code));
    const std::string s = "ab" + std::string(c.utf8) + "\xC3\xA9";
    const unicode::utf8_sequence seq = unicode::decode_utf8(s, 2);
    EXPECT_TRUE(seq.valid);
    EXPECT_EQ(static_cast<unsigned>(seq.code), static_cast<unsigned>(c.code));
    EXPECT_EQ(seq.length, c.utf8.size());
  }
}

struct ill_formed_case {
  std::string_view bytes;
  std::size_t subpart;  // bytes taken: the maximal subpart
};

constexpr ill_formed_case ill_formed_cases[] = {
    {"\x80", 1},                  // a stray continuation byte
    {"\xBF\x80", 1},
    {"\xC0\xAF", 1},              // C0 and C1 only make overlong forms
    {"\xC1\xBF", 1},
    {"\xE0\x80\xAF", 1},          // overlong three-byte form
    {"\xE0\x9F\xBF", 1},
    {"\xF0\x8F\xBF\xBF", 1},      // overlong four-byte form
    {"\xF4\x90\x80\x80", 1},      // above U+10FFFF
    {"\xF5\x80\x80\x80", 1},
    {"\xFF", 1},
    {"\xC3", 1},                  // cut short by the end
    {"\xE2\x82", 2},
    {"\xF0\x9F\x98", 3},
    {"\xC3" "A", 1},              // cut short by ASCII
    {"\xE2\x82" "A", 2},
    {"\xF0\x9F\x98\xC3\xA9", 3},  // cut short by a lead byte
    {"\xED\xA0", 1},              // a surrogate cut short: ED A0 begins nothing valid
    {"\xED\xBF" "A", 1},
};

TEST(Utf8, DecodeRefusesIllFormedSequences) {
  for (const auto& c : ill_formed_cases) {
    SCOPED_TRACE(::testing::PrintToString(std::string(c.bytes)));
    const unicode::utf8_sequence seq = unicode::decode_utf8(c.bytes, 0);
    EXPECT_FALSE(seq.valid);
    EXPECT_EQ(seq.length, c.subpart);
  }
}

// The end of the view is the end of the text, even with more bytes in memory.
TEST(Utf8, DecodeStopsAtTheEndOfTheView) {
  constexpr std::string_view euro = "\xE2\x82\xAC";
  EXPECT_TRUE(unicode::decode_utf8(euro, 0).valid);
  EXPECT_FALSE(unicode::decode_utf8(euro.substr(0, 2), 0).valid);
  constexpr std::string_view surrogate = "\xED\xA0\x80";
  EXPECT_TRUE(unicode::decode_utf8(surrogate, 0).valid);
  EXPECT_FALSE(unicode::decode_utf8(surrogate.substr(0, 2), 0).valid);
}

}  // namespace
