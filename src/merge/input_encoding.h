// What the bytes of a file are: the encodings that the CSV reader decodes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "unicode/code_pages.h"

namespace merge {

// Field texts are UTF-8 whatever the file holds.
enum class input_encoding : std::uint8_t {
  automatic,  // UTF-16 where a byte-order mark says so, UTF-8 otherwise
  ascii,      // every byte beyond ASCII is refused
  utf_8,
  utf_16,     // by its byte-order mark, which the file must have
  utf_16le,
  utf_16be,
  // The code pages follow, one value for each unicode::code_page in its
  // order: code_page_encoding() gives them.
  first_code_page,
};

// The encoding that is the code page `page`.
constexpr input_encoding code_page_encoding(unicode::code_page page) {
  return static_cast<input_encoding>(static_cast<std::uint8_t>(input_encoding::first_code_page) +
                                     static_cast<std::uint8_t>(page));
}

// The code page that `encoding` is, or nullopt for the Unicode encodings
// and ASCII.
constexpr std::optional<unicode::code_page> code_page_of(input_encoding encoding) {
  if (encoding < input_encoding::first_code_page) return std::nullopt;
  return static_cast<unicode::code_page>(static_cast<std::uint8_t>(encoding) -
                                         static_cast<std::uint8_t>(input_encoding::first_code_page));
}

// The last encoding: its code page is the last one.
inline constexpr input_encoding last_encoding =
    code_page_encoding(static_cast<unicode::code_page>(unicode::code_page_count - 1));

}  // namespace merge
