// A hand-written scanner: a switch on the current character reads the layout
// (comments, line ends, backslashes that join lines), and any other character
// begins a token, told by its class (name, number, string, operator). Layout
// is checked on the way, from the bracket depth and one line_state that says
// where the scanner stands in the field's one logical line.

#include "literal/tokenizer.h"

#include <algorithm>

#include "literal/char_class.h"
#include "literal/string_literal.h"

namespace literal {
namespace {

constexpr std::string_view keywords[] = {
    "False", "None",   "True",    "and",      "as",       "assert", "async",
    "await", "break",  "class",   "continue", "def",      "del",    "elif",
    "else",  "except", "finally", "for",      "from",     "global", "if",
    "import", "in",    "is",      "lambda",   "nonlocal", "not",    "or",
    "pass",  "raise",  "return",  "try",      "while",    "with",   "yield"};

// The operators and delimiters by length. An operator's first character is
// always one of `single` or '!', which rules most characters out at once.
constexpr std::string_view triple[] = {"**=", "//=", ">>=", "<<="};
constexpr std::string_view double_[] = {"**", "//", "<<", ">>", "<=", ">=", "==",
                                        "!=", ":=", "->", "+=", "-=", "*=", "/=",
                                        "%=", "@=", "&=", "|=", "^="};
constexpr std::string_view single = "+-*/%@&|^~<>()[]{},:;.=";

// The length of the longest operator at the start of `rest`; 0 when none is.
// Decided from the first two or three characters, without trying each of
// the operators above in turn.
constexpr std::size_t operator_length(std::string_view rest) {
  const char c = rest[0];
  if (single.find(c) == std::string_view::npos && c != '!') return 0;
  const char d = rest.size() > 1 ? rest[1] : '\0';
  if (d == c && (c == '*' || c == '/' || c == '<' || c == '>')) {
    return rest.size() > 2 && rest[2] == '=' ? 3 : 2;  // ** // << >> and with =
  }
  if (d == '=' && std::string_view("<>=!:+-*/%@&|^").find(c) != std::string_view::npos) return 2;
  if (c == '-' && d == '>') return 2;
  return c == '!' ? 0 : 1;
}

// Every operator of the lists above is read whole.
constexpr bool reads_every_operator() {
  for (std::string_view op : triple)
    if (operator_length(op) != 3) return false;
  for (std::string_view op : double_)
    if (operator_length(op) != 2) return false;
  for (const char& c : single)
    if (operator_length(std::string_view(&c, 1)) != 1) return false;
  return true;
}
static_assert(reads_every_operator());

bool is_line_end(char c) { return c == '\n' || c == '\r'; }
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\f'; }
bool is_quote(char c) { return c == '\'' || c == '"'; }

// Reads a string prefix (letters in either case and order): u, r, b, br, f, fr.
bool read_prefix(std::string_view letters, token& t) {
  const std::optional<string_prefix> p = read_string_prefix(letters);
  if (!p) return false;
  t.raw = p->raw;
  t.bytes = p->bytes;
  t.formatted = p->formatted;
  return true;
}

// Where the scanner stands in the one logical line that a field may hold.
// Tokens move it, and so do line ends and backslashes outside brackets.
enum class line_state {
  before_line,  // no token yet: blank and comment lines may come first
  in_line,      // the logical line holds a token and goes on
  joined,       // a backslash joined two physical lines: a token must follow
  after_line,   // the logical line has ended: only blank and comment lines may follow
};

class scanner {
 public:
  scanner(std::string_view text, std::vector<token>& out) : text_(text), out_(out) {}

  bool run();

 private:
  // The character at `i`, or NUL past the end (a NUL in the text itself is
  // refused before scanning, so NUL means "end" here).
  char at(std::size_t i) const { return i < text_.size() ? text_[i] : '\0'; }
  std::size_t after_line_end(std::size_t i) const {
    return text_[i] == '\r' && at(i + 1) == '\n' ? i + 2 : i + 1;
  }
  bool start_line(line_state state);
  void skip_comment();
  bool scan_token(token& t);
  bool scan_number(token& t);
  bool scan_string(std::size_t start, token& t);
  template <class Digit>
  bool scan_digit_run(Digit digit);

