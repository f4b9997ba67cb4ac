// How a workbook presents its cells beyond their values: the quote prefix of
// texts that start like a formula, the header row (bold, frozen, filtered),
// the style sheet that lists only the formats in use, and a sheet's row
// limit.
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <limits>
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

// The filter covers every row and the columns up to the last that holds a
// cell in any row, trailing empty columns and rows without cells aside;
// a sheet without a cell has none, but its header row is frozen all the
// same. Each filter's name is local to its sheet, by the sheet's place, and
// quotes the title as a formula does.
TEST(HeaderRow, FilterRangeOfEachSheet) {
  xlsx::workbook book;
  book.set_layout({.header = true});
  xlsx::sheet_writer first = book.add_worksheet("it's");
  ASSERT_EQ(first.begin_row(), status::ok);
  ASSERT_EQ(first.add_text("a"), status::ok);
  ASSERT_EQ(first.add_empty(), status::ok);
  ASSERT_EQ(first.add_empty(), status::ok);
  first.end_row();
  ASSERT_EQ(first.begin_row(), status::ok);
  ASSERT_EQ(first.add_empty(), status::ok);
  ASSERT_EQ(first.add_number(1), status::ok);
  ASSERT_EQ(first.add_empty(), status::ok);
  ASSERT_EQ(first.add_number(2), status::ok);
  ASSERT_EQ(first.add_empty(), status::ok);
  first.end_row();
  ASSERT_EQ(first.begin_row(), status::ok);  // only empty columns
  ASSERT_EQ(first.add_empty(), status::ok);
  ASSERT_EQ(first.add_empty(), status::ok);
  ASSERT_EQ(first.add_empty(), status::ok);
  ASSERT_EQ(first.add_empty(), status::ok);
  ASSERT_EQ(first.add_empty(), status::ok);
  ASSERT_EQ(first.add_empty(), status::ok);
  first.end_row();
  ASSERT_EQ(first.begin_row(), status::ok);  // no cells
  first.end_row();
  xlsx::sheet_writer empty = book.add_worksheet("empty");
  ASSERT_EQ(empty.begin_row(), status::ok);
  ASSERT_EQ(empty.add_empty(), status::ok);
  empty.end_row();
  xlsx::sheet_writer third = book.add_worksheet("third");
  ASSERT_EQ(third.add_text("only"), status::ok);
  book.remove_worksheet("Sheet");
  const auto entries = saved(book);
  const std::string& workbook = part(entries, "xl/workbook.xml");
  EXPECT_NE(workbook.find("<definedNames>"
                          "<definedName name=\"_xlnm._FilterDatabase\" localSheetId=\"0\" "
                          "hidden=\"1\">'it''s'!$A$1:$D$4</definedName>"
                          "<definedName name=\"_xlnm._FilterDatabase\" localSheetId=\"2\" "
                          "hidden=\"1\">'third'!$A$1:$A$1</definedName></definedNames>"),
            std::string::npos)
      << workbook;
  const std::string& sheet1 = part(entries, "xl/worksheets/sheet1.xml");
  const std::string& sheet2 = part(entries, "xl/worksheets/sheet2.xml");
  EXPECT_TRUE(sheet1.ends_with("</sheetData><autoFilter ref=\"A1:D4\"/></worksheet>")) << sheet1;
  EXPECT_TRUE(sheet2.ends_with("<sheetData><row r=\"1\"/></sheetData></worksheet>")) << sheet2;
  EXPECT_NE(sheet2.find("<pane ySplit=\"1\""), std::string::npos) << sheet2;
  EXPECT_TRUE(part(entries, "xl/worksheets/sheet3.xml")
                  .ends_with("</sheetData><autoFilter ref=\"A1:A1\"/></worksheet>"));
  for (const auto& [name, xml] : entries) {
    pugi::xml_document doc;
    EXPECT_TRUE(doc.load_buffer(xml.data(), xml.size())) << name;
  }
}

// Only the first row is the header; sheets added before the layout, the
// starting sheet among them, keep theirs; the header's bold reaches every
// kind of cell, the numbers of a row beyond the first measured rows too.
TEST(HeaderRow, FirstRowOfSheetsAddedAfterTheLayout) {
  xlsx::workbook book;
  xlsx::sheet_writer before = book.add_worksheet("before");
  book.set_layout({.header = true});
  xlsx::sheet_writer after = book.add_worksheet("after");
  for (xlsx::sheet_writer sheet : {book.starting_sheet(), before, after}) {
    for (int r = 0; r < 2; ++r) {
      ASSERT_EQ(sheet.begin_row(), status::ok);
      ASSERT_EQ(sheet.add_text("t"), status::ok);
      ASSERT_EQ(sheet.add_number(2.5), status::ok);
      ASSERT_EQ(sheet.add_integer(true, "7"), status::ok);
      ASSERT_EQ(sheet.add_shortest_number("0.25"), status::ok);
      ASSERT_EQ(sheet.add_boolean(false), status::ok);
      ASSERT_EQ(sheet.add_number(std::numeric_limits<double>::infinity()), status::ok);  // a text
      sheet.end_row();
    }
  }
  const auto entries = saved(book);
  for (const char* name : {"xl/worksheets/sheet1.xml", "xl/worksheets/sheet2.xml"}) {
    const std::string& xml = part(entries, name);
    EXPECT_EQ(xml.find(" s=\""), std::string::npos) << xml;
    EXPECT_EQ(xml.find("<sheetViews>"), std::string::npos) << xml;
    EXPECT_EQ(xml.find("<autoFilter"), std::string::npos) << xml;
  }
  const xlsx_test::sheet_view view(entries, "xl/worksheets/sheet3.xml");
  for (const char* ref : {"A1", "B1", "C1", "D1", "E1", "F1"}) {
    EXPECT_STREQ(view.cell(ref).attribute("s").value(), "3") << ref;
  }
  for (const char* ref : {"A2", "B2", "C2", "D2", "E2", "F2"}) {
    EXPECT_STREQ(view.cell(ref).attribute("s").value(), "") << ref;
  }
  EXPECT_EQ(view.value("F1"), "inf");
  EXPECT_STREQ(view.cell("F1").attribute("t").value(), "inlineStr");
}

// A sheet takes the rows of its layout's limit, then refuses, as at the
// format's own; full() says so before.
TEST(RowLimit, SetByTheLayout) {
  xlsx::workbook book;
  book.set_layout({.row_limit = 3});
  xlsx::sheet_writer sheet = book.add_worksheet("small");
  EXPECT_EQ(sheet.row_limit(), 3u);
  EXPECT_EQ(book.starting_sheet().row_limit(), xlsx::max_rows);
  for (int r = 1; r <= 3; ++r) {
    EXPECT_FALSE(sheet.full());
    ASSERT_EQ(sheet.begin_row(), status::ok);
    ASSERT_EQ(sheet.add_number(r), status::ok);
    sheet.end_row();
  }
  EXPECT_TRUE(sheet.full());
  EXPECT_EQ(sheet.begin_row(), status::too_many_rows);
  EXPECT_EQ(sheet.add_number(4), status::too_many_rows);
  book.remove_worksheet("Sheet");
  const auto entries = saved(book);
  const xlsx_test::sheet_view view(entries, "xl/worksheets/sheet1.xml");
  EXPECT_EQ(view.row_elements(), 3u);
  EXPECT_EQ(view.value("A3"), "3");
  EXPECT_EQ(xlsx::rows_limit_text(3), "a sheet holds at most 3 rows");
}

}  // namespace
