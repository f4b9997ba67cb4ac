// Most fields of real files are words, plain numbers, dates and codes. Each
// shape below is recognised by one pass over the text; any doubt leaves the
// text to the full reader.
#include "literal/fast_path.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <string>

#include "literal/char_class.h"
#include "literal/number.h"
#include "literal/parser.h"
#include "literal/string_literal.h"

namespace literal {

namespace {

// Each bracket level takes a character of its own, so a decided text nests
// fewer levels than it has characters.
static_assert(max_decided_length < max_nesting,
              "a decided text could nest brackets beyond the reader's limit");

// Hexadecimal digits that always fit one 64-bit word.
constexpr std::size_t max_word_hex_digits = 16;

bool is_space(char c) { return c == ' ' || c == '\t'; }

// comment -> '#' {printable ASCII, tab or a byte beyond ASCII}: no line
// end, which would start a new logical line, and no NUL, which the reader
// refuses anywhere.
bool is_plain_comment(std::string_view text) {
  if (text.empty() || text[0] != '#') return false;
  for (char c : text.substr(1)) {
    const auto u = static_cast<unsigned char>(c);
    if (c != '\t' && (u < 0x20 || u == 0x7F)) return false;
  }
  return true;
}

// The bytes that end a run of ordinary characters in a short string body:
// the quotes, the backslash, and what leaves the body to the reader. A
// character beyond ASCII is ordinary in a text; a bytes literal that holds
// one is refused when its body is decoded.
constexpr std::array<bool, 256> stops_body_run = [] {
  std::array<bool, 256> stops{};
  for (unsigned char c : {'\'', '"', '\\', '\r', '\n', '\0'}) stops[c] = true;
  return stops;
}();

// text -> literal {BLANK} {literal {BLANK}} [comment]
// literal -> [PREFIX] QUOTE {CHARACTER | '\\' CHARACTER} QUOTE
// Short string or bytes literals side by side, which join, and nothing else:
// their joined value; no literal when an escape is malformed, when bytes
// meet text, or when one of them is formatted (an expression that the
// reader never converts; as the first leaf of a short text, nothing after
// it can make the text a literal or reach a display). Undecided: a long
// (triple-quoted) literal, a line end or a NUL in a body, an unterminated
// literal, and anything else after a closing quote (an operator, a
// subscript, ...).
fast_answer string_text(std::string_view text, std::optional<field_value>& out) {
  const std::size_t n = text.size();
  std::string value;
  bool any_bytes = false, any_text = false, formatted = false, malformed = false;
  std::size_t pos = 0;  // where the next literal's prefix begins
  for (;;) {
    std::size_t open = pos;
    while (open < n && is_letter(text[open])) ++open;
    if (open >= n || (text[open] != '\'' && text[open] != '"')) {
      // A formatted literal among the first makes a short text no literal.
      return formatted && n <= max_decided_length ? fast_answer::no_literal
                                                  : fast_answer::undecided;
    }
    const std::optional<string_prefix> p = read_string_prefix(text.substr(pos, open - pos));
    if (!p) return fast_answer::undecided;
    const char quote = text[open];
    std::size_t i = open + 1;
    if (i + 1 < n && text[i] == quote && text[i + 1] == quote) return fast_answer::undecided;
    for (;;) {
      while (i < n && !stops_body_run[static_cast<unsigned char>(text[i])]) ++i;
      if (i >= n) return fast_answer::undecided;
      const char c = text[i];
      if (c == quote) break;
      if (c == '\\') {
        if (i + 1 >= n) return fast_answer::undecided;
        ++i;  // the backslash keeps the next character in the body
      }
      const char kept = text[i];
      if (kept == '\r' || kept == '\n' || kept == '\0') return fast_answer::undecided;
      ++i;
    }
    (p->bytes ? any_bytes : any_text) = true;
    if (p->formatted) {
      formatted = true;  // its body is not read
    } else if (!malformed) {
      const std::optional<std::string> body =
          decode_string_body(text.substr(open + 1, i - open - 1), p->raw, p->bytes);
      if (!body) {
        malformed = true;
      } else if (value.empty()) {
        value = std::move(*body);
      } else {
        value += *body;
      }
    }
    pos = i + 1;
    while (pos < n && is_space(text[pos])) ++pos;
    if (pos == n || is_plain_comment(text.substr(pos))) break;
  }
  if (formatted || malformed || (any_bytes && any_text)) return fast_answer::no_literal;
  if (any_bytes) {
    out = field_value{bytes_value{std::move(value)}};
  } else {
    out = field_value{text_value{std::move(value)}};
  }
  return fast_answer::value;
}

// text -> NAME [rest]   (NAME begins the text)
fast_answer word_text(std::string_view text, std::optional<field_value>& out) {
  std::size_t i = 1;
  while (i < text.size() && is_name_char(text[i])) ++i;
  const std::string_view word = text.substr(0, i);
  const bool keyword = word == "True" || word == "False" || word == "None";
  if (i == text.size()) {
    if (!keyword) return fast_answer::no_literal;
    out = word == "None" ? field_value{none_value{}} : field_value{word == "True"};
    return fast_answer::value;
  }
  // A quote makes the word a string prefix; a keyword may begin a tuple.
  if (text[i] == '\'' || text[i] == '"') return string_text(text, out);
  if (keyword) return fast_answer::undecided;
  if (text.size() > max_decided_length) return fast_answer::undecided;
  // Whatever expression follows, the name is its first leaf: the name
  // itself, or the left side of an operation, call, subscript or attribute,
  // or the first element of a tuple. None of these is a literal, and a tuple
  // stops at its first element that is none. A text that the reader cannot
  // read is no literal either.
  return fast_answer::no_literal;
}

// date -> DIGIT {DIGIT | '-'}, with one '-' at least: a subtraction of
// integers or negated integers, or unreadable; never a literal.
bool is_date_like(std::string_view text) {
  if (text.size() > max_decided_length || !is_digit(text[0])) return false;
  bool hyphen = false;
  for (char c : text) {
    if (c == '-') {
      hyphen = true;
    } else if (!is_digit(c)) {
      return false;
    }
  }
  return hyphen;
}

// hex -> '0' ('x'|'X') HEXDIGIT {HEXDIGIT}
bool is_plain_hex(std::string_view text) {
  if (text.size() < 3 || text[0] != '0' || (text[1] | 0x20) != 'x') return false;
  for (char c : text.substr(2))
    if (!is_hex_digit(c)) return false;
  return true;
}

// digit_run -> DIGIT {['_'] DIGIT}: the whole of `digits`.
template <class Digit>
bool is_digit_run(std::string_view digits, Digit digit) {
  if (digits.empty() || !digit(digits.front()) || !digit(digits.back())) return false;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // An underscore is never last, so a character follows it.
    if (digits[i] == '_' ? !digit(digits[i + 1]) : !digit(digits[i])) return false;
  }
  return true;
}

// integer -> ['-'] '0' ('x'|'X'|'o'|'O'|'b'|'B') ['_'] digit_run
//          | ['-'] DIGIT {DIGIT | '_'}
// A text of this alphabet is one integer token or none: the reader refuses
// 0b102, 0o8, 0x1g, 1__000 and 0_7 whole, and no letter after a base prefix
// can make the token a float or an imaginary.
fast_answer integer_token(std::string_view text, std::optional<field_value>& out) {
  const bool negative = text[0] == '-';
  const std::string_view number = text.substr(negative ? 1 : 0);
  if (number.empty() || !is_digit(number[0])) return fast_answer::undecided;
  const char prefix = number.size() >= 2 && number[0] == '0' ? static_cast<char>(number[1] | 0x20) : 0;
  if (prefix == 'x' || prefix == 'o' || prefix == 'b') {
    if (!std::all_of(number.begin(), number.end(), is_name_char)) return fast_answer::undecided;
    const int base = prefix == 'x' ? 16 : prefix == 'o' ? 8 : 2;
    const auto digit = [base](char c) { return base == 16 ? is_hex_digit(c) : c >= '0' && c < '0' + base; };
    std::string_view digits = number.substr(2);
    if (!digits.empty() && digits[0] == '_') digits.remove_prefix(1);
    if (!is_digit_run(digits, digit)) return fast_answer::no_literal;
    std::string hex = hex_digits(digits, base);
    const bool sign = negative && hex != "0";
    out = field_value{integer_value{sign, std::move(hex), true}};
    return fast_answer::value;
  }
  if (number.find_first_not_of("0123456789_") != std::string_view::npos) return fast_answer::undecided;
  if (!is_digit_run(number, is_digit)) return fast_answer::no_literal;
  if (number[0] == '0') {
    // Leading zeros only in a zero.
    if (number.find_first_not_of("0_") != std::string_view::npos) return fast_answer::no_literal;
    out = field_value{integer_value{false, "0"}};
    return fast_answer::value;
  }
  out = field_value{integer_value{negative, integer_digits(number, 10)}};
  return fast_answer::value;
}

// number -> ['-'] (DIGITS ['.' [DIGITS]] | '.' DIGITS) [('e'|'E') ['+'|'-'] DIGITS]
fast_answer number_text(std::string_view text, std::optional<field_value>& out) {
  const std::size_t n = text.size();
  const bool negative = text[0] == '-';
  const std::size_t begin = negative ? 1 : 0;
  std::size_t i = begin;
  while (i < n && is_digit(text[i])) ++i;
  std::size_t digit_count = i - begin;
  bool is_float = false;
  if (i < n && text[i] == '.') {
    is_float = true;
    const std::size_t fraction = ++i;
    while (i < n && is_digit(text[i])) ++i;
    digit_count += i - fraction;
  }
  if (digit_count != 0 && i < n && (text[i] | 0x20) == 'e') {
    is_float = true;
    ++i;
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    const std::size_t exponent = i;
    while (i < n && is_digit(text[i])) ++i;
    if (i == exponent) return fast_answer::undecided;
  }
  if (digit_count == 0 || i != n) {
    if (is_date_like(text)) return fast_answer::no_literal;
    // A number directly followed by an operator other than a sign starts an
    // operation that is no literal (10/20, 5%, 2**8, 1<2), or no expression.
    if (digit_count != 0 && i < n && text.size() <= max_decided_length &&
        std::string_view("*/%@&|^<>=!~").find(text[i]) != std::string_view::npos) {
      return fast_answer::no_literal;
    }
    if (is_plain_hex(text)) {
      const std::string_view hex = text.substr(2);
      if (hex.size() <= max_word_hex_digits) {
        // A short code such as 0x1F: its decimal digits at once, from one
        // machine word, rather than its hex digits now and decimal later.
        std::uint64_t value = 0;
        for (char c : hex) value = value << 4 | static_cast<std::uint64_t>(hex_digit_value(c));
        char decimal[20];
        char* end = std::to_chars(decimal, decimal + sizeof decimal, value).ptr;
        out = field_value{integer_value{false, std::string(+decimal, end)}};
      } else {
        out = field_value{integer_value{false, hex_digits(hex, 16), true}};
      }
      return fast_answer::value;
    }
    return integer_token(text, out);
  }
  const std::string_view number = text.substr(begin);
  if (is_float) {
    double d = 0;
    const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), d);
    // Out of range, from_chars leaves d unset; float_value tells infinity from zero.
    if (ec != std::errc()) d = float_value(number);
    out = field_value{negative ? -d : d};
    return fast_answer::value;
  }
  if (number.size() > 1 && number[0] == '0') {
    if (number.find_first_not_of('0') != std::string_view::npos) {
      return fast_answer::no_literal;  // 007: leading zeros
    }
    out = field_value{integer_value{false, "0"}};
    return fast_answer::value;
  }
  out = field_value{integer_value{negative && number != "0", std::string(number)}};
  return fast_answer::value;
}

