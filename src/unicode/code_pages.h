// The 8-bit code pages that spreadsheets, banks and older systems export
// in. Their tables are generated at build time by gen/make_code_pages.cc
// from the charmaps of the GNU C library (Debian package locales), one per
// page, and agree with ASCII below 0x80 (the generator makes sure), so only
// the upper half of each is kept.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace unicode {

enum class code_page : std::uint8_t {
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

inline constexpr std::size_t code_page_count = 16;

// The charmap that each page's table is made from, in the order of
// code_page: the file NAME.gz of the charmaps folder.
inline constexpr std::array<std::string_view, code_page_count> code_page_charmaps = {
    "CP1250",     "CP1251",     "CP1252", "CP1253", "CP1254",    "CP1255",
    "CP1256",     "CP1257",     "CP1258", "ISO-8859-1", "ISO-8859-2", "ISO-8859-15",
    "KOI8-R",     "KOI8-U",     "MACINTOSH", "IBM850",
};

namespace tables {
// Written by make_code_pages: for each page, the characters of the bytes
// 0x80 to 0xFF, 0 for a byte that the page leaves undefined.
extern const char32_t code_page_upper[code_page_count][128];
}  // namespace tables

// The characters of the bytes 0x80 to 0xFF of `page`, in byte order: entry
// b - 0x80 is what byte b stands for, or 0 where `page` defines no
// character for it. Every defined byte stands for a different character.
inline std::span<const char32_t, 128> code_page_upper_half(code_page page) {
  return std::span<const char32_t, 128>(tables::code_page_upper[static_cast<std::size_t>(page)], 128);
}

}  // namespace unicode
