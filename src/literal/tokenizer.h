// The tokens of one field's text, read by the layout rules of a field.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace literal {

enum class token_kind : std::uint8_t {
  end,       // after the last token
  name,      // a name that is no keyword
  keyword,   // a reserved word, True, False and None included
  number,
  string,    // one string literal with its prefix; adjacent ones stay separate tokens
  ellipsis,  // "..."
  op,        // an operator or bracket character
};

enum class number_kind : std::uint8_t { integer, floating, imaginary };

struct token {
  token_kind kind = token_kind::end;
  number_kind number = number_kind::integer;  // numbers only
  std::uint8_t base = 10;                     // integers: 2, 8, 10 or 16
  bool raw = false;                           // strings: what the prefix says
  bool bytes = false;
  bool formatted = false;
  std::string_view text;  // the token as written, prefix and quotes included
  std::string_view body;  // strings: the text between the quotes
};

// Reads `text` as the tokens of exactly one logical line into `out` (cleared
// first), followed by one `end` token. False when the text cannot be read as
// tokens (a character that begins no token, a malformed number, an
// unterminated or wrongly prefixed string literal, a NUL anywhere, a character
// beyond ASCII outside a string literal or comment) or breaks the layout of a field:
// indentation before the first token, tokens on a second logical line, a
// backslash-joined line that does not go on, a last line of spaces or tabs
// with no line end after it. Line ends are LF, CR LF or a lone CR.
// Brackets are only counted here; whether they match is the parser's concern.
bool tokenize(std::string_view text, std::vector<token>& out);

// Whether `word` is a reserved word of the expression language.
bool is_keyword(std::string_view word);

}  // namespace literal