// The text of a short plain number at `text`'s start: up to the first blank,
// closing parenthesis or comment.
std::string_view number_head(std::string_view text) {
  return text.substr(0, std::min(text.find_first_of(" \t)#"), text.size()));
}

// wrapped -> {'(' {BLANK}} [('-'|'+') {BLANK} {'(' {BLANK}}] number {BLANK | ')'} [comment]
// with as many closing parentheses as opening ones: a plain number in
// parentheses, after one sign, or with blanks or a comment after it
// (-(5), (-7), + 5, ((1)), 42 # items). Parentheses are no display here, and
// a sign negates the number or keeps it. Undecided unless the inner number
// is a value; a second sign (--7) is an operation that is no literal.
fast_answer wrapped_number(std::string_view text, std::optional<field_value>& out) {
  const std::size_t n = text.size();
  // Each parenthesis is one level of the reader's nesting.
  if (n > max_decided_length) return fast_answer::undecided;
  std::size_t i = 0;
  int depth = 0;
  const auto open = [&] {
    while (i < n && (text[i] == '(' || (depth > 0 && is_space(text[i])))) {
      if (text[i] == '(') ++depth;
      ++i;
    }
  };
  open();
  char sign = 0;
  if (i < n && (text[i] == '-' || text[i] == '+')) {
    sign = text[i++];
    while (i < n && is_space(text[i])) ++i;
    open();
  }
  if (i >= n || !(is_digit(text[i]) || text[i] == '.')) return fast_answer::undecided;
  const std::string_view head = number_head(text.substr(i));
  std::optional<field_value> number;
  if (number_text(head, number) != fast_answer::value) return fast_answer::undecided;
  for (i += head.size(); i < n && (is_space(text[i]) || text[i] == ')'); ++i)
    if (text[i] == ')' && --depth < 0) return fast_answer::undecided;
  if (depth != 0 || (i < n && !is_plain_comment(text.substr(i)))) return fast_answer::undecided;
  if (sign == '-') {
    if (auto* integer = std::get_if<integer_value>(&number->v)) {
      integer->negative = integer->digits != "0";
    } else {
      double& d = std::get<double>(number->v);
      d = -d;
    }
  }
  out = std::move(number);
  return fast_answer::value;
}

