// Full Unicode case folding, for comparing texts without regard to case.
#pragma once

#include <cstddef>

#include "unicode/gen/unicode_tables.h"

namespace unicode {

// What one character folds to: one to three characters.
struct folded_chars {
  char32_t chars[tables::max_folded_length];
  std::size_t size;
};

// The full case folding of `c` (the common and full mappings, not the
// Turkic ones): 'A' gives "a", U+00DF ß gives "ss", U+FB00 ﬀ gives "ff", a
// character without a mapping gives itself. Two texts equal under folding
// are the same text ignoring case: "STRASSE" and "straße", "ǅ" and "ǆ".
folded_chars case_fold(char32_t c);

}  // namespace unicode
