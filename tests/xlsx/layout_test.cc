// How a workbook presents its cells beyond their values: the quote prefix of
// texts that start like a formula, and the style sheet that lists only the
// formats in use.
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <string>
#include <string_view>
#include <vector>

#include "package_reader.h"
#include "xlsx/formula_text.h"
#include "xlsx/workbook.h"

namespace {

using xlsx::status;
using xlsx_test::part;
using xlsx_test::read_package;
using xlsx_test::temporary_folder;

const struct {
  std::string_view text;
  bool formula_like;
} formula_cases[] = {
    {"=1+1", true},
    {"+1", true},
    {"-1 but text", true},
    {"-", true},
    {"@SUM(A1)", true},
    {"  =x", true},
    {"\t+x", true},
    {" \t -x", true},
    {"\xEF\xBC\x9D" "1", true},   // U+FF1D FULLWIDTH EQUALS SIGN
    {"\xEF\xBC\x8B" "1", true},   // U+FF0B FULLWIDTH PLUS SIGN
    {"\xEF\xBC\x8D" "1", true},   // U+FF0D FULLWIDTH HYPHEN-MINUS
    {"\xEF\xBC\xA0" "x", true},   // U+FF20 FULLWIDTH COMMERCIAL AT
    {" \xEF\xBC\x9D", true},
    {"", false},
    {"   ", false},
    {"a=b", false},
    {"1-2", false},
    {"'=1", false},
    {"\n=1", false},                 // only spaces and tabs may lead
    {"\xC2\xA0=1", false},           // nor a no-break space
    {"\xEF\xBC\x9E", false},         // U+FF1E FULLWIDTH GREATER-THAN SIGN
    {"\xEF\xBC\x9D", true},
    {"\xE2\x88\x92" "1", false},     // U+2212 MINUS SIGN is no formula's start
    {"A", false},
    {"~", false},
};

TEST(FormulaText, StartsLikeAFormula) {
  for (const auto& c : formula_cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
    EXPECT_EQ(xlsx::formula_like(c.text), c.formula_like);
  }
}

// A saved workbook's parts.
xlsx_test::entries saved(xlsx::workbook& book) {
  temporary_folder folder;
  book.save(folder.path() / "layout.xlsx");
  return read_package(folder.path() / "layout.xlsx");
}

// Every formula-like text gets the quote prefix, and only those: a cell
// format of its own, which the style sheet lists after the two that every
// workbook has. Its value is the text as it was.
TEST(QuotePrefix, FormulaLikeTextsOnly) {
  xlsx::workbook book;
  xlsx::sheet_writer sheet = book.starting_sheet();
  for (const auto& c : formula_cases) {
    ASSERT_EQ(sheet.begin_row(), status::ok);
    ASSERT_EQ(sheet.add_text(c.text), status::ok);
    sheet.end_row();
  }
  const auto entries = saved(book);
  const xlsx_test::sheet_view view(entries, "xl/worksheets/sheet1.xml");
  std::uint32_t row = 0;
  for (const auto& c : formula_cases) {
    ++row;
    SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
    std::string ref = "A";
    ref += std::to_string(row);
    const bool wrapped = c.text.find('\n') != std::string_view::npos;
    EXPECT_STREQ(view.cell(ref).attribute("s").value(), c.formula_like ? "3" : wrapped ? "2" : "");
    // (The test's reader drops a text of blanks alone.)
    if (c.text.find_first_not_of(' ') != std::string_view::npos) {
      EXPECT_EQ(view.value(ref), c.text);
    }
  }
  const std::string& styles = part(entries, "xl/styles.xml");
  EXPECT_NE(styles.find("<cellXfs count=\"4\">"), std::string::npos) << styles;
  EXPECT_NE(styles.find("<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" "
                        "quotePrefix=\"1\"/></cellXfs>"),
            std::string::npos)
      << styles;
}

}  // namespace
