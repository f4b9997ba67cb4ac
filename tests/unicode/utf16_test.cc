// UTF-8 to UTF-16 and back (src/unicode/utf16.h), ill-formed input included.
#include "unicode/utf16.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

struct well_formed_case {
  std::string_view utf8;
  std::u16string_view utf16;
};

// Every length of sequence at the edges of its range.
constexpr well_formed_case well_formed_cases[] = {
    {"", u""},
    {"plain ASCII \x01\x7F", u"plain ASCII \x01\x7F"},
    {std::string_view("nul\0inside", 10), std::u16string_view(u"nul\0inside", 10)},
    {"\xC2\x80", u"\x0080"},
    {"\xC3\xA9t\xC3\xA9", u"\x00E9t\x00E9"},
    {"\xDF\xBF", u"\x07FF"},
    {"\xE0\xA0\x80", u"\x0800"},
    {"ERROR\xEF\xBC\x9A ", u"ERROR\xFF1A "},
    {"donn\xC3\xA9""es \xE6\x95\xB0\xE6\x8D\xAE", u"donn\x00E9""es \x6570\x636E"},
    {"\xED\x9F\xBF", u"\xD7FF"},  // just below the surrogates
    {"\xEE\x80\x80", u"\xE000"},  // just above them
    {"\xEF\xBF\xBF", u"\xFFFF"},
    {"\xF0\x90\x80\x80", u"\xD800\xDC00"},  // U+10000
    {"\xF0\x9F\x98\x80", u"\xD83D\xDE00"},  // U+1F600
    {"a\xF4\x8F\xBF\xBFz", u"a\xDBFF\xDFFFz"},  // U+10FFFF
};

TEST(Utf16, RoundTrips) {
  for (const auto& c : well_formed_cases) {
    SCOPED_TRACE(std::string(c.utf8));
    EXPECT_EQ(unicode::utf16_from_utf8(c.utf8), c.utf16);
    EXPECT_EQ(unicode::utf8_from_utf16(c.utf16), c.utf8);
  }
}

struct ill_formed_utf8_case {
  std::string_view utf8;
  std::u16string_view utf16;
};

// One U+FFFD for each maximal subpart; the byte that breaks a sequence off
// is read again as the start of the next one.
constexpr ill_formed_utf8_case ill_formed_utf8_cases[] = {
    {"\x80", u"\xFFFD"},                           // a stray continuation byte
    {"a\xBF\x80z", u"a\xFFFD\xFFFDz"},
    {"\xC0\xAF", u"\xFFFD\xFFFD"},                 // overlong '/'
    {"\xC1\xBF", u"\xFFFD\xFFFD"},
    {"\xE0\x80\xAF", u"\xFFFD\xFFFD\xFFFD"},       // overlong three-byte form
    {"\xF0\x8F\xBF\xBF", u"\xFFFD\xFFFD\xFFFD\xFFFD"},  // overlong four-byte form
    {"\xED\xA0\x80", u"\xFFFD\xFFFD\xFFFD"},       // an encoded high surrogate
    {"\xED\xBF\xBF", u"\xFFFD\xFFFD\xFFFD"},       // an encoded low surrogate
    {"\xF4\x90\x80\x80", u"\xFFFD\xFFFD\xFFFD\xFFFD"},  // above U+10FFFF
    {"\xF5\x80", u"\xFFFD\xFFFD"},
    {"\xFE\xFF", u"\xFFFD\xFFFD"},
    {"\xC3", u"\xFFFD"},                           // cut short by the end
    {"a\xE2\x82", u"a\xFFFD"},
    {"\xF0\x9F\x98", u"\xFFFD"},
    {"\xE2\x82" "A", u"\xFFFD" "A"},               // cut short by ASCII
    {"\xF0\x9F\x98\xC3\xA9", u"\xFFFD\x00E9"},     // cut short by a lead byte
    {"\xE6\x95\xB0\xE6\x8D", u"\x6570\xFFFD"},
};

TEST(Utf16, IllFormedUtf8BecomesReplacementCharacters) {
  for (const auto& c : ill_formed_utf8_cases) {
    SCOPED_TRACE(::testing::PrintToString(std::string(c.utf8)));
    EXPECT_EQ(unicode::utf16_from_utf8(c.utf8), c.utf16);
  }
}

struct unpaired_surrogate_case {
  std::u16string_view utf16;
  std::string_view utf8;
};

constexpr unpaired_surrogate_case unpaired_surrogate_cases[] = {
    {u"\xD83D", "\xEF\xBF\xBD"},                            // a high surrogate at the end
    {u"\xDE00x", "\xEF\xBF\xBDx"},                          // a lone low surrogate
    {u"\xD83D" u"A", "\xEF\xBF\xBD" "A"},                   // high, then no low
    {u"\xDE00\xD83D", "\xEF\xBF\xBD\xEF\xBF\xBD"},          // a pair in the wrong order
    {u"\xD83D\xD83D\xDE00", "\xEF\xBF\xBD\xF0\x9F\x98\x80"},  // the second high pairs
};

TEST(Utf16, UnpairedSurrogatesBecomeReplacementCharacters) {
  for (const auto& c : unpaired_surrogate_cases) {
    SCOPED_TRACE(::testing::PrintToString(std::u16string(c.utf16)));
    EXPECT_EQ(unicode::utf8_from_utf16(c.utf16), c.utf8);
  }
}

}  // namespace
