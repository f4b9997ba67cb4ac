// The cell formats of a workbook (the <xf> elements of xl/styles.xml's
// cellXfs), and the s attribute by which a cell refers to one.
//
// A format is the default with a few things changed: a number format, bold,
// wrapping at line breaks, the quote prefix. Cells refer to a format by its
// index, which is written while the rows stream and so must be known at
// once; the style sheet is written at the save. The default and the two
// formats every workbook has (whole digits, wrapping) keep the indices 0, 1
// and 2; every other combination takes the next index when a cell first
// uses it. So a workbook that uses none of the others has the very style
// sheet it always had, and one that does lists only those it uses, in the
// order of their first cell, which the same files always give.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace xlsx {

// The ways a format differs from the default, as bits that combine.
using format_bits = std::uint8_t;
namespace format {
// The number format: two bits.
inline constexpr format_bits whole_number = 1;  // "0": every digit of an integer
inline constexpr format_bits date = 2;          // yyyy-mm-dd
inline constexpr format_bits date_time = 3;     // yyyy-mm-dd hh:mm:ss
inline constexpr format_bits number_mask = 3;
inline constexpr format_bits wrapped = 4;       // text wrapped at its line breaks
inline constexpr format_bits bold = 8;
// Keeps a text a text when it is edited, although it starts like a
// formula; no apostrophe shows.
inline constexpr format_bits quote_prefix = 16;
inline constexpr std::size_t combinations = 32;
}  // namespace format

// The custom number formats, which styles.xml declares only when a cell
// uses them (built-in ones have ids below 164).
inline constexpr std::uint32_t date_format_id = 164;
inline constexpr std::uint32_t date_time_format_id = 165;

class cell_formats {
 public:
  cell_formats();

  // The attributes of a cell of format `bits` that holds no text: ""
  // for the default, or " s=\"N\"".
  std::string_view attribute(format_bits bits) { return entry(bits).plain; }
  // The same, then the type of a shared or an inline text:
  // " s=\"N\" t=\"s\"", " s=\"N\" t=\"inlineStr\"".
  std::string_view shared_text_attributes(format_bits bits) { return entry(bits).shared; }
  std::string_view inline_text_attributes(format_bits bits) { return entry(bits).inline_text; }
  // The same for a boolean: " s=\"N\" t=\"b\"".
  std::string_view boolean_attributes(format_bits bits) { return entry(bits).boolean; }

  // The formats in the order of their indices: the bits of each.
  std::basic_string_view<format_bits> in_order() const { return order_; }

 private:
  struct attributes {
    std::string plain, shared, inline_text, boolean;
  };
  const attributes& entry(format_bits bits) {
    attributes& a = by_bits_[bits];
    if (a.shared.empty()) assign(bits);
    return a;
  }
  void assign(format_bits bits);

  std::array<attributes, format::combinations> by_bits_;
  // The bits of each index, in the order they were assigned.
  std::basic_string<format_bits> order_;
};

}  // namespace xlsx
