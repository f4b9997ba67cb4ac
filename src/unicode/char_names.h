// Unicode character names and name aliases, for the \N{name} escape.
#pragma once

#include <optional>
#include <string_view>

namespace unicode {

// The code point of a Unicode character name or name alias, letter case
// ignored (algorithmic names such as "CJK UNIFIED IDEOGRAPH-4E00" and the
// Hangul syllables included); nullopt when the standard defines no such name.
std::optional<char32_t> code_point_named(std::string_view name);

}  // namespace unicode
