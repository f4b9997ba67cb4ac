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
  // The code pages, in the order of unicode::code_page.
  windows_1250,
  windows_1251,
  windows_1252,
  windows_1253,
  windows_1254,
  windows_1255,
  windows_1256,
  windows_1257,
  windows_1258,
  iso_8859_1,
  iso_8859_2,
  iso_8859_15,
  koi8_r,
  koi8_u,
  mac_roman,
  ibm_850,
};

inline constexpr input_encoding first_code_page = input_encoding::windows_1250;
static_assert(static_cast<std::size_t>(input_encoding::ibm_850) -
                      static_cast<std::size_t>(first_code_page) + 1 ==
                  unicode::code_page_count,
              "one encoding for each code page, in the same order");

// The code page that `encoding` is, or nullopt for the Unicode encodings
// and ASCII.
constexpr std::optional<unicode::code_page> code_page_of(input_encoding encoding) {
  if (encoding < first_code_page) return std::nullopt;
  return static_cast<unicode::code_page>(static_cast<std::uint8_t>(encoding) -
                                         static_cast<std::uint8_t>(first_code_page));
}

static_assert(code_page_of(input_encoding::windows_1252) == unicode::code_page::windows_1252 &&
                  code_page_of(input_encoding::ibm_850) == unicode::code_page::ibm_850,
              "the code pages stand in the same order in both lists");

}  // namespace merge
