// Decoding string bodies: escapes, raw and byte strings (src/literal/string_literal.cc).
#include "literal/string_literal.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace {

using namespace std::string_view_literals;

struct body_case {
  std::string_view body;
  std::optional<std::string_view> value;  // nullopt: no literal
};

constexpr std::nullopt_t refused = std::nullopt;

void check(const body_case& c, bool raw, bool bytes) {
  SCOPED_TRACE(::testing::Message() << "body: " << ::testing::PrintToString(std::string(c.body)));
  const auto got = literal::decode_string_body(c.body, raw, bytes);
  if (c.value) {
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(*got, *c.value);
  } else {
    EXPECT_EQ(got, std::nullopt);
  }
}

// Text literals, escapes resolved. Expected values are UTF-8.
const body_case text_cases[] = {
    {"", ""},
    {"abc", "abc"},
    {"a\nb\r\nc\rd", "a\nb\r\nc\rd"},  // line ends of a long literal stay as written
    // escaped line ends vanish, whichever form they take
    {"a\\\nb", "ab"},
    {"a\\\r\nb", "ab"},
    {"a\\\rb", "ab"},
    {"a\\\r\rb", "a\rb"},
    {"a\\\n\nb", "a\nb"},
    // the one-character escapes
    {"\\\\", "\\"},
    {"\\'", "'"},
    {"\\\"", "\""},
    {"\\a\\b\\f\\n\\r\\t\\v", "\a\b\f\n\r\t\v"},
    {"x\\ty\\x41z", "x\tyAz"},
    // octal: one to three digits, up to 511 in text
    {"\\0", "\0"sv},
    {"\\7", "\x07"},
    {"\\12", "\n"},
    {"\\101", "A"},
    {"\\1010", "A0"},  // a fourth digit is a character of its own
    {"\\08", "\0" "8"sv},
    {"\\400", "\xC4\x80"},  // U+0100
    {"\\777", "\xC7\xBF"},  // U+01FF
    {"\\8", "\\8"},
    {"\\9x", "\\9x"},
    // \x: exactly two hex digits
    {"\\x41", "A"},
    {"\\x414", "A4"},
    {"\\x4a\\x4A", "JJ"},
    {"\\xe9", "\xC3\xA9"},  // U+00E9, not the byte E9
    {"\\xFF", "\xC3\xBF"},
    {"\\x4", refused},
    {"\\x", refused},
    {"\\x4g", refused},
    {"\\xg4", refused},
    // \u: exactly four hex digits
    {"\\u0041", "A"},
    {"\\u00e9", "\xC3\xA9"},
    {"\\u20AC", "\xE2\x82\xAC"},
    {"\\u20ac1", "\xE2\x82\xAC" "1"},
    {"\\uFFFF", "\xEF\xBF\xBF"},
    {"\\u00e", refused},
    {"\\u", refused},
    {"\\u00eg", refused},
    // \U: exactly eight hex digits, up to 10FFFF
    {"\\U00000041", "A"},
    {"\\U0001F600", "\xF0\x9F\x98\x80"},
    {"\\U00010000", "\xF0\x90\x80\x80"},
    {"\\U0010FFFF", "\xF4\x8F\xBF\xBF"},
    {"\\U00110000", refused},
    {"\\UFFFFFFFF", refused},
    {"\\U0001F60", refused},
    {"\\U", refused},
    // lone surrogates in their three-byte form, a pair left as two
    {"\\ud800", "\xED\xA0\x80"},
    {"\\uDFFF", "\xED\xBF\xBF"},
    {"\\U0000DC00", "\xED\xB0\x80"},
    {"\\ud83d\\ude00", "\xED\xA0\xBD\xED\xB8\x80"},
    // \N{name}: names and aliases, letter case ignored
    {"\\N{BULLET}", "\xE2\x80\xA2"},
    {"\\N{bullet}", "\xE2\x80\xA2"},
    {"\\N{Bullet}!", "\xE2\x80\xA2!"},
    {"\\N{LATIN SMALL LETTER A}b", "ab"},
    {"\\N{LF}", "\n"},
    {"\\N{HANGUL SYLLABLE GAG}", "\xEA\xB0\x81"},
    {"\\N{CJK UNIFIED IDEOGRAPH-4E00}", "\xE4\xB8\x80"},
    {"\\N{NO SUCH NAME}", refused},
    {"\\N{}", refused},
    {"\\N{BULLET", refused},
    {"\\N{BULLET\\N{BULLET}", refused},  // the name runs to the first closing brace
    {"\\N", refused},
    {"\\NBULLET", refused},
    {"\\N BULLET", refused},
    // anything else is no escape: the backslash stays
    {"\\d", "\\d"},
    {"a\\qb\\z", "a\\qb\\z"},
    {"\\ ", "\\ "},
    {"\\{", "\\{"},
    {"\\\xC3\xA9", "\\\xC3\xA9"},
    {"\\\\d", "\\d"},
    {"\\\\\\d", "\\\\d"},
    // a backslash that protects nothing cannot come from the tokenizer
    {"\\", refused},
    {"abc\\", refused},
    {"\\\\\\", refused},
};

