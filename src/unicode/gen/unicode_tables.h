// The layout of the generated Unicode tables, shared by their generator
// (make_unicode_tables) and the lookups in char_width.cc and case_fold.cc.
// The tables are written at build time from the Unicode Character Database.
#pragma once

#include <cstddef>
#include <cstdint>

namespace unicode::tables {

// Code points first..last take `columns` columns (0 or 2); code points in no
// range take one. Sorted by first, not overlapping, neighbours of the same
// width joined.
struct width_range {
  char32_t first;
  char32_t last;
  std::uint8_t columns;
};

// Full case folding maps one code point to at most three (U+0390 and a few
// others fold to three).
inline constexpr std::size_t max_folded_length = 3;

// `code` folds to folded[0..length). Sorted by code.
struct case_fold {
  char32_t code;
  std::uint8_t length;
  char32_t folded[max_folded_length];
};

extern const width_range width_ranges[];
extern const std::size_t width_range_count;
extern const case_fold case_folds[];
extern const std::size_t case_fold_count;

}  // namespace unicode::tables