  std::string_view text_;
  std::vector<token>& out_;
  std::size_t pos_ = 0;
};

// comment -> '#' {any character but a line end}
// A character beyond ASCII is part of the comment like any other.
void scanner::skip_comment() {
  while (pos_ < text_.size() && !is_line_end(text_[pos_])) ++pos_;
}

// digit_run -> digit {['_'] digit}; pos_ stands on a digit
template <class Digit>
bool scanner::scan_digit_run(Digit digit) {
  while (true) {
    while (digit(at(pos_))) ++pos_;
    if (at(pos_) != '_') return true;
    if (!digit(at(pos_ + 1))) return false;  // 1_, 1__0, 1_e5
    ++pos_;
  }
}

// number -> '0' ('b'|'o'|'x') ['_'] digit_run
//         | (digit_run ['.' [digit_run]] | '.' digit_run) [('e'|'E') ['+'|'-'] digit_run] ['j'|'J']
bool scanner::scan_number(token& t) {
  const std::size_t start = pos_;
  t.kind = token_kind::number;
  const char prefix = static_cast<char>(at(pos_ + 1) | 0x20);
  if (at(pos_) == '0' && (prefix == 'b' || prefix == 'o' || prefix == 'x')) {
    const int base = prefix == 'b' ? 2 : prefix == 'o' ? 8 : 16;
    auto digit = [base](char c) {
      if (base == 16) return is_hex_digit(c);
      return c >= '0' && c < '0' + base;
    };
    pos_ += 2;
    if (at(pos_) == '_') ++pos_;
    if (!digit(at(pos_)) || !scan_digit_run(digit)) return false;
    t.base = static_cast<std::uint8_t>(base);
    t.number = number_kind::integer;
  } else {
    number_kind kind = number_kind::integer;
    if (at(pos_) != '.' && !scan_digit_run(is_digit)) return false;
    if (at(pos_) == '.') {
      ++pos_;
      kind = number_kind::floating;
      if (is_digit(at(pos_)) && !scan_digit_run(is_digit)) return false;
    }
    if ((at(pos_) | 0x20) == 'e') {
      std::size_t e = pos_ + 1;
      if (at(e) == '+' || at(e) == '-') ++e;
      if (!is_digit(at(e))) return false;  // 1e, 1e+, and 1else alike
      pos_ = e;
      if (!scan_digit_run(is_digit)) return false;
      kind = number_kind::floating;
    }
    if ((at(pos_) | 0x20) == 'j') {
      ++pos_;
      kind = number_kind::imaginary;
    }
    // A decimal integer may begin with 0 only when it is all zeros; floats
    // and imaginaries may (007.5, 007j).
    if (kind == number_kind::integer && text_[start] == '0' &&
        !std::all_of(text_.begin() + start, text_.begin() + pos_,
                     [](char c) { return c == '0' || c == '_'; }))
      return false;
    t.number = kind;
  }
  if (is_name_char(at(pos_))) return false;  // 1L, 0b2, 0x1g, 1j2
  t.text = text_.substr(start, pos_ - start);
  return true;
}

// string -> [prefix] (quote {char | '\' any} quote | quote3 {char | '\' any} quote3)
// pos_ stands on the opening quote; `start` on the prefix.
bool scanner::scan_string(std::size_t start, token& t) {
  const char quote = text_[pos_];
  const bool long_form = at(pos_ + 1) == quote && at(pos_ + 2) == quote;
  const std::size_t open = long_form ? 3 : 1;
  std::size_t i = pos_ + open;
  while (true) {
    if (i >= text_.size()) return false;  // unterminated
    const char c = text_[i];
    if (c == '\\') {
      // The backslash keeps the next character (a quote, a backslash, a line
      // end) from ending or breaking the literal, in raw literals too.
      if (i + 1 >= text_.size()) return false;
      i = text_[i + 1] == '\r' && at(i + 2) == '\n' ? i + 3 : i + 2;
      continue;
    }
    if (c == quote && (!long_form || (at(i + 1) == quote && at(i + 2) == quote))) break;
    if (!long_form && is_line_end(c)) return false;
    ++i;
  }
  t.kind = token_kind::string;
  t.body = text_.substr(pos_ + open, i - pos_ - open);
  pos_ = i + open;
  t.text = text_.substr(start, pos_ - start);
  return true;
}

bool scanner::scan_token(token& t) {
  const std::size_t start = pos_;
  const char c = text_[pos_];
  if (is_name_start(c)) {
    while (is_name_char(at(pos_))) ++pos_;
    const std::string_view word = text_.substr(start, pos_ - start);
    if (is_quote(at(pos_))) {
      // A letter run directly before a quote must be a string prefix.
      if (!read_prefix(word, t)) return false;
      return scan_string(start, t);
    }
    t.kind = is_keyword(word) ? token_kind::keyword : token_kind::name;
    t.text = word;
    return true;
  }
  if (is_digit(c) || (c == '.' && is_digit(at(pos_ + 1)))) return scan_number(t);
  if (c == '.' && at(pos_ + 1) == '.' && at(pos_ + 2) == '.') {
    t.kind = token_kind::ellipsis;
    t.text = text_.substr(start, 3);
    pos_ += 3;
    return true;
  }
  if (is_quote(c)) return scan_string(start, t);
  const std::string_view rest = text_.substr(pos_);
  if (std::size_t n = operator_length(rest)) {
    t.kind = token_kind::op;
    t.text = rest.substr(0, n);
    pos_ += n;
    return true;
  }
  return false;  // $, ?, a lone !, a backquote, a character beyond ASCII
}

// Skips the indentation of a physical line that begins outside brackets. A
// token there must start the logical line and stand at the left margin.
bool scanner::start_line(line_state state) {
  int indent = 0;
  while (is_blank(at(pos_))) {
    indent = text_[pos_] == '\f' ? 0 : indent + 1;  // a form feed resets the indentation
    ++pos_;
  }
  // A last line of spaces or tabs with no line end after it counts as an
  // indented line.
  if (pos_ >= text_.size()) return indent == 0;
  const char c = text_[pos_];
  if (is_line_end(c) || c == '#') return true;  // a blank or comment line
  return state != line_state::after_line && indent == 0;
}

// A field holds one logical line, which blank and comment lines may precede
// and follow; it runs over several physical lines inside brackets or after a
// backslash that ends a line.
bool scanner::run() {
  out_.clear();
  if (text_.find('\0') != std::string_view::npos) return false;
  line_state state = line_state::before_line;
  int depth = 0;  // inside brackets, line ends and backslashes only join lines
  if (!start_line(state)) return false;
  while (true) {
    while (is_blank(at(pos_))) ++pos_;
    if (pos_ >= text_.size()) break;
    switch (text_[pos_]) {
      case '#':
        skip_comment();
        continue;
      case '\n':
      case '\r':
        pos_ = after_line_end(pos_);
        if (depth > 0) continue;
        if (state == line_state::joined) return false;  // the joined line must go on
        if (state == line_state::in_line) state = line_state::after_line;
        if (!start_line(state)) return false;
        continue;
      case '\\':
        if (!is_line_end(at(pos_ + 1))) return false;
        pos_ = after_line_end(pos_ + 1);
        if (depth == 0) state = line_state::joined;
        continue;
      default:
        break;
    }
    token t;
    if (!scan_token(t)) return false;
    if (t.kind == token_kind::op && t.text.size() == 1) {
      const char b = t.text[0];
      if (b == '(' || b == '[' || b == '{') ++depth;
      if ((b == ')' || b == ']' || b == '}') && depth > 0) --depth;
    }
    out_.push_back(t);
    state = line_state::in_line;
  }
  if (state == line_state::joined) return false;
  out_.push_back(token{});
  return true;
}

}  // namespace

bool is_keyword(std::string_view word) {
  return std::find(std::begin(keywords), std::end(keywords), word) != std::end(keywords);
}

bool tokenize(std::string_view text, std::vector<token>& out) {
  return scanner(text, out).run();
}

}  // namespace literal
