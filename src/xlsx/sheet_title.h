// The rules that make a text a valid worksheet title.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace xlsx {

inline constexpr std::size_t max_title_length = 31;  // UTF-16 code units

// The title rules short of uniqueness: forbidden characters []:*?/\ become
// '_', outer apostrophes are dropped, an empty title becomes "Sheet", and
// the title is cut to max_title_length at a character boundary. Bytes that
// are no UTF-8 and encoded surrogates become U+FFFD; characters that XML
// cannot carry in an attribute (C0 controls, U+FFFE, U+FFFF) become '_'.
std::string clean_title(std::string_view title);

// A title with the suffix " (n)", its base cut so that the whole stays
// within max_title_length. Requires a cleaned title.
std::string numbered_title(std::string_view title, unsigned n);

// The key under which titles compare equal ignoring case, as the
// spreadsheet application compares them: the full Unicode case folding of
// every character, so that "Ạ" and "ạ", "Ａ" and "ａ", "ǅ" and "ǆ", "ﬀ" and
// "FF", "straße" and "STRASSE" have one key, and the dotless "ı" as "i".
std::string title_key(std::string_view title);

}  // namespace xlsx