// bracketed -> ('[' | '(' | '{') {' '} [DIGITS {' '} ',' {' '}] NAME ...
// A display whose first element is a name, or a plain integer and then a
// name; NAME neither True, False nor None nor a string prefix. Whatever
// follows, the reader converts the displays from their first element on and
// stops at the name before any later element could be checked for hashing,
// and a text this short cannot nest beyond its limit: no literal.
fast_answer bracketed(std::string_view text) {
  const std::size_t n = text.size();
  if (n > max_decided_length) return fast_answer::undecided;
  std::size_t i = 1;
  const auto skip_spaces = [&] {
    while (i < n && text[i] == ' ') ++i;
  };
  skip_spaces();
  if (i < n && is_digit(text[i])) {
    while (i < n && is_digit(text[i])) ++i;
    skip_spaces();
    if (i >= n || text[i] != ',') return fast_answer::undecided;
    ++i;
    skip_spaces();
  }
  if (i >= n || !is_name_start(text[i])) return fast_answer::undecided;
  const std::size_t start = i;
  while (i < n && is_name_char(text[i])) ++i;
  const std::string_view word = text.substr(start, i - start);
  if (word == "True" || word == "False" || word == "None") return fast_answer::undecided;
  if (i < n && (text[i] == '\'' || text[i] == '"' || static_cast<unsigned char>(text[i]) >= 0x80))
    return fast_answer::undecided;
  return fast_answer::no_literal;
}

