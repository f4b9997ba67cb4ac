// The rules that make a text a valid worksheet title.
//
// A name longer than a title may be is cut in the middle: it keeps its
// start and its end, which most often tell files apart (an export's name,
// then its date or number), with "…" (U+2026) between them. Of the room
// beside the "…", the start gets the half, the end the rest, whole
// characters each: dpc-covid19-ita-regioni-20200224 becomes
// dpc-covid19-ita…egioni-20200224.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace xlsx {

inline constexpr std::size_t max_title_length = 31;  // UTF-16 code units

// The title rules short of the length and of uniqueness: forbidden
// characters []:*?/\ become '_', outer apostrophes are dropped, and an
// empty title becomes "Sheet". Bytes that are no UTF-8 and encoded
// surrogates become U+FFFD; characters that XML cannot carry in an attribute
// (C0 controls, U+FFFE, U+FFFF) become '_'.
std::string clean_name(std::string_view title);

// A cleaned name as a title: itself, or cut in the middle to
// max_title_length.
std::string fitted_title(std::string_view name);

// clean_name, then fitted_title.
std::string clean_title(std::string_view title);

// A title with the suffix " (n)", its base the cleaned name cut in the
// middle so that the whole stays within max_title_length.
std::string numbered_title(std::string_view name, unsigned n);

// The key under which titles compare equal ignoring case, as the
// spreadsheet application compares them: the full Unicode case folding of
// every character, so that "Ạ" and "ạ", "Ａ" and "ａ", "ǅ" and "ǆ", "ﬀ" and
// "FF", "straße" and "STRASSE" have one key, and the dotless "ı" as "i".
std::string title_key(std::string_view title);

}  // namespace xlsx
