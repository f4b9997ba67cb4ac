// A hand-written scanner that switches on the current character. Layout is
// checked on the way: it tracks the bracket depth, whether the logical line has
// begun or ended, and whether a backslash has just joined two lines.

#include "literal/tokenizer.h"

#include <algorithm>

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

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_name_char(char c) { return is_letter(c) || is_digit(c); }
bool is_line_end(char c) { return c == '\n' || c == '\r'; }
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\f'; }
bool is_quote(char c) { return c == '\'' || c == '"'; }

// Reads a string prefix (letters in either case and order): u, r, b, br, f, fr.
bool read_prefix(std::string_view letters, token& t) {
  if (letters.size() > 2) return false;
  bool r = false, b = false, f = false, u = false;
  for (char c : letters) {
    bool* flag = nullptr;
    switch (c | 0x20) {
      case 'r': flag = &r; break;
      case 'b': flag = &b; break;
      case 'f': flag = &f; break;
      case 'u': flag = &u; break;
      default: return false;
    }
    if (*flag) return false;
    *flag = true;
  }
  if ((u && letters.size() != 1) || (b && f)) return false;
  t.raw = r;
  t.bytes = b;
  t.formatted = f;
  return true;
}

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
  bool skip_comment();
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
bool scanner::skip_comment() {
  while (pos_ < text_.size() && !is_line_end(text_[pos_])) {
    if (static_cast<unsigned char>(text_[pos_]) >= 0x80) return false;
    ++pos_;
  }
  return true;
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
      if (base == 16) return is_digit(c) || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f');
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
  if (is_letter(c)) {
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

bool scanner::run() {
  out_.clear();
  if (text_.find('\0') != std::string_view::npos) return false;
  bool line_start = true;    // at the start of a physical line where indentation counts
  bool line_begun = false;   // the logical line holds a token
  bool line_ended = false;   // the logical line is over: only blank and comment lines may follow
  bool joined = false;       // a backslash joined lines outside brackets: a token must follow
  int depth = 0;
  while (true) {
    if (line_start) {
      line_start = false;
      int indent = 0;
      while (is_blank(at(pos_))) {
        indent = text_[pos_] == '\f' ? 0 : indent + 1;  // a form feed resets the indentation
        ++pos_;
      }
      if (pos_ >= text_.size()) {
        // A last line of spaces or tabs with no line end after it counts as
        // an indented line.
        if (indent > 0) return false;
        break;
      }
      const char c = text_[pos_];
      if (!is_line_end(c) && c != '#') {
        if (line_ended || indent > 0) return false;
      }
    }
    while (is_blank(at(pos_))) ++pos_;
    if (pos_ >= text_.size()) break;
    const char c = text_[pos_];
    if (c == '#') {
      if (!skip_comment()) return false;
      continue;
    }
    if (is_line_end(c)) {
      pos_ = after_line_end(pos_);
      if (depth == 0) {
        if (joined) return false;  // the joined line must go on with the expression
        if (line_begun) line_ended = true;
        line_start = true;
      }
      continue;
    }
    if (c == '\\') {
      if (!is_line_end(at(pos_ + 1))) return false;
      pos_ = after_line_end(pos_ + 1);
      if (depth == 0) joined = true;
      continue;
    }
    token t;
    if (!scan_token(t)) return false;
    if (t.kind == token_kind::op && t.text.size() == 1) {
      const char b = t.text[0];
      if (b == '(' || b == '[' || b == '{') ++depth;
      if ((b == ')' || b == ']' || b == '}') && depth > 0) --depth;
    }
    out_.push_back(t);
    joined = false;
    line_begun = true;
  }
  if (joined) return false;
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
