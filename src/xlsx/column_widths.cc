#include "xlsx/column_widths.h"

#include <algorithm>
#include <charconv>

#include "unicode/char_width.h"
#include "unicode/utf8.h"

namespace xlsx {

using namespace std::string_view_literals;

namespace {

// The maximum digit width of Calibri 11 in pixels, and what the width rule
// adds to the characters' pixels.
constexpr std::uint32_t digit_pixels = 7;
constexpr std::uint32_t padding_pixels = 5;

// The General format shows at most this many characters of a number,
// rounding or turning to the exponent form beyond them.
constexpr std::size_t general_characters = 11;

// Truncate((chars * 7 + 5) / 7 * 256), with chars in hundredths.
constexpr std::uint32_t width_256_of_hundredths(std::uint32_t hundredths) {
  return (hundredths * digit_pixels + 100 * padding_pixels) * 256 / (100 * digit_pixels);
}

// The spreadsheet's default column width: 8.43 characters, 9.140625.
constexpr std::uint32_t default_width_256 = width_256_of_hundredths(843);
static_assert(default_width_256 == 2340);

// Appends a width of `width_256` 256ths as a decimal number, exactly: a
// 256th is 390625 hundred-millionths, so eight decimals always suffice.
void append_width(std::string& out, std::uint32_t width_256) {
  char digits[16];
  out.append(digits, std::to_chars(digits, digits + sizeof digits, width_256 / 256).ptr - digits);
  std::uint32_t fraction = width_256 % 256 * 390625;
  if (fraction == 0) return;
  char decimals[8];
  for (int i = 7; i >= 0; --i, fraction /= 10) decimals[i] = static_cast<char>('0' + fraction % 10);
  std::size_t n = sizeof decimals;
  while (decimals[n - 1] == '0') --n;
  out += '.';
  out.append(decimals, n);
}

}  // namespace

std::size_t text_width(std::string_view s) {
  std::size_t widest = 0;
  std::size_t line = 0;
  const std::size_t n = s.size();
  std::size_t i = 0;
  while (i < n) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c >= 0x80) {
      const unicode::utf8_sequence seq = unicode::decode_utf8(s, i);
      line += seq.valid ? unicode::char_width(seq.code) : 1;
      i += seq.length;
    } else if (c == '\n' || c == '\r') {
      widest = std::max(widest, line);
      line = 0;
      ++i;
    } else {
      ++line;
      ++i;
    }
  }
  return std::max(widest, line);
}

std::size_t text_lines(std::string_view s) {
  // Searches (memchr) rather than a loop over every byte: a note of several
  // lines is mostly text, and this runs on each one.
  std::size_t lines = 1;
  for (std::size_t at = s.find('\n'); at != s.npos; at = s.find('\n', at + 1)) ++lines;
  // A CR breaks a line too, unless an LF follows it: CR LF breaks once.
  for (std::size_t at = s.find('\r'); at != s.npos; at = s.find('\r', at + 1)) {
    if (at + 1 == s.size() || s[at + 1] != '\n') ++lines;
  }
  return lines;
}

std::uint32_t row_height_points(std::size_t lines) {
  return lines <= max_row_height / line_height_points
             ? static_cast<std::uint32_t>(lines) * line_height_points
             : max_row_height;
}

std::size_t general_number_width(std::string_view shortest) {
  const std::size_t sign = !shortest.empty() && shortest.front() == '-' ? 1 : 0;
  return sign + std::min(shortest.size() - sign, general_characters);
}

std::uint32_t column_width_256(std::size_t chars) {
  const std::size_t fitted = std::min(chars + width_margin, max_width_chars);
  return std::max(width_256_of_hundredths(static_cast<std::uint32_t>(fitted) * 100),
                  default_width_256);
}

void column_widths::append_cols(std::string& out) const {
  const std::size_t n = widest_.size();
  const auto width_of = [&](std::size_t i) { return column_width_256(widest_[i] - 1u); };
  bool any = false;
  for (std::size_t first = 0; first < n; ++first) {
    if (widest_[first] == 0) continue;
    // Neighbours of the same width share one <col>, as most of a sheet's
    // columns of short values do: fewer bytes for many small sheets.
    const std::uint32_t width = width_of(first);
    std::size_t last = first;
    while (last + 1 < n && widest_[last + 1] != 0 && width_of(last + 1) == width) ++last;
    if (!any) {
      out += "<cols>"sv;
      any = true;
    }
    char number[16];
    out += "<col min=\""sv;
    out.append(number, std::to_chars(number, number + sizeof number, first + 1).ptr - number);
    out += "\" max=\""sv;
    out.append(number, std::to_chars(number, number + sizeof number, last + 1).ptr - number);
    out += "\" width=\""sv;
    append_width(out, width);
    out += "\" customWidth=\"1\"/>"sv;
    first = last;
  }
  if (any) out += "</cols>"sv;
}

}  // namespace xlsx
