// Full case folding: the generated table against the mappings of each
// kind (common, full, none) and the ones left out (Turkic, simple).
#include "unicode/case_fold.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::u32string folded(char32_t c) {
  const unicode::folded_chars f = unicode::case_fold(c);
  return std::u32string(f.chars, f.size);
}

TEST(CaseFold, Mappings) {
  const struct {
    char32_t c;
    std::u32string_view folded;
  } cases[] = {
      {U'A', U"a"},        {U'Z', U"z"},        {U'a', U"a"},      {U'1', U"1"},
      {U'[', U"["},        {U'_', U"_"},
      {0xC9, U"\u00E9"},   {0xB5, U"\u03BC"},                       // É, micro sign to mu
      {0x1EA0, U"\u1EA1"}, {0x1EA1, U"\u1EA1"},                     // Ạ ạ
      {0xFF21, U"\uFF41"},                                          // fullwidth A
      {0x0531, U"\u0561"},                                          // Armenian Ա
      {0x01C4, U"\u01C6"}, {0x01C5, U"\u01C6"}, {0x01C6, U"\u01C6"}, // Ǆ ǅ ǆ
      {0x03A3, U"\u03C3"}, {0x03C2, U"\u03C3"},                     // Σ and final ς
      {0x0410, U"\u0430"}, {0x10400, U"\U00010428"},                // Cyrillic А, Deseret
      {0x1E9E, U"ss"},     {0xDF, U"ss"},                           // capital and small sharp s
      {0xFB00, U"ff"},     {0xFB03, U"ffi"},                        // ligatures
      {0x0390, U"\u03B9\u0308\u0301"},                              // three characters
      {0x0130, U"i\u0307"},                                         // İ: the full, not the Turkic fold
      {U'I', U"i"},                                                 // not to dotless ı
      {0x0131, U"\u0131"},                                          // ı has no fold
      {0x4E2D, U"\u4E2D"}, {0x1F680, U"\U0001F680"}, {0x10FFFF, U"\U0010FFFF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "U+" << std::hex << static_cast<unsigned>(c.c));
    EXPECT_EQ(folded(c.c), c.folded);
  }
}

TEST(CaseFold, TableInOrder) {
  namespace tables = unicode::tables;
  ASSERT_GT(tables::case_fold_count, 1000u);
  for (std::size_t i = 0; i < tables::case_fold_count; ++i) {
    const tables::case_fold& f = tables::case_folds[i];
    SCOPED_TRACE(i);
    EXPECT_GE(f.length, 1u);
    EXPECT_LE(f.length, tables::max_folded_length);
    if (i > 0) {
      EXPECT_LT(tables::case_folds[i - 1].code, f.code);
    }
  }
}

}  // namespace
