// Whether text in pieces is UTF-8 (src/unicode/utf8_validator.cc): every kind of ill-formed sequence, pieces cut anywhere.
#include "unicode/utf8_validator.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

using namespace std::string_literals;

// The verdict on `text` fed in pieces of `piece` bytes (0: whole).
bool valid_in_pieces(std::string_view text, std::size_t piece) {
  unicode::utf8_validator validator;
  if (piece == 0) piece = text.size() + 1;
  for (std::size_t at = 0; at < text.size(); at += piece) {
    if (!validator.feed(std::string(text.substr(at, piece)))) return false;
  }
  return validator.finish();
}

const struct {
  std::string text;
  bool valid;
} cases[] = {
    {"", true},
    {"plain,ASCII\r\n\0\x7F"s, true},
    {"caf\xC3\xA9", true},
    {"\xDF\xBF\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBF\xF0\x90\x80\x80\xF4\x8F\xBF\xBF", true},
    {"\xEF\xBB\xBF" "a", true},
    {std::string(20, 'a') + "\xE2\x82\xAC" + std::string(20, 'b'), true},
    // Not UTF-8: a code page's letter, stray continuations, C0 and C1, F5 on,
    // overlong forms, surrogates, beyond U+10FFFF, cut short inside or at
    // the end.
    {"caf\xE9", false},
    {"caf\xE9t\xE9", false},
    {std::string(20, 'a') + "\x80", false},
    {"\xC0\xAF", false},
    {"\xC1\xBF", false},
    {"\xF5\x80\x80\x80", false},
    {"\xFF", false},
    {"\xE0\x80\x80", false},
    {"\xF0\x80\x80\x80", false},
    {"\xED\xA0\x80", false},
    {"\xED\xBF\xBF", false},
    {"\xF4\x90\x80\x80", false},
    {"\xE2\x82" "a", false},
    {"\xF0\x9F\x98", false},
    {"a\xC3", false},
};

TEST(Utf8Validator, WholeAndInPieces) {
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    for (std::size_t piece : {0, 1, 2, 3, 5, 8, 9}) {
      EXPECT_EQ(valid_in_pieces(c.text, piece), c.valid) << "pieces of " << piece;
    }
  }
}

// Once refused, the text stays refused, whatever follows.
TEST(Utf8Validator, RefusalIsFinal) {
  unicode::utf8_validator validator;
  EXPECT_TRUE(validator.feed("\xE9"));  // may begin a character of three bytes
  EXPECT_FALSE(validator.feed("t"));
  EXPECT_FALSE(validator.feed("\xC3\xA9"));
  EXPECT_FALSE(validator.finish());
}

}  // namespace
