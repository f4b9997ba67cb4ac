// Character widths: the generated table against characters of each kind,
// and the table's order, which the lookup's binary search relies on.
#include "unicode/char_width.h"

#include <gtest/gtest.h>

#include "unicode/gen/unicode_tables.h"

namespace {

TEST(CharWidth, Kinds) {
  const struct {
    char32_t c;
    std::size_t width;
  } cases[] = {
      {U'A', 1},     {U' ', 1},     {U'~', 1},
      {0x00, 1},     {0x1B, 1},     {0x7F, 1},      // controls are the caller's to show
      {0xE9, 1},     {0xAD, 1},     {0x2022, 1},    // é, the soft hyphen, a bullet
      {0x4E2D, 2},   {0x3042, 2},   {0xD55C, 2},    // 中, あ, 한
      {0x1100, 2},   {0x1160, 1},   {0xA960, 2},    // Hangul leading consonants wide
      {0x3400, 2},   {0x20000, 2},  {0x2A6DF, 2},   // CJK extensions A and B
      {0x2FFFD, 2},  {0x3FFFD, 2},                  // unassigned, but wide by default
      {0xFF21, 2},   {0xFF5E, 2},   {0xFFE0, 2},    // fullwidth A, tilde, cent sign
      {0xFF71, 1},   {0xFFE8, 1},                   // halfwidth forms
      {0x0301, 0},   {0x0489, 0},   {0x20DD, 0},    // combining marks (Mn, Me)
      {0x3099, 0},   {0x302A, 0},                   // combining marks that are East Asian wide
      {0x200B, 0},   {0x200D, 0},   {0xFEFF, 0},    // format characters (Cf)
      {0xFE0F, 0},   {0xE0001, 0},  {0xE0100, 0},   // variation selectors, tags
      {0x0903, 1},                                  // a spacing mark (Mc) takes its column
      {0x1F680, 2},  {0x1F600, 2},  {0x1F9D1, 2},   // emoji: rocket, face, person
      {0x1FAF8, 2},  {0x1F6FC, 2},
      {0x2764, 1},   {0x263A, 1},                   // text-style symbols stay narrow
      {0xFFFD, 1},   {0xFFFF, 1},   {0x10FFFF, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "U+" << std::hex << static_cast<unsigned>(c.c));
    EXPECT_EQ(unicode::char_width(c.c), c.width);
  }
}

TEST(CharWidth, TableInOrder) {
  namespace tables = unicode::tables;
  ASSERT_GT(tables::width_range_count, 100u);
  for (std::size_t i = 0; i < tables::width_range_count; ++i) {
    const tables::width_range& r = tables::width_ranges[i];
    SCOPED_TRACE(i);
    EXPECT_LE(r.first, r.last);
    EXPECT_LE(r.last, char32_t{0x10FFFF});
    EXPECT_TRUE(r.columns == 0 || r.columns == 2);
    if (i > 0) {
      const tables::width_range& before = tables::width_ranges[i - 1];
      // Neighbours of one width would have been joined.
      EXPECT_TRUE(before.last + 1 < r.first || before.columns != r.columns);
      EXPECT_LT(before.last, r.first);
    }
  }
}

}  // namespace
