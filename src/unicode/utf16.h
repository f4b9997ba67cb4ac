// The one place that converts between UTF-8, the encoding of all text inside
// the program, and UTF-16, which the Windows console and file system speak.
//
// Neither direction ever fails: what is not well-formed becomes U+FFFD
// REPLACEMENT CHARACTER. In UTF-8 that is one U+FFFD for each maximal
// subpart of an ill-formed sequence (the practice that Unicode recommends):
// a stray continuation byte, a byte that never starts a sequence, a sequence
// cut short by the next lead byte or by the end, an overlong form, an
// encoded surrogate and a value above U+10FFFF each give one U+FFFD per byte
// that cannot belong to a longer valid prefix. In UTF-16 an unpaired
// surrogate becomes one U+FFFD.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "unicode/utf8.h"

namespace unicode {

namespace utf16_detail {

inline constexpr char32_t replacement = 0xFFFD;

// Decodes one code point from `s` at `i` and advances `i`; an ill-formed
// maximal subpart yields `replacement`.
inline char32_t next_from_utf8(std::string_view s, std::size_t& i) {
  const utf8_sequence seq = decode_utf8(s, i);
  if (seq.valid && !is_surrogate(seq.code)) {
    i += seq.length;
    return seq.code;
  }
  // An encoded surrogate is three subparts (ED, then two stray continuation
  // bytes), so it is skipped one byte at a time.
  i += seq.valid ? 1 : seq.length;
  return replacement;
}

template <class Char>
std::basic_string<Char> from_utf8(std::string_view utf8) {
  static_assert(sizeof(Char) == 2, "UTF-16 code units");
  std::basic_string<Char> out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    char32_t c = next_from_utf8(utf8, i);
    if (c < 0x10000) {
      out.push_back(static_cast<Char>(c));
    } else {
      c -= 0x10000;
      out.push_back(static_cast<Char>(0xD800 + (c >> 10)));
      out.push_back(static_cast<Char>(0xDC00 + (c & 0x3FF)));
    }
  }
  return out;
}

template <class Char>
std::string to_utf8(std::basic_string_view<Char> utf16) {
  static_assert(sizeof(Char) == 2, "UTF-16 code units");
  std::string out;
  out.reserve(utf16.size());
  for (std::size_t i = 0; i < utf16.size(); ++i) {
    char32_t c = static_cast<char16_t>(utf16[i]);
    if (is_surrogate(c)) {
      char32_t next = i + 1 < utf16.size() ? static_cast<char16_t>(utf16[i + 1]) : 0;
      if (c <= 0xDBFF && next >= 0xDC00 && next <= 0xDFFF) {
        c = 0x10000 + ((c - 0xD800) << 10) + (next - 0xDC00);
        ++i;
      } else {
        c = replacement;  // unpaired; a following unit is read on its own
      }
    }
    append_utf8(out, c);
  }
  return out;
}

}  // namespace utf16_detail

// UTF-8 to UTF-16; ill-formed input becomes U+FFFD (see above).
inline std::u16string utf16_from_utf8(std::string_view utf8) {
  return utf16_detail::from_utf8<char16_t>(utf8);
}

// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
inline std::string utf8_from_utf16(std::u16string_view utf16) {
  return utf16_detail::to_utf8(utf16);
}

#ifdef _WIN32
// The same for the wchar_t strings of the Windows API (UTF-16 there).
inline std::wstring wide_from_utf8(std::string_view utf8) {
  return utf16_detail::from_utf8<wchar_t>(utf8);
}
inline std::string utf8_from_wide(std::wstring_view wide) { return utf16_detail::to_utf8(wide); }
#endif

}  // namespace unicode
