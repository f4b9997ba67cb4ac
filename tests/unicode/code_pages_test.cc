// The code page tables (src/unicode/code_pages.h, made by gen/make_code_pages.cc) against their charmaps, read apart: each byte decodes to its character and encodes back.
#include "unicode/code_pages.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <map>

#include "charmap.h"

namespace {

using unicode::code_page;

TEST(CodePages, EveryByteRoundTripsThroughItsCharmap) {
  for (std::size_t i = 0; i < unicode::code_page_count; ++i) {
    const auto page = static_cast<code_page>(i);
    SCOPED_TRACE(unicode::code_page_charmaps[i]);
    const std::map<unsigned char, char32_t> charmap =
        test_support::charmap_bytes(unicode::code_page_charmaps[i]);
    // Below 0x80 every page is ASCII, which the CSV reader takes for granted.
    for (unsigned byte = 0; byte < 0x80; ++byte) {
      ASSERT_TRUE(charmap.contains(static_cast<unsigned char>(byte))) << byte;
      EXPECT_EQ(charmap.at(static_cast<unsigned char>(byte)), byte);
    }
    const auto upper = unicode::code_page_upper_half(page);
    // Encoding: each character of the page to its byte.
    std::map<char32_t, unsigned> encode;
    for (unsigned byte = 0; byte < 0x100; ++byte) {
      const char32_t c = byte < 0x80 ? byte : upper[byte - 0x80];
      if (c != 0 || byte == 0) encode.emplace(c, byte);
    }
    std::size_t defined = 0x80;
    for (unsigned byte = 0x80; byte < 0x100; ++byte) {
      SCOPED_TRACE(testing::Message() << "byte 0x" << std::hex << byte);
      const auto found = charmap.find(static_cast<unsigned char>(byte));
      EXPECT_EQ(upper[byte - 0x80], found == charmap.end() ? U'\0' : found->second);
      if (upper[byte - 0x80] == 0) continue;
      ++defined;
      EXPECT_EQ(encode.at(upper[byte - 0x80]), byte);
    }
    EXPECT_EQ(defined, charmap.size());
    EXPECT_EQ(encode.size(), defined);
  }
}

// The enumerators stand for the pages that their names say, whatever the
// order of the charmaps: one character that sets each page apart.
TEST(CodePages, EachPageIsTheOneNamed) {
  const struct {
    code_page page;
    unsigned char byte;
    char32_t character;
  } cases[] = {
      {code_page::windows_1250, 0x8C, 0x015A},  // Ś
      {code_page::windows_1251, 0xC0, 0x0410},  // А
      {code_page::windows_1252, 0x80, 0x20AC},  // €
      {code_page::windows_1253, 0xC1, 0x0391},  // Α
      {code_page::windows_1254, 0xD0, 0x011E},  // Ğ
      {code_page::windows_1255, 0xE0, 0x05D0},  // א
      {code_page::windows_1256, 0xC7, 0x0627},  // ا
      {code_page::windows_1257, 0xC0, 0x0104},  // Ą
      {code_page::windows_1258, 0xD2, 0x0309},  // combining hook above
      {code_page::iso_8859_1, 0xA4, 0x00A4},    // ¤
      {code_page::iso_8859_2, 0xA1, 0x0104},    // Ą
      {code_page::iso_8859_15, 0xA4, 0x20AC},   // €
      {code_page::koi8_r, 0xC1, 0x0430},        // а
      {code_page::koi8_u, 0xA4, 0x0454},        // є
      {code_page::mac_roman, 0x80, 0x00C4},     // Ä
      {code_page::ibm_850, 0x80, 0x00C7},       // Ç
  };
  static_assert(std::size(cases) == unicode::code_page_count);
  for (const auto& c : cases) {
    SCOPED_TRACE(unicode::code_page_charmaps[static_cast<std::size_t>(c.page)]);
    EXPECT_EQ(unicode::code_page_upper_half(c.page)[c.byte - 0x80], c.character);
  }
}

// Bytes that a page leaves undefined read as none.
TEST(CodePages, UndefinedBytesAreZero) {
  for (const unsigned char byte : {0x81, 0x8D, 0x8F, 0x90, 0x9D}) {
    EXPECT_EQ(unicode::code_page_upper_half(code_page::windows_1252)[byte - 0x80], U'\0') << int{byte};
  }
  EXPECT_EQ(unicode::code_page_upper_half(code_page::windows_1251)[0x98 - 0x80], U'\0');
}

}  // namespace
