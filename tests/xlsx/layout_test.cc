// How a workbook presents its cells beyond their values: the quote prefix of
// texts that start like a formula, the header row (bold, frozen, filtered,
// widened), date cells and their formats, the style sheet that lists only
// the formats in use, and a sheet's row limit.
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

constexpr char declaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";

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

// The formats of a workbook that uses them all: each gets the next index at
// its first cell, in that order; the bold font and the custom number formats
// are declared because they are used.
TEST(CellFormats, IndicesInTheOrderOfFirstUse) {
  xlsx::workbook book;
  book.set_layout({.header = true});
  xlsx::sheet_writer sheet = book.add_worksheet("layout");
  book.remove_worksheet("Sheet");
  const xlsx::calendar_time day{.year = 2024, .month = 3, .day = 1};
  const xlsx::calendar_time moment{.year = 2024, .month = 3, .day = 1, .hour = 12, .has_time = true};
  // Row 1, the header: bold, and bold with each other format.
  ASSERT_EQ(sheet.begin_row(), status::ok);
  ASSERT_EQ(sheet.add_text("name"), status::ok);           // bold: 3
  ASSERT_EQ(sheet.add_text("=x"), status::ok);             // bold, quote prefix: 4
  ASSERT_EQ(sheet.add_date(day), status::ok);              // bold, date: 5
  ASSERT_EQ(sheet.add_integer(false, "123456789012"), status::ok);  // bold, whole: 6
  ASSERT_EQ(sheet.add_boolean(true), status::ok);          // bold: 3
  ASSERT_EQ(sheet.add_number(1.5), status::ok);            // bold: 3
  sheet.end_row();
  ASSERT_EQ(sheet.begin_row(), status::ok);
  ASSERT_EQ(sheet.add_text("two\nlines"), status::ok);     // wrapped: 2
  ASSERT_EQ(sheet.add_text("-x\ny"), status::ok);          // wrapped, quote prefix: 7
  ASSERT_EQ(sheet.add_date(moment), status::ok);           // date and time: 8
  ASSERT_EQ(sheet.add_integer(false, "123456789012"), status::ok);  // whole: 1
  ASSERT_EQ(sheet.add_text("plain"), status::ok);          // none
  ASSERT_EQ(sheet.add_date(day), status::ok);              // date: 9
  sheet.end_row();
  const auto entries = saved(book);
  // The fills, borders and the cell style's format are those of every
  // workbook, whose style sheet package_test checks whole.
  const std::string& styles = part(entries, "xl/styles.xml");
  xlsx::workbook plain;
  const std::string plain_styles = part(saved(plain), "xl/styles.xml");
  const auto middle = [](const std::string& s) {
    const std::size_t from = s.find("<fills");
    return s.substr(from, s.find("<cellXfs") - from);
  };
  EXPECT_EQ(middle(styles), middle(plain_styles));
  EXPECT_EQ(styles.substr(0, styles.find("<fills")),
            std::string(declaration) +
                "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                "<numFmts count=\"2\"><numFmt numFmtId=\"164\" formatCode=\"yyyy-mm-dd\"/>"
                "<numFmt numFmtId=\"165\" formatCode=\"yyyy-mm-dd hh:mm:ss\"/></numFmts>"
                "<fonts count=\"2\"><font><sz val=\"11\"/><name val=\"Calibri\"/>"
                "<family val=\"2\"/></font><font><b/><sz val=\"11\"/><name val=\"Calibri\"/>"
                "<family val=\"2\"/></font></fonts>");
  EXPECT_EQ(styles.substr(styles.find("<cellXfs")),
                "<cellXfs count=\"10\">"
                "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
                "<xf numFmtId=\"1\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" "
                "applyNumberFormat=\"1\"/>"
                "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" "
                "applyAlignment=\"1\"><alignment wrapText=\"1\"/></xf>"
                "<xf numFmtId=\"0\" fontId=\"1\" fillId=\"0\" borderId=\"0\" xfId=\"0\" "
                "applyFont=\"1\"/>"
                "<xf numFmtId=\"0\" fontId=\"1\" fillId=\"0\" borderId=\"0\" xfId=\"0\" "
                "applyFont=\"1\" quotePrefix=\"1\"/>"
                "<xf numFmtId=\"164\" fontId=\"1\" fillId=\"0\" borderId=\"0\" xfId=\"0\" "
                "applyNumberFormat=\"1\" applyFont=\"1\"/>"
                "<xf numFmtId=\"1\" fontId=\"1\" fillId=\"0\" borderId=\"0\" xfId=\"0\" "
                "applyNumberFormat=\"1\" applyFont=\"1\"/>"
                "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" "
                "applyAlignment=\"1\" quotePrefix=\"1\"><alignment wrapText=\"1\"/></xf>"
                "<xf numFmtId=\"165\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" "
                "applyNumberFormat=\"1\"/>"
                "<xf numFmtId=\"164\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" "
                "applyNumberFormat=\"1\"/>"
                "</cellXfs>"
                "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/>"
                "</cellStyles></styleSheet>");
  // The header's widths: each cell's content, an eighth more for bold, and
  // three characters for the button, then one of margin: "name" takes 4 +
  // 1 + 3 + 1 (A, as the row below's "boolean" TRUE in E), the 12 digits 12
  // + 2 + 3 + 1 (D); "=x" and 1.5 fit the default width (B, F), until the
  // row below's date does not (F), and the date and time takes its 19
  // characters and one (C).
  EXPECT_EQ(part(entries, "xl/worksheets/sheet1.xml"),
            std::string(declaration) +
                "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                "<sheetViews><sheetView workbookViewId=\"0\"><pane ySplit=\"1\" topLeftCell=\"A2\" "
                "activePane=\"bottomLeft\" state=\"frozen\"/>"
                "<selection pane=\"bottomLeft\" activeCell=\"A2\" sqref=\"A2\"/></sheetView>"
                "</sheetViews>"
                "<cols><col min=\"1\" max=\"1\" width=\"9.7109375\" customWidth=\"1\"/>"
                "<col min=\"2\" max=\"2\" width=\"9.140625\" customWidth=\"1\"/>"
                "<col min=\"3\" max=\"3\" width=\"20.7109375\" customWidth=\"1\"/>"
                "<col min=\"4\" max=\"4\" width=\"18.7109375\" customWidth=\"1\"/>"
                "<col min=\"5\" max=\"5\" width=\"9.7109375\" customWidth=\"1\"/>"
                "<col min=\"6\" max=\"6\" width=\"11.7109375\" customWidth=\"1\"/></cols>"
                "<sheetData>"
                "<row r=\"1\"><c s=\"3\" t=\"s\" r=\"A1\"><v>0</v></c>"
                "<c s=\"4\" t=\"s\" r=\"B1\"><v>1</v></c><c s=\"5\" r=\"C1\"><v>45352</v></c>"
                "<c s=\"6\" r=\"D1\"><v>123456789012</v></c><c s=\"3\" t=\"b\" r=\"E1\"><v>1</v></c>"
                "<c s=\"3\" r=\"F1\"><v>1.5</v></c></row>"
                "<row r=\"2\" ht=\"30\" customHeight=\"1\"><c s=\"2\" t=\"s\" r=\"A2\"><v>2</v></c>"
                "<c s=\"7\" t=\"s\" r=\"B2\"><v>3</v></c><c s=\"8\" r=\"C2\"><v>45352.5</v></c>"
                "<c s=\"1\" r=\"D2\"><v>123456789012</v></c><c t=\"s\" r=\"E2\"><v>4</v></c>"
                "<c s=\"9\" r=\"F2\"><v>45352</v></c></row>"
                "</sheetData><autoFilter ref=\"A1:F2\"/></worksheet>");
  EXPECT_NE(part(entries, "xl/workbook.xml")
                .find("</sheets><definedNames><definedName name=\"_xlnm._FilterDatabase\" "
                      "localSheetId=\"0\" hidden=\"1\">'layout'!$A$1:$F$2</definedName>"
                      "</definedNames></workbook>"),
            std::string::npos)
      << part(entries, "xl/workbook.xml");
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

// A date cell is its serial number with the date format, or the date and
// time format when it has a time of day, 00:00 included; the sheet counts
// them.
TEST(DateCell, SerialNumberAndFormat) {
  xlsx::workbook book;
  xlsx::sheet_writer sheet = book.starting_sheet();
  ASSERT_EQ(sheet.begin_row(), status::ok);
  ASSERT_EQ(sheet.add_date({.year = 1900, .month = 3, .day = 1}), status::ok);
  ASSERT_EQ(sheet.add_date({.year = 2024, .month = 3, .day = 1, .has_time = true}), status::ok);
  ASSERT_EQ(sheet.add_date({.year = 2024, .month = 3, .day = 1, .hour = 18, .has_time = true}),
            status::ok);
  ASSERT_EQ(sheet.add_date({.year = 9999, .month = 12, .day = 31}), status::ok);
  sheet.end_row();
  EXPECT_EQ(sheet.date_cells(), 4u);
  const auto entries = saved(book);
  const std::string& xml = part(entries, "xl/worksheets/sheet1.xml");
  EXPECT_NE(xml.find("<row r=\"1\"><c s=\"3\" r=\"A1\"><v>61</v></c>"
                     "<c s=\"4\" r=\"B1\"><v>45352</v></c><c s=\"4\" r=\"C1\"><v>45352.75</v></c>"
                     "<c s=\"3\" r=\"D1\"><v>2958465</v></c></row>"),
            std::string::npos)
      << xml;
  const std::string& styles = part(entries, "xl/styles.xml");
  EXPECT_NE(styles.find("<numFmts count=\"2\"><numFmt numFmtId=\"164\" formatCode=\"yyyy-mm-dd\"/>"
                        "<numFmt numFmtId=\"165\" formatCode=\"yyyy-mm-dd hh:mm:ss\"/></numFmts>"
                        "<fonts count=\"1\">"),
            std::string::npos)
      << styles;
}

// A workbook whose only new format is one of the date formats declares that
// one alone.
TEST(DateCell, OnlyTheFormatInUseIsDeclared) {
  for (const bool with_time : {false, true}) {
    xlsx::workbook book;
    xlsx::sheet_writer sheet = book.starting_sheet();
    ASSERT_EQ(sheet.add_date({.year = 2024, .month = 3, .day = 1, .has_time = with_time}),
              status::ok);
    const std::string styles = part(saved(book), "xl/styles.xml");
    EXPECT_NE(styles.find(with_time ? "<numFmts count=\"1\"><numFmt numFmtId=\"165\" "
                                      "formatCode=\"yyyy-mm-dd hh:mm:ss\"/></numFmts>"
                                    : "<numFmts count=\"1\"><numFmt numFmtId=\"164\" "
                                      "formatCode=\"yyyy-mm-dd\"/></numFmts>"),
              std::string::npos)
        << styles;
  }
}

}  // namespace
