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

constexpr std::string_view ellipsis = "\xE2\x80\xA6";  // U+2026, one UTF-16 unit

// The longest prefix of well-formed UTF-8 that fits in `units` UTF-16 code
// units; a character is never split. Adds the units it takes to `used`.
std::string_view head(std::string_view s, std::size_t units, std::size_t* used = nullptr) {
  std::size_t taken = 0;
  std::size_t i = 0;
  while (i < s.size()) {
    std::size_t next = i;
    const std::size_t width = next_code(s, next) >= 0x10000 ? 2 : 1;
    if (taken + width > units) break;
    taken += width;
    i = next;
  }
  if (used) *used += taken;
  return s.substr(0, i);
}

// The longest suffix of `s`, well-formed UTF-8, that fits in `units`
// UTF-16 code units, whole characters only.
std::string_view tail(std::string_view s, std::size_t units) {
  std::size_t taken = 0;
  std::size_t i = s.size();
  while (i > 0) {
    std::size_t start = i - 1;
    while (start > 0 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
    const std::size_t width = i - start == 4 ? 2 : 1;  // four bytes: beyond the BMP
    if (taken + width > units) break;
    taken += width;
    i = start;
  }
  return s.substr(i);
}

// `s`, well-formed UTF-8, within `units` UTF-16 code units: itself, or its
// start and its end around the ellipsis, the start taking the half of the
// room beside it.
std::string cut_in_middle(std::string_view s, std::size_t units) {
  if (utf16_length(s) <= units) return std::string(s);
  std::size_t used = 1;  // the ellipsis
  std::string cut(head(s, (units - 1) / 2, &used));
  cut += ellipsis;
  cut += tail(s, units - used);
  return cut;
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

std::string clean_name(std::string_view title) {
  std::string s;
  s.reserve(title.size());
  for (std::size_t i = 0; i < title.size();) {
    const char32_t c = next_code(title, i);
    unicode::append_utf8(s, is_forbidden(c) ? U'_' : c);
  }
  drop_outer_apostrophes(s);
  if (s.empty()) return "Sheet";
  return s;
}

// The cut keeps the name's first and last characters, neither of them an
// apostrophe, so the title has no outer apostrophe either.
std::string fitted_title(std::string_view name) { return cut_in_middle(name, max_title_length); }

std::string clean_title(std::string_view title) { return fitted_title(clean_name(title)); }

std::string numbered_title(std::string_view name, unsigned n) {
  char suffix[16] = " (";
  char* end = std::to_chars(suffix + 2, suffix + sizeof suffix - 1, n).ptr;
  *end++ = ')';
  const std::size_t suffix_size = end - suffix;
  std::string s = cut_in_middle(name, max_title_length - suffix_size);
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
