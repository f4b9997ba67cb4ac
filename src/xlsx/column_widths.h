// Column widths fitted to the content, in the unit of the <col> element:
// characters of the default font (Calibri 11, whose widest digit is 7
// pixels), by the rule width = Truncate((chars * 7 + 5) / 7 * 256) / 256,
// the 5 pixels being the cell's inner margins and its grid line.
//
// Widths count characters as the default font lays them out, roughly: each
// character one digit wide, a wide East Asian one two, a combining mark
// none; a text with line breaks counts its longest line. Numbers count the characters that the
// number format shows.
//
// Row heights follow the lines of wrapped texts: a row does not grow by
// itself in every reader, and one line tall it shows only the last line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace xlsx {

// The characters a text takes on its longest line, each wide or fullwidth
// East Asian character counting two and each combining mark or format
// character none. LF and CR break lines (CR LF once).
// Requires well-formed UTF-8.
std::size_t text_width(std::string_view utf8);

// The characters the General number format shows for a number whose
// shortest decimal text is `shortest` (as std::to_chars writes it): that
// text, cut to the 11 characters General shows at most, plus a minus sign.
std::size_t general_number_width(std::string_view shortest);

// The lines a text shows: one more than its line breaks, where LF, CR and
// CR LF each break a line once. A line break at the end opens an empty line.
std::size_t text_lines(std::string_view utf8);

// The height of a row of `lines` lines of the default font, in points: as
// many times the default row height of 15 points (Calibri 11, or its
// metric twin Carlito), at most max_row_height points.
inline constexpr std::uint32_t line_height_points = 15;
inline constexpr std::uint32_t max_row_height = 409;  // the format's limit
std::uint32_t row_height_points(std::size_t lines);

// One more character than the content, as margin.
inline constexpr std::size_t width_margin = 1;
// The cap: one long note must not make a column a screen wide.
inline constexpr std::size_t max_width_chars = 60;

// The width attribute of a column whose widest content takes `chars`
// characters, times 256 (widths are whole 256ths): the content plus the
// margin, at least the default width of 8.43 characters, at most
// max_width_chars characters.
std::uint32_t column_width_256(std::size_t chars);

// A header's cell shows its content in bold, which takes about an eighth
// more room, beside the filter's button (16 pixels of the 7 of a digit,
// with a margin): the characters of plain text that it takes.
inline constexpr std::size_t filter_button_chars = 3;
inline constexpr std::size_t header_width(std::size_t chars) {
  return chars + (chars + 7) / 8 + filter_button_chars;
}

// Collects the widest content of each column, then writes the <cols>
// element of the columns that hold cells.
class column_widths {
 public:
  // Notes a cell of `chars` characters in column `column` (from 1), or a
  // header's cell, as header_width widens it, while `widen_for_filter_button`
  // is on.
  void note(std::uint32_t column, std::size_t chars) {
    if (widen_) chars = header_width(chars);
    if (widest_.size() < column) widest_.resize(column, 0);
    // Stored as 1 + chars, 0 meaning no cell; the cap bounds the byte.
    const std::size_t capped = chars < max_width_chars ? chars : max_width_chars;
    const auto stored = static_cast<std::uint8_t>(1 + capped);
    if (widest_[column - 1] < stored) widest_[column - 1] = stored;
  }

  // Appends <cols> with the width of every column that holds a cell, one
  // <col> for each run of such neighbours of the same width, or nothing
  // when no column holds a cell (an empty <cols> is not allowed).
  void append_cols(std::string& out) const;

  void widen_for_filter_button(bool on) { widen_ = on; }

  // Forgets every column and frees the memory.
  void clear() { std::vector<std::uint8_t>().swap(widest_); }

 private:
  std::vector<std::uint8_t> widest_;
  bool widen_ = false;
};

}  // namespace xlsx
