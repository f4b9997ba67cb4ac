// The columns a character takes, on a terminal and in a spreadsheet cell
// alike, from the Unicode data the build reads.
#pragma once

#include <cstddef>

namespace unicode {

// Two for an East Asian wide or fullwidth character (CJK, kana, Hangul
// syllables, fullwidth forms, the emoji pictographs), none for a combining
// mark or a format character (U+0301, U+200B, U+FE0F) since it shows on the
// character before, one for any other, controls included: a caller that
// shows controls otherwise handles them first. Requires c <= U+10FFFF.
std::size_t char_width(char32_t c);

}  // namespace unicode
