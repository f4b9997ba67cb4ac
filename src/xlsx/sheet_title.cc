#include "xlsx/sheet_title.h"

#include <charconv>

#include "unicode/case_fold.h"
#include "unicode/utf8.h"
#include "xlsx/xml_text.h"

namespace xlsx {

namespace {

constexpr char32_t replacement = 0xFFFD;
constexpr char32_t dotless_i = 0x131;

// Decodes one character at i, leniently: a malformed byte or an encoded
// surrogate yields one U+FFFD. Advances i.
char32_t next_code(std::string_view s, std::size_t& i) {
  const unicode::utf8_sequence seq = unicode::decode_utf8(s, i);
  if (!seq.valid) {
    ++i;
    return replacement;
  }
  i += seq.length;
  return unicode::is_surrogate(seq.code) ? replacement : seq.code;  // one per surrogate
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

}  // namespace

std::string clean_title(std::string_view title) {
  std::string s;
  s.reserve(title.size());
  for (std::size_t i = 0; i < title.size();) {
    const char32_t c = next_code(title, i);
    unicode::append_utf8(s, is_forbidden(c) ? U'_' : c);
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
  for (std::size_t i = 0; i < title.size();) {
    char32_t c = next_code(title, i);
    // LibreOffice Calc takes "ı" and "I" for one title, which only the
    // Turkic mappings, left out of the folding, would join.
    if (c == dotless_i) c = U'i';
    const unicode::folded_chars folded = unicode::case_fold(c);
    for (std::size_t k = 0; k < folded.size; ++k) unicode::append_utf8(key, folded.chars[k]);
  }
  return key;
}

}  // namespace xlsx
