#include "xlsx/column_widths.h"

#include <algorithm>
#include <charconv>

#include "utf8.h"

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

struct code_range {
  char32_t first, last;
};

// The blocks of East Asian wide and fullwidth characters (Hangul, CJK
// symbols and ideographs, kana, fullwidth forms, the emoji pictographs):
// the bulk of Unicode's East_Asian_Width W and F, in order. A few scattered
// wide symbols outside them count one.
constexpr code_range wide_ranges[] = {
    {0x1100, 0x115F},   {0x2E80, 0x303E},   {0x3041, 0x33FF},   {0x3400, 0x4DBF},
    {0x4E00, 0x9FFF},   {0xA000, 0xA4CF},   {0xA960, 0xA97F},   {0xAC00, 0xD7A3},
    {0xF900, 0xFAFF},   {0xFE10, 0xFE19},   {0xFE30, 0xFE6F},   {0xFF00, 0xFF60},
    {0xFFE0, 0xFFE6},   {0x16FE0, 0x18CFF}, {0x1B000, 0x1B2FF}, {0x1F300, 0x1F64F},
    {0x1F680, 0x1F6FF}, {0x1F900, 0x1FAFF}, {0x20000, 0x2FFFD}, {0x30000, 0x3FFFD},
};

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

bool is_wide(char32_t c) {
  if (c < wide_ranges[0].first) return false;
  const auto* it = std::upper_bound(std::begin(wide_ranges), std::end(wide_ranges), c,
                                    [](char32_t v, const code_range& r) { return v < r.first; });
  return c <= (it - 1)->last;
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
      const utf8_sequence seq = decode_utf8(s, i);
      line += seq.valid && is_wide(seq.code) ? 2 : 1;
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