TEST(DecodeStringBody, Text) {
  for (const auto& c : text_cases) check(c, false, false);
}

// Bytes literals: the byte values of escapes, \u \U \N kept, ASCII bodies only.
const body_case bytes_cases[] = {
    {"", ""},
    {"abc", "abc"},
    {"a\\\nb", "ab"},
    {"a\\\r\nb", "ab"},
    {"\\\\\\'\\\"", "\\'\""},
    {"\\a\\b\\f\\n\\r\\t\\v", "\a\b\f\n\r\t\v"},
    {"\\x41", "A"},
    {"\\xe9", "\xE9"},
    {"\\xff\\x00", "\xFF\0"sv},
    {"\\101", "A"},
    {"\\377", "\xFF"},
    {"\\400", "\0"sv},  // modulo 256
    {"\\777", "\xFF"},
    {"\\8", "\\8"},
    {"\\d", "\\d"},
    {"\\x4", refused},
    {"\\x", refused},
    {"\\u0041", "\\u0041"},
    {"\\U00000041", "\\U00000041"},
    {"\\u00e", "\\u00e"},  // not an escape in bytes, so not malformed either
    {"\\N{BULLET}", "\\N{BULLET}"},
    {"\\N", "\\N"},
    {"\\N{NO SUCH NAME}", "\\N{NO SUCH NAME}"},
    {"caf\xC3\xA9", refused},
    {"\x80", refused},
    {"\\", refused},
};

TEST(DecodeStringBody, Bytes) {
  for (const auto& c : bytes_cases) check(c, false, true);
}

// Raw literals keep every backslash and the character after it.
const body_case raw_cases[] = {
    {"", ""},
    {"abc", "abc"},
    {"a\\nb", "a\\nb"},
    {"\\\\", "\\\\"},
    {"\\'", "\\'"},
    {"\\\"x", "\\\"x"},
    {"a\\\nb", "a\\\nb"},
    {"a\\\r\nb", "a\\\r\nb"},
    {"\\x4", "\\x4"},
    {"\\u00e", "\\u00e"},
    {"\\U00110000", "\\U00110000"},
    {"\\N{NO SUCH NAME}", "\\N{NO SUCH NAME}"},
    {"\\N", "\\N"},
    {"\\777", "\\777"},
    {"\\", refused},
    {"ab\\", refused},
    {"\\\\\\", refused},
};

TEST(DecodeStringBody, Raw) {
  for (const auto& c : raw_cases) check(c, true, false);
}

TEST(DecodeStringBody, RawText) {
  // Characters beyond ASCII pass through a raw text body untouched.
  check({"\xC3\xA9\\x", "\xC3\xA9\\x"}, true, false);
}

TEST(DecodeStringBody, RawBytes) {
  const body_case cases[] = {
      {"a\\nb", "a\\nb"},
      {"\\x4", "\\x4"},
      {"\\u0041", "\\u0041"},
      {"caf\xC3\xA9", refused},
      {"\\", refused},
  };
  for (const auto& c : cases) check(c, true, true);
}

TEST(DecodeStringBody, LongBodyWithoutEscapes) {
  const std::string body(100000, 'x');
  EXPECT_EQ(literal::decode_string_body(body, false, false), body);
  EXPECT_EQ(literal::decode_string_body(body, false, true), body);
}

TEST(DecodeStringBody, EscapesAtEveryPosition) {
  // An escape at the start, middle and end of a body, between runs of
  // ordinary characters of every length from 0 to 3.
  for (std::size_t before = 0; before < 4; ++before) {
    for (std::size_t after = 0; after < 4; ++after) {
      const std::string head(before, 'a'), tail(after, 'b');
      SCOPED_TRACE(::testing::Message() << before << " before, " << after << " after");
      EXPECT_EQ(literal::decode_string_body(head + "\\n" + tail, false, false), head + "\n" + tail);
      EXPECT_EQ(literal::decode_string_body(head + "\\x41\\u0042" + tail, false, false), head + "AB" + tail);
      EXPECT_EQ(literal::decode_string_body(head + "\\q" + tail, false, false), head + "\\q" + tail);
    }
  }
}

}  // namespace
