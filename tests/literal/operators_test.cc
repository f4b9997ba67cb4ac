// Operators are read by the longest match: every text of up to three
// operator characters is split into the same tokens as by trying each
// operator of the language, longest first.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "literal/tokenizer.h"

namespace {

const std::vector<std::string_view> operators = {
    "**=", "//=", ">>=", "<<=", "**", "//", "<<", ">>", "<=", ">=", "==", "!=", ":=", "->",
    "+=",  "-=",  "*=",  "/=",  "%=", "@=", "&=", "|=", "^=", "+",  "-",  "*",  "/",  "%",
    "@",   "&",   "|",   "^",   "~",  "<",  ">",  "(",  ")",  "[",  "]",  "{",  "}",  ",",
    ":",   ";",   ".",   "="};

// The tokens' texts joined by spaces, or "!" when some text begins no token.
std::string by_longest_match(std::string_view text) {
  std::string out;
  while (!text.empty()) {
    std::size_t length = text.starts_with("...") ? 3 : 0;
    for (std::string_view op : operators) {
      if (length == 0 && text.starts_with(op)) length = op.size();  // longest come first
    }
    if (length == 0) return "!";
    out += std::string(text.substr(0, length)) + " ";
    text.remove_prefix(length);
  }
  return out;
}

std::string by_tokenizer(std::string_view text) {
  std::vector<literal::token> tokens;
  if (!literal::tokenize(text, tokens)) return "!";
  std::string out;
  for (const literal::token& t : tokens) {
    if (t.kind != literal::token_kind::end) out += std::string(t.text) + " ";
  }
  return out;
}

TEST(Operators, LongestMatchOnEveryShortText) {
  const std::string_view alphabet = "+-*/%@&|^~<>()[]{},:;.=!";
  std::vector<std::string> texts = {""};
  for (int length = 1; length <= 3; ++length) {
    std::vector<std::string> longer;
    for (const std::string& t : texts) {
      for (char c : alphabet) longer.push_back(t + c);
    }
    for (const std::string& t : longer) {
      SCOPED_TRACE(t);
      EXPECT_EQ(by_tokenizer(t), by_longest_match(t));
    }
    texts = std::move(longer);
  }
}

}  // namespace
