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

namespace utf16_detail {

inline constexpr char32_t replacement = 0xFFFD;

// Decodes one code point from `s` at `i` and advances `i`; an ill-formed
// maximal subpart yields `replacement`.
inline char32_t next_from_utf8(std::string_view s, std::size_t& i) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char lead = byte(i++);
  if (lead < 0x80) return lead;
  int length;
  unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
  char32_t c;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    c = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    c = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;   // shorter forms are overlong
    if (lead == 0xED) high = 0x9F;  // ED A0..BF would be a surrogate
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    c = lead & 0x07;
    if (lead == 0xF0) low = 0x90;   // overlong
    if (lead == 0xF4) high = 0x8F;  // above U+10FFFF
  } else {
    return replacement;  // a continuation byte, C0, C1 or F5..FF
  }
  for (int k = 1; k < length; ++k) {
    if (i == s.size()) return replacement;
    unsigned char b = byte(i);
    if (b < low || b > high) return replacement;  // b starts the next subpart
    low = 0x80;
    high = 0xBF;
    c = (c << 6) | (b & 0x3F);
    ++i;
  }
  return c;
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
    if (c >= 0xD800 && c <= 0xDFFF) {
      char32_t next = i + 1 < utf16.size() ? static_cast<char16_t>(utf16[i + 1]) : 0;
      if (c <= 0xDBFF && next >= 0xDC00 && next <= 0xDFFF) {
        c = 0x10000 + ((c - 0xD800) << 10) + (next - 0xDC00);
        ++i;
      } else {
        c = replacement;  // unpaired; a following unit is read on its own
      }
    }
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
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