// sum -> number ('+'|'-') DIGITS: an operation whose right side is no
// imaginary (1+2), never a literal.
fast_answer integer_sum(std::string_view text) {
  const std::size_t sign = text.find_first_of("+-", 1);
  if (sign == std::string_view::npos || sign + 1 == text.size() ||
      text.find_first_not_of("0123456789", sign + 1) != std::string_view::npos)
    return fast_answer::undecided;
  std::optional<field_value> left;
  return number_text(text.substr(0, sign), left) == fast_answer::value ? fast_answer::no_literal
                                                                         : fast_answer::undecided;
}

}  // namespace

fast_answer convert_fast(std::string_view text, std::optional<field_value>& out) {
  if (text.empty()) return fast_answer::no_literal;
  const char first = text[0];
  // No token begins with these, so the text cannot be read; a character
  // beyond ASCII belongs to a token only inside a string literal.
  if (first == '$' || first == '?' || first == '`' || static_cast<unsigned char>(first) >= 0x80)
    return fast_answer::no_literal;
  if (is_letter(first) || first == '_') return word_text(text, out);
  if (is_digit(first) || first == '-' || first == '.') {
    fast_answer answer = number_text(text, out);
    if (answer != fast_answer::undecided) return answer;
    // A sign of a sign is no number (--7, -+1), whatever follows.
    if (first == '-' && text.size() >= 2 && (text[1] == '-' || text[1] == '+') &&
        text.size() <= max_decided_length)
      return fast_answer::no_literal;
    answer = wrapped_number(text, out);
    return answer == fast_answer::undecided ? integer_sum(text) : answer;
  }
  if (first == '\'' || first == '"') return string_text(text, out);
  if (first == '+') return wrapped_number(text, out);
  if (first == '(') {
    const fast_answer answer = wrapped_number(text, out);
    return answer == fast_answer::undecided ? bracketed(text) : answer;
  }
  if (first == '[' || first == '{') return bracketed(text);
  return fast_answer::undecided;
}

}  // namespace literal
