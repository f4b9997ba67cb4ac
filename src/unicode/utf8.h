// The one place that writes and reads single UTF-8 sequences; every module
// builds its own policy (refuse, replace, escape) on these two primitives.
//
// Surrogate code points take their three-byte form in both directions: a
// literal's text may hold a lone surrogate and must be written out, and the
// reader must tell an encoded surrogate apart from bytes that are no UTF-8
// at all. Whether a surrogate is acceptable is the caller's decision.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace unicode {

inline constexpr bool is_surrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// Appends the UTF-8 form of `c`, which is at most U+10FFFF; a surrogate gets
// the three-byte form like any other code point below U+10000.
inline void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    const char b[] = {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
    out.append(b, 2);
  } else if (c < 0x10000) {
    const char b[] = {static_cast<char>(0xE0 | (c >> 12)),
                      static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
                      static_cast<char>(0x80 | (c & 0x3F))};
    out.append(b, 3);
  } else {
    const char b[] = {static_cast<char>(0xF0 | (c >> 18)),
                      static_cast<char>(0x80 | ((c >> 12) & 0x3F)),
                      static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
                      static_cast<char>(0x80 | (c & 0x3F))};
    out.append(b, 4);
  }
}

// One sequence as decode_utf8 found it.
struct utf8_sequence {
  char32_t code;  // the code point; meaningless when !valid
  // Bytes taken. For an ill-formed sequence, the length of its maximal
  // subpart (at least 1): the bytes that could still begin a well-formed
  // sequence, so that skipping them gives one U+FFFD per subpart, as Unicode
  // recommends.
  std::size_t length;
  bool valid;  // false: not UTF-8 (stray continuation, C0, C1, F5..FF,
               // cut short, overlong, above U+10FFFF)
};

// Decodes the sequence that starts at `s[i]` (i < s.size()). A complete
// three-byte surrogate form is valid, with `code` in D800..DFFF; a cut-short
// one is ill-formed with a subpart of one byte, since no well-formed
// sequence begins ED A0..BF.
inline utf8_sequence decode_utf8(std::string_view s, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char lead = byte(i);
  if (lead < 0x80) return {lead, 1, true};
  std::size_t length;
  unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
  char32_t c;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    c = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    c = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;  // shorter forms are overlong
    if (lead == 0xED && i + 2 < s.size() && byte(i + 1) >= 0xA0 && byte(i + 1) <= 0xBF &&
        (byte(i + 2) & 0xC0) == 0x80) {
      return {0xD000 | (char32_t(byte(i + 1) & 0x3F) << 6) | (byte(i + 2) & 0x3F), 3, true};
    }
    if (lead == 0xED) high = 0x9F;  // ED A0..BF only begins a surrogate
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    c = lead & 0x07;
    if (lead == 0xF0) low = 0x90;   // overlong
    if (lead == 0xF4) high = 0x8F;  // above U+10FFFF
  } else {
    return {0, 1, false};  // a continuation byte, C0, C1 or F5..FF
  }
  for (std::size_t k = 1; k < length; ++k) {
    if (i + k == s.size()) return {0, k, false};
    const unsigned char b = byte(i + k);
    if (b < low || b > high) return {0, k, false};  // b starts the next subpart
    low = 0x80;
    high = 0xBF;
    c = (c << 6) | (b & 0x3F);
  }
  return {c, length, true};
}

// How the bytes at the start of `bytes` stand as one character, for a
// reader that takes text in pieces and refuses what is not UTF-8.
struct character_check {
  enum kind { complete, incomplete, malformed } status;
  // complete: the character's length; malformed: how many bytes a message
  // shows, those of the sequence up to and with the one that breaks it.
  std::size_t length;
  char32_t code = 0;  // complete: the character
};

// `bytes` begins with a byte beyond ASCII and holds at most four. A
// character cut short by the end of `bytes` is incomplete: more may follow.
// A surrogate is no character here, though decode_utf8 reads its form.
inline character_check check_character(std::string_view bytes) {
  const utf8_sequence seq = decode_utf8(bytes, 0);
  if (seq.valid && !is_surrogate(seq.code)) return {character_check::complete, seq.length, seq.code};
  if (seq.valid) return {character_check::malformed, 2};  // ED and the A0..BF that makes a surrogate
  if (seq.length == bytes.size()) return {character_check::incomplete, 0};
  // The lead byte is followed by one that breaks it, unless the lead begins
  // no sequence at all (a stray continuation byte, C0, C1, F5..FF).
  const auto lead = static_cast<unsigned char>(bytes[0]);
  const bool lead_begins = lead >= 0xC2 && lead <= 0xF4;
  return {character_check::malformed, lead_begins ? seq.length + 1 : 1};
}

}  // namespace unicode
