#include "xlsx/sheet_title.h"

#include <charconv>

#include "utf8.h"
#include "xlsx/xml_text.h"

namespace xlsx {

namespace {

constexpr char32_t replacement = 0xFFFD;

// Decodes one character at i, leniently: a malformed byte or an encoded
// surrogate yields one U+FFFD. Advances i.
char32_t next_code(std::string_view s, std::size_t& i) {
  const utf8_sequence seq = decode_utf8(s, i);
  if (!seq.valid) {
    ++i;
    return replacement;
  }
  i += seq.length;
  return is_surrogate(seq.code) ? replacement : seq.code;  // one per surrogate
}

bool is_forbidden(char32_t c) {
  switch (c) {
    case '[': case ']': case ':': case '*': case '?': case '/': case '\\':
      return true;
    default:
      return c < 0x20 || c == 0xFFFE || c == 0xFFFF;
  }
}

// The longest prefix of well-formed UTF-8 that fits in `units` UTF-16 code
// units; a character is never split.
std::string_view cut(std::string_view s, std::size_t units) {
  std::size_t used = 0;
  std::size_t i = 0;
  while (i < s.size()) {
    std::size_t next = i;
    const char32_t c = next_code(s, next);
    const std::size_t width = c >= 0x10000 ? 2 : 1;
    if (used + width > units) break;
    used += width;
    i = next;
  }
  return s.substr(0, i);
}

void drop_outer_apostrophes(std::string& s) {
  const std::size_t first = s.find_first_not_of('\'');
  if (first == std::string::npos) {
    s.clear();
    return;
  }
  s.erase(s.find_last_not_of('\'') + 1);
  s.erase(0, first);
}

// Simple case folding (Unicode CaseFolding.txt, status C and S) for the
// blocks titles are most often written in.
char32_t fold(char32_t c) {
  if (c < 0x80) return c >= 'A' && c <= 'Z' ? c + 0x20 : c;
  if (c == 0xB5) return 0x3BC;  // micro sign folds to Greek mu
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;
  if (c >= 0x100 && c <= 0x17F) {
    // Latin Extended-A pairs capitals and small letters, the capital first,
    // except in three runs that start on an odd code point.
    if (c == 0x130 || c == 0x131 || c == 0x138 || c == 0x149) return c;  // no simple fold
    if (c == 0x178) return 0xFF;
    if (c == 0x17F) return 's';
    const bool odd_run = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    if (odd_run) return c % 2 == 1 ? c + 1 : c;
    return c % 2 == 0 ? c + 1 : c;
  }
  if (c >= 0x370 && c <= 0x3FF) {
    if (c == 0x386) return 0x3AC;
    if (c >= 0x388 && c <= 0x38A) return c + 0x25;
    if (c == 0x38C) return 0x3CC;
    if (c == 0x38E || c == 0x38F) return c + 0x3F;
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 0x20;
    if (c == 0x3C2) return 0x3C3;  // final sigma
    return c;
  }
  if (c >= 0x400 && c <= 0x40F) return c + 0x50;
  if (c >= 0x410 && c <= 0x42F) return c + 0x20;
  if (c >= 0x460 && c <= 0x4FF) {
    // Pairs, capital first, except U+04C0 (folds to U+04CF) and the run
    // U+04C1..U+04CE that starts on an odd code point.
    if (c == 0x482 || (c >= 0x483 && c <= 0x489)) return c;
    if (c == 0x4C0) return 0x4CF;
    if (c >= 0x4C1 && c <= 0x4CE) return c % 2 == 1 ? c + 1 : c;
    if (c == 0x4CF) return c;
    return c % 2 == 0 ? c + 1 : c;
  }
  return c;
}

}  // namespace

std::string clean_title(std::string_view title) {
  std::string s;
  s.reserve(title.size());
  for (std::size_t i = 0; i < title.size();) {
    const char32_t c = next_code(title, i);
    append_utf8(s, is_forbidden(c) ? U'_' : c);
  }
  drop_outer_apostrophes(s);
  if (s.empty()) return "Sheet";
  if (utf16_length(s) > max_title_length) {
    s.erase(cut(s, max_title_length).size());
    // The cut may leave an apostrophe at the end; the first character is
    // no apostrophe, so something remains.
    drop_outer_apostrophes(s);
  }
  return s;
}

std::string numbered_title(std::string_view title, unsigned n) {
  char suffix[16] = " (";
  char* end = std::to_chars(suffix + 2, suffix + sizeof suffix - 1, n).ptr;
  *end++ = ')';
  const std::size_t suffix_size = end - suffix;
  std::string s(cut(title, max_title_length - suffix_size));
  s.append(suffix, suffix_size);
  return s;
}

std::string title_key(std::string_view title) {
  std::string key;
  key.reserve(title.size());
  for (std::size_t i = 0; i < title.size();) append_utf8(key, fold(next_code(title, i)));
  return key;
}

}  // namespace xlsx
