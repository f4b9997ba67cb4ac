// Escape resolution for the bodies of string and bytes literals.
//
// A body is copied in runs between backslashes, so a body without escapes is
// one copy. \N{name} looks the name up in the Unicode name table.
#include "literal/string_literal.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "literal/char_class.h"
#include "unicode/char_names.h"
#include "unicode/utf8.h"

namespace literal {

namespace {

// The value of exactly `count` hex digits at `at`; nullopt when fewer stand there.
std::optional<std::uint32_t> read_hex(std::string_view text, std::size_t at, std::size_t count) {
  if (text.size() - at < count) return std::nullopt;
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const int d = hex_digit_value(text[at + i]);
    if (d < 0) return std::nullopt;
    value = value * 16 + static_cast<std::uint32_t>(d);
  }
  return value;
}

// Each reader of a multi-character escape appends what the escape denotes
// and returns where the body goes on after it; nullopt when the escape is
// malformed, which makes the field no literal.

// A text takes `code` as a code point in UTF-8, bytes as one byte.
void append_code(std::string& out, std::uint32_t code, bool bytes) {
  if (bytes) {
    out += static_cast<char>(code & 0xFF);
  } else {
    unicode::append_utf8(out, code);
  }
}

// octal_escape -> octal{1,3}, `at` on the first digit; bytes keep the code
// modulo 256. Never malformed: the digits end where a non-octal begins.
std::size_t read_octal_escape(std::string_view body, std::size_t at, bool bytes, std::string& out) {
  std::uint32_t code = static_cast<std::uint32_t>(body[at] - '0');
  std::size_t next = at + 1;
  for (; next < at + 3 && next < body.size() && is_octal_digit(body[next]); ++next)
    code = code * 8 + static_cast<std::uint32_t>(body[next] - '0');
  append_code(out, code, bytes);
  return next;
}

// hex_escape -> 'x' hex{2}, `at` after the x.
std::optional<std::size_t> read_hex_escape(std::string_view body, std::size_t at, bool bytes,
                                           std::string& out) {
  const auto code = read_hex(body, at, 2);
  if (!code) return std::nullopt;
  append_code(out, *code, bytes);
  return at + 2;
}

// unicode_escape -> 'u' hex{4} | 'U' hex{8}, `at` after the letter; a code
// point up to 10FFFF, a lone surrogate included.
std::optional<std::size_t> read_unicode_escape(std::string_view body, std::size_t at,
                                               std::size_t digits, std::string& out) {
  const auto code = read_hex(body, at, digits);
  if (!code || *code > 0x10FFFF) return std::nullopt;
  unicode::append_utf8(out, *code);
  return at + digits;
}

// name_escape -> 'N' '{' name '}', `at` after the N.
std::optional<std::size_t> read_name_escape(std::string_view body, std::size_t at,
                                            std::string& out) {
  if (at == body.size() || body[at] != '{') return std::nullopt;
  const std::size_t close = body.find('}', at + 1);
  if (close == std::string_view::npos) return std::nullopt;
  const auto code = unicode::code_point_named(body.substr(at + 1, close - at - 1));
  if (!code) return std::nullopt;
  unicode::append_utf8(out, *code);
  return close + 1;
}

// Not an escape: the backslash stays, and the character after it is read
// again as an ordinary one.
std::size_t keep_backslash(std::size_t backslash, std::string& out) {
  out += '\\';
  return backslash + 1;
}

}  // namespace

// body -> { run of characters | '\' escape }
// escape -> line end | '\' | "'" | '"' | a b f n r t v | octal_escape | hex_escape
//         | unicode_escape | name_escape | any other character (kept)
std::optional<string_prefix> read_string_prefix(std::string_view letters) {
  if (letters.size() > 2) return std::nullopt;
  string_prefix p;
  bool u = false;
  for (char c : letters) {
    bool* flag = nullptr;
    switch (c | 0x20) {
      case 'r': flag = &p.raw; break;
      case 'b': flag = &p.bytes; break;
      case 'f': flag = &p.formatted; break;
      case 'u': flag = &u; break;
      default: return std::nullopt;
    }
    if (*flag) return std::nullopt;
    *flag = true;
  }
  if ((u && letters.size() != 1) || (p.bytes && p.formatted)) return std::nullopt;
  return p;
}

std::optional<std::string> decode_string_body(std::string_view body, bool raw, bool bytes) {
  if (bytes && std::any_of(body.begin(), body.end(), [](char c) { return static_cast<unsigned char>(c) > 0x7F; }))
    return std::nullopt;
  if (raw) {
    // Each backslash protects the character after it, so a raw body that ends
    // in an odd run of backslashes has a backslash protecting nothing.
    const std::size_t kept = body.find_last_not_of('\\');
    const std::size_t trailing = kept == std::string_view::npos ? body.size() : body.size() - kept - 1;
    if (trailing % 2 != 0) return std::nullopt;
    return std::string(body);
  }

  std::size_t backslash = body.find('\\');
  if (backslash == std::string_view::npos) return std::string(body);
  std::string out;
  out.reserve(body.size());
  std::size_t run_start = 0;
  while (backslash != std::string_view::npos) {
    out.append(body, run_start, backslash - run_start);
    if (backslash + 1 == body.size()) return std::nullopt;
    const char c = body[backslash + 1];
    const std::size_t after = backslash + 2;
    std::optional<std::size_t> next = after;
    switch (c) {
      case '\n':
        break;
      case '\r':
        if (after < body.size() && body[after] == '\n') next = after + 1;
        break;
      case '\\':
      case '\'':
      case '"':
        out += c;
        break;
      case 'a': out += '\a'; break;
      case 'b': out += '\b'; break;
      case 'f': out += '\f'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'v': out += '\v'; break;
      case '0': case '1': case '2': case '3': case '4': case '5': case '6': case '7':
        next = read_octal_escape(body, backslash + 1, bytes, out);
        break;
      case 'x':
        next = read_hex_escape(body, after, bytes, out);
        break;
      // Bytes have no \u, \U or \N escapes.
      case 'u':
      case 'U':
        next = bytes ? keep_backslash(backslash, out)
                     : read_unicode_escape(body, after, c == 'u' ? 4 : 8, out);
        break;
      case 'N':
        next = bytes ? keep_backslash(backslash, out) : read_name_escape(body, after, out);
        break;
      default:
        next = keep_backslash(backslash, out);
        break;
    }
    if (!next) return std::nullopt;
    run_start = *next;
    backslash = body.find('\\', *next);
  }
  out.append(body, run_start);
  return out;
}

}  // namespace literal
