// The tokens of a field text (src/literal/tokenizer.cc).
#include <string>

#include <gtest/gtest.h>

#include "false_restrict.h"
#include "literal/tokenizer.h"

namespace {

// A compact rendering of the tokens: kind letters with details, "!" when the
// text cannot be read.
FALSE_RESTRICT_BEGIN  // "n:" + std::string(t.text)
std::string token_row(std::string_view text) {
  std::vector<literal::token> tokens;
  if (!literal::tokenize(text, tokens)) return "!";
  std::string out;
  for (const literal::token& t : tokens) {
    if (!out.empty()) out += ' ';
    switch (t.kind) {
      // The end token is printed too, so an empty text gives "$" and stays distinct from a
      // refusal.
      case literal::token_kind::end: out += "$"; break;
      case literal::token_kind::name: out += "n:" + std::string(t.text); break;
      case literal::token_kind::keyword: out += "k:" + std::string(t.text); break;
      case literal::token_kind::ellipsis: out += "..."; break;
      case literal::token_kind::op: out += std::string(t.text); break;
      case literal::token_kind::number:
        // Only an integer shows its base, so 0x1F prints as i16:0x1F and 1_0 as i10:1_0. The text
        // stays as written, with prefix and underscores.
        out += t.number == literal::number_kind::integer    ? "i" + std::to_string(t.base)
               : t.number == literal::number_kind::floating ? std::string("f")
                                                            : std::string("j");
        out += ":" + std::string(t.text);
        break;
      case literal::token_kind::string:
        out += "s";
        // The marks come in a fixed order, whatever the order and case of the prefix letters:
        // rb'x' and Br'x' both print srb[x]. A u prefix sets none of the three flags and leaves no
        // mark.
        if (t.raw) out += 'r';
        if (t.bytes) out += 'b';
        if (t.formatted) out += 'f';
        // The body is printed between the quotes as written, with its escapes unresolved: 'a\'b'
        // keeps its backslash here.
        out += "[" + std::string(t.body) + "]";
        break;
    }
  }
  return out;
}
FALSE_RESTRICT_END

TEST(Tokenize, Rows) {
  // Some texts that are no literals still split into tokens: 1.2.3 becomes 1.2 and .3, and
  // refusing it is left to a later step. Words such as match and _ are plain names, while if is a
  // keyword. A line end inside parentheses is skipped, but outside them "1\n2" is refused.
  const struct {
    std::string_view text;
    std::string_view row;
  } cases[] = {
      {"", "$"},
      {"a_1 if True", "n:a_1 k:if k:True $"},
      {"match _", "n:match n:_ $"},
      {"0x1F 0o7 0b1 1_0 00", "i16:0x1F i8:0o7 i2:0b1 i10:1_0 i10:00 $"},
      {"1. .5 1e3 007.5 1j 007j", "f:1. f:.5 f:1e3 f:007.5 j:1j j:007j $"},
      {"1.2.3", "f:1.2 f:.3 $"},
      {"... . ..", "... . . . $"},
      {"a**=b//c->d:=e!=f", "n:a **= n:b // n:c -> n:d := n:e != n:f $"},
      {"<<= >>= ** << >> <= >= == += -= *= /= %= @= &= |= ^=",
       "<<= >>= ** << >> <= >= == += -= *= /= %= @= &= |= ^= $"},
      {"+-*/%@&|^~<>()[]{},:;.=", "+ - * / % @ & | ^ ~ < > ( ) [ ] { } , : ; . = $"},
      {"a<<=b>>c", "n:a <<= n:b >> n:c $"},
      {"'a' \"b\" '''c''' \"\"\"d\"\"\"", "s[a] s[b] s[c] s[d] $"},
      {"rb'x' Br'y' u'z' F'w' rF'v'", "srb[x] srb[y] s[z] sf[w] srf[v] $"},
      {"'a\\'b' r'c\\'d'", "s[a\\'b] sr[c\\'d] $"},
      {"'''a\n'b'''", "s[a\n'b] $"},
      {"(a,\n b)", "( n:a , n:b ) $"},
      {"1 \\\n + 2", "i10:1 + i10:2 $"},
      {"\n# c\n1 # d\n\n", "i10:1 $"},
      // Refusals: the reader's and the layout's.
      {"ur'x'", "!"},
      {"a ! b", "!"},
      {"$", "!"},
      {"ab'x'", "!"},
      {"'a", "!"},
      {"'a\nb'", "!"},
      {"007", "!"},
      {"1__0", "!"},
      {"0x", "!"},
      {"1e", "!"},
      {"1L", "!"},
      {" 1", "!"},
      {"1\n2", "!"},
      {"1\n ", "!"},
      {"1 \\\n", "!"},
      {"1 \\", "!"},
      {"$", "!"},
      {"!", "!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(token_row(c.text), c.row);
  }
}

}  // namespace
