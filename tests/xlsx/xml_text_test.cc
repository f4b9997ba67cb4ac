// Escaping and scanning (src/xlsx/xml_text.cc) find every byte that matters
// wherever it stands in a long text, between runs of ordinary bytes.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "xlsx/xml_text.h"

namespace {

TEST(XmlText, SpecialBytesAtEveryOffset) {
  const struct {
    std::string_view piece;
    // A literal _x0041_ would be read back as "A", so its first underscore is itself written as
    // _x005F_, 5F being the code of the underscore.
    std::string_view in_text;       // as element content
    std::string_view in_attribute;  // in a double-quoted attribute value
    // True when element content needs no change. An attribute may still need escaping: a quote,
    // tab or newline is plain, yet becomes a character reference there.
    bool plain;
    bool line_break;
    // True when all bytes are below 0x80, which includes the controls and 0x7F.
    bool ascii;
  } cases[] = {
      {"&", "&amp;", "&amp;", false, false, true},
      {"<", "&lt;", "&lt;", false, false, true},
      {">", "&gt;", "&gt;", false, false, true},
      {"\"", "\"", "&quot;", true, false, true},
      {"\t", "\t", "&#9;", true, false, true},
      {"\n", "\n", "&#10;", true, true, true},
      {"\r", "&#13;", "&#13;", false, true, true},
      {"\x01", "_x0001_", "_x0001_", false, false, true},
      {"\x1F", "_x001F_", "_x001F_", false, false, true},
      {"\x7F", "\x7F", "\x7F", true, false, true},
      {"_x0041_", "_x005F_x0041_", "_x005F_x0041_", false, false, true},
      {"_X0041_", "_x005F_X0041_", "_x005F_X0041_", false, false, true},
      {"_y0041_", "_y0041_", "_y0041_", true, false, true},
      {"\xC3\xA9", "\xC3\xA9", "\xC3\xA9", true, false, false},
      {"\xEF\xBF\xBE", "_xFFFE_", "_xFFFE_", false, false, false},
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80", true, false, false},
  };
  for (const auto& c : cases) {
    // Offsets 1 to 39 keep at least one letter on both sides: offset 1 puts one 'a' before the
    // piece and 39 'b' after it. A tab or line break is therefore never outermost, as the
    // outer_space check requires.
    for (std::size_t offset = 1; offset < 40; ++offset) {
      const std::string before(offset, 'a');
      const std::string after(40 - offset, 'b');
      const std::string text = before + std::string(c.piece) + after;
      SCOPED_TRACE(testing::Message() << testing::PrintToString(text));
      const xlsx::text_scan scan = xlsx::scan_text(text);
      EXPECT_EQ(scan.result, xlsx::status::ok);
      EXPECT_EQ(scan.plain, c.plain);
      EXPECT_EQ(scan.line_break, c.line_break);
      EXPECT_EQ(scan.ascii, c.ascii);
      EXPECT_FALSE(scan.outer_space);
      std::string out;
      xlsx::append_escaped_text(out, text);
      EXPECT_EQ(out, before + std::string(c.in_text) + after);
      // Both functions append to the string they are given, so the element content has to go
      // before the attribute form is built.
      out.clear();
      xlsx::append_escaped_attribute(out, text);
      EXPECT_EQ(out, before + std::string(c.in_attribute) + after);
    }
  }
}

// Broken UTF-8 and surrogates are refused wherever they stand.
TEST(XmlText, RefusedBytesAtEveryOffset) {
  // Starting at 0 also puts the bad bytes first in the text. At least one 'b' follows them even at
  // offset 39, so the text never ends inside a sequence.
  for (std::size_t offset = 0; offset < 40; ++offset) {
    const std::string before(offset, 'a');
    const std::string after(40 - offset, 'b');
    SCOPED_TRACE(offset);
    // 0xC3 announces a two-byte character, but 'b' is no continuation byte.
    EXPECT_EQ(xlsx::scan_text(before + "\xC3" + after).result, xlsx::status::invalid_utf8);
    // A continuation byte with no lead byte before it.
    EXPECT_EQ(xlsx::scan_text(before + "\x80" + after).result, xlsx::status::invalid_utf8);
    // These bytes are well formed in shape but encode U+D800, a surrogate, which has a status of
    // its own.
    EXPECT_EQ(xlsx::scan_text(before + "\xED\xA0\x80" + after).result,
              xlsx::status::unpaired_surrogate);
  }
}

}  // namespace
