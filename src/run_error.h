// The one failure type of a merge attempt, shared by every module.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "utf8.h"

// The failure of one merge attempt. Carries one line of message text that
// names what failed and where ("sales.csv: line 4, field 2: byte 0xC3 is not
// ASCII").
// Thrown where the failure happens; caught only by the dialogue loop.
class run_error : public std::runtime_error {
 public:
  explicit run_error(const std::string& message) : std::runtime_error(message) {}
};

// `text` made fit for a one-line message: a line end, a tab, any other
// control character and every byte that is no UTF-8 become escapes (\n, \r,
// \t, \x1B, \xFF); well-formed UTF-8 stays as it is. For names that come
// from the file system, which may hold anything.
inline std::string printable(std::string_view text) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    const utf8_sequence seq = decode_utf8(text, i);
    if (c >= 0x20 && c != 0x7F && seq.valid && !is_surrogate(seq.code)) {
      out.append(text.substr(i, seq.length));
      i += seq.length;
      continue;
    }
    switch (c) {
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        out += "\\x";
        out += hex[c >> 4];
        out += hex[c & 15];
    }
    ++i;
  }
  return out;
}

// Where a field stands, in the file's own terms, for messages about it.
// Built cheaply for every field; turned into text only when a message is
// actually thrown.
struct field_place {
  std::string_view file;    // the CSV file's name, as printable() leaves it
  std::uint64_t line = 0;   // the line of the file on which the record starts, from 1
  std::uint64_t field = 0;  // the field's number in its record, from 1
  std::string_view text;    // the field's text, as the file holds it
};

// How much of a field's text a message shows.
inline constexpr std::size_t shown_text_length = 40;

// "sales.csv: line 41, field 3: [1, 2]: " followed by `what`. The field's
// text is shown by its first 40 characters, made printable, with an
// ellipsis when cut; an empty text is left out.
inline std::string place_message(const field_place& place, std::string_view what) {
  std::string m(place.file);
  m += ": line ";
  m += std::to_string(place.line);
  m += ", field ";
  m += std::to_string(place.field);
  m += ": ";
  if (!place.text.empty()) {
    // Field texts are UTF-8: the cut falls before a lead byte, so that no
    // character is split (bytes that are no UTF-8 are shown as escapes).
    std::size_t cut = 0;
    for (std::size_t characters = 0; cut < place.text.size() && characters < shown_text_length;
         ++characters) {
      ++cut;
      while (cut < place.text.size() && (static_cast<unsigned char>(place.text[cut]) & 0xC0) == 0x80) ++cut;
    }
    m += printable(place.text.substr(0, cut));
    if (cut < place.text.size()) m += "\xE2\x80\xA6";  // U+2026 HORIZONTAL ELLIPSIS
    m += ": ";
  }
  m += what;
  return m;
}
