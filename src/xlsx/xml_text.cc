// Both passes go through a class table; runs of ordinary bytes are found by
// one tight loop over it and counted or copied in one step.
#include "xlsx/xml_text.h"

#include <array>
#include <cstdint>

#include "unicode/utf8.h"

namespace xlsx {

namespace {

enum byte_class : std::uint8_t {
  ordinary,    // copied as it is
  control,     // a C0 control XML cannot carry: _x00HH_
  entity,      // & < > CR (and in attributes " tab LF)
  underscore,  // may start a literal _xHHHH_
  multibyte,   // a UTF-8 lead or stray continuation byte
  line_feed,   // copied as it is, but the scan notes the line break
};

constexpr std::array<byte_class, 256> make_table(bool attribute) {
  std::array<byte_class, 256> t{};
  for (int c = 0; c < 0x20; ++c) t[c] = control;
  t['\t'] = attribute ? entity : ordinary;
  t['\n'] = attribute ? entity : line_feed;
  t['\r'] = entity;
  t['&'] = entity;
  t['<'] = entity;
  t['>'] = entity;
  if (attribute) t['"'] = entity;
  t['_'] = underscore;
  for (int c = 0x80; c < 0x100; ++c) t[c] = multibyte;
  return t;
}

constexpr auto text_table = make_table(false);
constexpr auto attribute_table = make_table(true);

// The first byte at or after i that `table` does not class as ordinary, or
// the end. Byte by byte: a sixteen-byte test (SSE2) for the bytes either
// table may class otherwise saved nothing on whole merges of the bench
// corpora (`valgrind --tool=callgrind csvmerge -q -o x.xlsx CORPUS`: mixed
// 10.163 billion instructions with it, 10.131 without; unique_text 7.307
// with it, 7.340 without).
std::size_t ordinary_end(std::string_view s, std::size_t i, const std::array<byte_class, 256>& table) {
  const std::size_t n = s.size();
  while (i < n && table[static_cast<unsigned char>(s[i])] == ordinary) ++i;
  return i;
}

bool is_hex(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// Whether the character at i is itself written as an escape _xHHHH_: a C0
// control other than tab, LF and CR, or U+FFFE or U+FFFF (EF BF BE, EF BF BF).
bool written_as_escape(std::string_view s, std::size_t i) {
  const auto c = static_cast<unsigned char>(s[i]);
  if (c < 0x20) return c != '\t' && c != '\n' && c != '\r';
  return c == 0xEF && i + 2 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0xBF &&
         (static_cast<unsigned char>(s[i + 2]) == 0xBE || static_cast<unsigned char>(s[i + 2]) == 0xBF);
}

// An underscore at i that begins "_x", one to four hex digits and "_". The
// escape has exactly four digits, but readers differ: some decode a capital
// X too, and some decode fewer digits, so every such look-alike counts. The
// closing "_" may also come from the escape of the next character: the text
// "_x0041" before U+0001 comes out as "_x0041_x0001_".
bool starts_escape_pattern(std::string_view s, std::size_t i) {
  if (i + 3 >= s.size() || (s[i + 1] != 'x' && s[i + 1] != 'X')) return false;
  std::size_t j = i + 2;
  while (j < s.size() && j < i + 6 && is_hex(s[j])) ++j;
  return j > i + 2 && j < s.size() && (s[j] == '_' || written_as_escape(s, j));
}

bool is_continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

bool is_white(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

void append_code_escape(std::string& out, char32_t code) {
  static constexpr char hex[] = "0123456789ABCDEF";
  char e[7] = {'_', 'x', hex[(code >> 12) & 0xF], hex[(code >> 8) & 0xF],
               hex[(code >> 4) & 0xF], hex[code & 0xF], '_'};
  out.append(e, sizeof e);
}

void append_escaped(std::string& out, std::string_view s,
                    const std::array<byte_class, 256>& table) {
  const std::size_t n = s.size();
  std::size_t i = 0;
  while (i < n) {
    const std::size_t run = ordinary_end(s, i, table);
    out.append(s.data() + i, run - i);
    i = run;
    if (i == n) break;
    const char c = s[i];
    switch (table[static_cast<unsigned char>(c)]) {
      case ordinary:
        break;
      case line_feed:
        out += c;
        ++i;
        break;
      case control:
        append_code_escape(out, static_cast<unsigned char>(c));
        ++i;
        break;
      case entity:
        switch (c) {
          case '&': out += "&amp;"; break;
          case '<': out += "&lt;"; break;
          case '>': out += "&gt;"; break;
          case '"': out += "&quot;"; break;
          case '\t': out += "&#9;"; break;
          case '\n': out += "&#10;"; break;
          default: out += "&#13;"; break;
        }
        ++i;
        break;
      case underscore:
        if (starts_escape_pattern(s, i)) {
          out += "_x005F_";
        } else {
          out += '_';
        }
        ++i;
        break;
      case multibyte: {
        const unicode::utf8_sequence seq = unicode::decode_utf8(s, i);
        const std::size_t length = seq.valid ? seq.length : 1;  // always valid after scan_text
        if (seq.valid && (seq.code == 0xFFFE || seq.code == 0xFFFF)) {
          append_code_escape(out, seq.code);
        } else {
          out.append(s.data() + i, length);
        }
        i += length;
        break;
      }
    }
  }
}

}  // namespace

text_scan scan_text(std::string_view s) {
  text_scan r;
  const std::size_t n = s.size();
  if (n != 0) r.outer_space = is_white(s.front()) || is_white(s.back());
  std::size_t units = 0;
  std::size_t i = 0;
  while (i < n) {
    const std::size_t run = ordinary_end(s, i, text_table);
    units += run - i;
    i = run;
    if (i == n) break;
    switch (text_table[static_cast<unsigned char>(s[i])]) {
      case ordinary:
        break;
      case line_feed:
        r.line_break = true;
        ++units;
        ++i;
        break;
      case entity:
        if (s[i] == '\r') r.line_break = true;
        [[fallthrough]];
      case control:
        r.plain = false;
        ++units;
        ++i;
        break;
      case underscore:
        if (starts_escape_pattern(s, i)) r.plain = false;
        ++units;
        ++i;
        break;
      case multibyte: {
        r.ascii = false;
        const unicode::utf8_sequence seq = unicode::decode_utf8(s, i);
        if (!seq.valid) return {status::invalid_utf8, false, false};
        if (unicode::is_surrogate(seq.code)) return {status::unpaired_surrogate, false, false};
        if (seq.code == 0xFFFE || seq.code == 0xFFFF) r.plain = false;
        units += seq.length == 4 ? 2 : 1;
        i += seq.length;
        break;
      }
    }
  }
  if (units > max_text_length) r.result = status::text_too_long;
  return r;
}

void append_escaped_text(std::string& out, std::string_view utf8) {
  append_escaped(out, utf8, text_table);
}

void append_t_element(std::string& out, std::string_view utf8, const text_scan& scan) {
  out += scan.outer_space ? "<t xml:space=\"preserve\">" : "<t>";
  if (scan.plain) {
    out += utf8;
  } else {
    append_escaped_text(out, utf8);
  }
  out += "</t>";
}

void append_escaped_attribute(std::string& out, std::string_view utf8) {
  append_escaped(out, utf8, attribute_table);
}

std::size_t utf16_length(std::string_view utf8) {
  std::size_t units = 0;
  for (unsigned char c : utf8) {
    if (!is_continuation(c)) units += c >= 0xF0 ? 2 : 1;
  }
  return units;
}

}  // namespace xlsx
