// The common shapes of CSV fields, decided without the tokenizer and parser.
//
// convert_field asks convert_fast first and runs the full reader only when
// the answer is undecided. Every decided answer must equal what the full
// reader yields for the same text; a differential test holds the two side
// by side over millions of generated fields.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "literal/field_value.h"
#include "run_error.h"

namespace literal {

enum class fast_answer { undecided, no_literal, value };

// The longest text that convert_fast decides unless it is a plain number or
// word. The reader throws only for brackets nested beyond max_nesting or for
// an unhashable element inside them. A text this short cannot nest that deep,
// and the shapes decided never let the conversion reach a bracket: a text
// that begins with a name or with a number and an operator is no literal
// before any display is converted.
inline constexpr std::size_t max_decided_length = 128;

// Decides `text` when it has one of these shapes, and sets `out` for a value:
//   a plain word: True, False, None, or any other name (no literal);
//   a text that begins with a name other than those three, not directly
//     followed by a quote: no literal;
//   [-] decimal digits, without underscores: an integer (007 no literal);
//   [-] a float of digits, a point and an exponent, without underscores;
//   such a number directly followed by one of * / % @ & | ^ < > = ! ~:
//     no literal;
//   0x or 0X and hexadecimal digits, without underscores: an integer;
//   [-] decimal digits (not led by 0), or 0x or 0X and hexadecimal digits,
//     grouped by single underscores: an integer;
//   a plain number in parentheses, after one sign, or with blanks or a
//     comment after it: the number, negated by a minus;
//   a bracket, then a name other than True, False and None, or a plain
//     integer, a comma and such a name: no literal;
//   a digit, then only digits and hyphens, one at least (a date): no literal;
//   a text that begins with $, ?, a backquote or a character beyond ASCII:
//     no literal;
//   string or bytes literals in single or double quotes, with a prefix of
//     r, b, u or none, side by side with blanks between and nothing after
//     them but blanks or a comment: their joined value, or no literal when
//     an escape in one is malformed or bytes meet text;
//   a text that begins with such literals, one of them formatted (f): no
//     literal.
// Anything else is undecided, and so is any text longer than
// max_decided_length that is not a plain number or word. Never throws: a
// text this short cannot nest brackets beyond the reader's limit, and none
// of these shapes lets the conversion reach a display, where an unhashable
// element could be met.
fast_answer convert_fast(std::string_view text, std::optional<field_value>& out);

// convert_field without the fast path: the tokenizer, the parser and the
// conversion of the tree. For tests that compare the two paths.
std::optional<field_value> convert_field_full(std::string_view text,
                                              const field_place* place = nullptr);

}  // namespace literal
