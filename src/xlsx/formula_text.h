// Texts that a spreadsheet would take for a formula, were they typed in.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace xlsx {

// Whether `utf8` starts, after any spaces and tabs, with one of the
// characters that make a typed entry a formula: = + - @, or their
// full-width forms U+FF1D, U+FF0B, U+FF0D and U+FF20, which input methods
// of East Asian languages type and spreadsheets take alike. Such a text
// cell gets the quote prefix, so that editing it keeps it a text.
bool starts_like_formula(std::string_view utf8);

// What a text's first byte says, which decides for almost every text:
// nothing, a formula's start, or more to look at (blanks, and 0xEF, the
// lead byte of the full-width forms).
enum : std::uint8_t { no_formula, formula_start, look_further };
inline constexpr std::array<std::uint8_t, 256> first_byte_says = [] {
  std::array<std::uint8_t, 256> says{};
  for (const unsigned char c : {'=', '+', '-', '@'}) says[c] = formula_start;
  for (const unsigned char c : {' ', '\t', '\xEF'}) says[c] = look_further;
  return says;
}();

// The same, with the first byte looked up inline: one load and a test for
// most texts.
inline bool formula_like(std::string_view utf8) {
  if (utf8.empty()) return false;
  const std::uint8_t says = first_byte_says[static_cast<unsigned char>(utf8[0])];
  return says != no_formula && (says == formula_start || starts_like_formula(utf8));
}

}  // namespace xlsx
