// Whole packages written by workbook::save and read back with libzip and
// pugixml: the exact XML of every part, the order of entries, the effect of
// removing worksheets, and reproducible output.
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <string>

#include "package_reader.h"
#include "xlsx/workbook.h"
#include "zip/deflate_stream.h"

namespace {

using xlsx_test::part;
using xlsx_test::read_package;
using xlsx_test::temporary_folder;

// Each exact comparison below wraps this in std::string before adding the expected XML: the
// adjacent literals after it merge into one, but two character arrays could not be joined with +.
// The newline at its end is part of what is compared.
constexpr char declaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";

// Parses the bytes with pugixml as a check apart from the exact comparisons, which would also pass
// if the expected literal held the same XML mistake as the output. The length is passed on, so a
// zero byte inside the text does not cut the input short. A failure prints the XML and lets the
// test go on.
void expect_well_formed(const std::string& xml) {
  pugi::xml_document doc;
  EXPECT_TRUE(doc.load_buffer(xml.data(), xml.size())) << xml;
}

// Writes the numbers 0 to rows - 1 into column A and "row 0", "row 1" and so on into column B. On
// a worksheet without rows, number r lands in row r + 1, as references count from 1; on one with
// rows, the new ones follow. The ASSERT macros return from this function only, so the calling test
// goes on after a failure here.
void fill(xlsx::sheet_writer sheet, int rows) {
  for (int r = 0; r < rows; ++r) {
    ASSERT_EQ(sheet.begin_row(), xlsx::status::ok);
    ASSERT_EQ(sheet.add_number(r), xlsx::status::ok);
    ASSERT_EQ(sheet.add_text("row " + std::to_string(r)), xlsx::status::ok);
    sheet.end_row();
  }
}

TEST(Package, FixedPartsExactly) {
  // Declared before the workbook, hence destroyed after it: the folder is deleted only once the
  // workbook is gone.
  temporary_folder folder;
  xlsx::workbook book;
  // The title holds the characters &, <, " and >. The writer must return it unescaped; the escaped
  // form belongs only in the XML of xl/workbook.xml.
  EXPECT_EQ(book.add_worksheet("a&b<\"c\">").title(), "a&b<\"c\">");
  // The starting sheet goes away after another worksheet was added. The parts and ids expected
  // below still count from 1 without a gap, so they follow the worksheets left at the time of
  // saving and not the order of creation.
  book.remove_worksheet("Sheet");
  EXPECT_EQ(book.add_worksheet("second").title(), "second");
  const auto path = folder.path() / "out.xlsx";
  book.save(path);
  const auto entries = read_package(path);

  // Compares the order as well as the names, since read_zip keeps the order of the central
  // directory. No text was added to a cell, so no xl/sharedStrings.xml is expected.
  std::vector<std::string> names;
  for (const auto& e : entries) names.push_back(e.first);
  EXPECT_EQ(names, (std::vector<std::string>{"[Content_Types].xml", "_rels/.rels",
                                             "xl/workbook.xml", "xl/_rels/workbook.xml.rels",
                                             "xl/styles.xml", "xl/worksheets/sheet1.xml",
                                             "xl/worksheets/sheet2.xml"}));

  // Each worksheet needs an Override of its own, while the two .rels parts are covered by the
  // Default for their extension.
  EXPECT_EQ(part(entries, "[Content_Types].xml"),
            std::string(declaration) +
                "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                "<Default Extension=\"rels\" "
                "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/"
                "vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
                "<Override PartName=\"/xl/styles.xml\" ContentType=\"application/"
                "vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
                "<Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"application/"
                "vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
                "<Override PartName=\"/xl/worksheets/sheet2.xml\" ContentType=\"application/"
                "vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
                "</Types>");
  EXPECT_EQ(part(entries, "_rels/.rels"),
            std::string(declaration) +
                "<Relationships "
                "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/"
                "officeDocument/2006/relationships/officeDocument\" Target=\"xl/workbook.xml\"/>"
                "</Relationships>");
  // The title appears here escaped for an attribute. Each r:id must match the Id of a worksheet in
  // xl/_rels/workbook.xml.rels, checked next; a mismatch would attach a title to the wrong part.
  EXPECT_EQ(part(entries, "xl/workbook.xml"),
            std::string(declaration) +
                "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                "<bookViews><workbookView/></bookViews><sheets>"
                "<sheet name=\"a&amp;b&lt;&quot;c&quot;&gt;\" sheetId=\"1\" r:id=\"rId1\"/>"
                "<sheet name=\"second\" sheetId=\"2\" r:id=\"rId2\"/>"
                "</sheets></workbook>");
  // Ids run on from the worksheets to the other parts: two worksheets take rId1 and rId2, so the
  // styles get rId3. Targets are relative to the folder xl.
  EXPECT_EQ(part(entries, "xl/_rels/workbook.xml.rels"),
            std::string(declaration) +
                "<Relationships "
                "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/"
                "officeDocument/2006/relationships/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
                "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/"
                "officeDocument/2006/relationships/worksheet\" Target=\"worksheets/sheet2.xml\"/>"
                "<Relationship Id=\"rId3\" Type=\"http://schemas.openxmlformats.org/"
                "officeDocument/2006/relationships/styles\" Target=\"styles.xml\"/>"
                "</Relationships>");
  // The order of the xf elements in cellXfs matters, because a cell's s attribute is an index into
  // them: 0 is the default, 1 has the number format for long integers, 2 wraps text with line
  // breaks. Inserting one in the middle would restyle the cells that use the later ones.
  EXPECT_EQ(part(entries, "xl/styles.xml"),
            std::string(declaration) +
                "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                "<fonts count=\"1\"><font><sz val=\"11\"/><name val=\"Calibri\"/>"
                "<family val=\"2\"/></font></fonts>"
                "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill>"
                "<fill><patternFill patternType=\"gray125\"/></fill></fills>"
                "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/>"
                "</border></borders>"
                "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" "
                "borderId=\"0\"/></cellStyleXfs>"
                "<cellXfs count=\"3\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" "
                "borderId=\"0\" xfId=\"0\"/>"
                "<xf numFmtId=\"1\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" "
                "applyNumberFormat=\"1\"/>"
                "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" "
                "applyAlignment=\"1\"><alignment wrapText=\"1\"/></xf></cellXfs>"
                "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/>"
                "</cellStyles></styleSheet>");
  for (const auto& e : entries) {
    SCOPED_TRACE(e.first);
    expect_well_formed(e.second);
  }
  // Reads the title back through a parser, which undoes the escaping: &amp;, &lt;, &quot; and &gt;
  // must give the original characters again.
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(part(entries, "xl/workbook.xml").c_str()));
  EXPECT_STREQ(doc.child("workbook").child("sheets").child("sheet").attribute("name").value(),
               "a&b<\"c\">");
}

// Puts each kind of cell into one worksheet, with the edge cases of rows and columns, and compares
// the worksheet and the shared strings byte for byte. A change in the order of the calls shifts
// references, string indexes and column widths in the expected text.
TEST(Package, SmallWorksheetExactly) {
  temporary_folder folder;
  xlsx::workbook book;
  // Writes into the sheet a new workbook already has, so no worksheet is added and the rows end up
  // in sheet1.xml.
  xlsx::sheet_writer rows = book.starting_sheet();
  ASSERT_EQ(rows.begin_row(), xlsx::status::ok);
  ASSERT_EQ(rows.add_number(1.5), xlsx::status::ok);
  ASSERT_EQ(rows.add_text("x < y"), xlsx::status::ok);
  // Writes no cell but still uses up column C, so the next boolean lands in D1.
  ASSERT_EQ(rows.add_empty(), xlsx::status::ok);
  ASSERT_EQ(rows.add_boolean(true), xlsx::status::ok);
  ASSERT_EQ(rows.add_boolean(false), xlsx::status::ok);
  rows.end_row();
  ASSERT_EQ(rows.begin_row(), xlsx::status::ok);  // a row without cells
  rows.end_row();
  ASSERT_EQ(rows.begin_row(), xlsx::status::ok);
  ASSERT_EQ(rows.add_empty(), xlsx::status::ok);
  ASSERT_EQ(rows.add_text(" padded "), xlsx::status::ok);
  // The sign of a negative zero must survive: the cell is expected to hold -0.
  ASSERT_EQ(rows.add_number(-0.0), xlsx::status::ok);
  ASSERT_EQ(rows.add_text(""), xlsx::status::ok);
  rows.end_row();
  ASSERT_EQ(rows.begin_row(), xlsx::status::ok);  // only empty columns
  ASSERT_EQ(rows.add_empty(), xlsx::status::ok);
  rows.end_row();
  ASSERT_EQ(rows.begin_row(), xlsx::status::ok);
  // The sign is passed apart from the digits: false with "42" gives 42, true with
  // "9007199254740992" gives -9007199254740992.
  ASSERT_EQ(rows.add_integer(false, "42"), xlsx::status::ok);
  ASSERT_EQ(rows.add_integer(true, "9007199254740992"), xlsx::status::ok);
  ASSERT_EQ(rows.add_text("x < y"), xlsx::status::ok);  // shared again
  ASSERT_EQ(rows.add_empty(), xlsx::status::ok);        // trailing: nothing written
  rows.end_row();
  ASSERT_EQ(rows.begin_row(), xlsx::status::ok);
  ASSERT_EQ(rows.add_text("first line\nsecond, longer line"), xlsx::status::ok);
  ASSERT_EQ(rows.add_integer(false, "100000000000"), xlsx::status::ok);  // 12 digits
  ASSERT_EQ(rows.add_integer(false, "99999999999"), xlsx::status::ok);   // 11 digits
  rows.end_row();
  const auto path = folder.path() / "small.xlsx";
  book.save(path);
  const auto entries = read_package(path);
  // The fitted widths are the character count plus 1.7109375: 19 characters give 20.7109375, 12
  // give 13.7109375 and 11 give 12.7109375. The height of 30 for two lines comes to 15 a line.
  const std::string sheet = part(entries, "xl/worksheets/sheet1.xml");
  // Every row and cell carries its reference; an empty cell is left out, a
  // row without cells is still written. Widths: A fits its longest line (19
  // characters), B the negative integer of 16 digits as General shows it
  // (12), C the 11 digits; D and E hold only booleans and an empty text and
  // share the default width. Integers of 12 to 15 digits have style 1, a
  // text with a line break style 2 and its row the height of two lines.
  EXPECT_EQ(sheet,
            std::string(declaration) +
                "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                "<cols><col min=\"1\" max=\"1\" width=\"20.7109375\" customWidth=\"1\"/>"
                "<col min=\"2\" max=\"2\" width=\"13.7109375\" customWidth=\"1\"/>"
                "<col min=\"3\" max=\"3\" width=\"12.7109375\" customWidth=\"1\"/>"
                "<col min=\"4\" max=\"5\" width=\"9.140625\" customWidth=\"1\"/></cols>"
                "<sheetData>"
                "<row r=\"1\"><c r=\"A1\"><v>1.5</v></c><c t=\"s\" r=\"B1\"><v>0</v></c>"
                "<c t=\"b\" r=\"D1\"><v>1</v></c><c t=\"b\" r=\"E1\"><v>0</v></c></row>"
                "<row r=\"2\"/>"
                "<row r=\"3\"><c t=\"s\" r=\"B3\"><v>1</v></c><c r=\"C3\"><v>-0</v></c>"
                "<c t=\"s\" r=\"D3\"><v>2</v></c></row>"
                "<row r=\"4\"/>"
                "<row r=\"5\"><c r=\"A5\"><v>42</v></c>"
                "<c r=\"B5\"><v>-9007199254740992</v></c>"
                "<c t=\"s\" r=\"C5\"><v>0</v></c></row>"
                "<row r=\"6\" ht=\"30\" customHeight=\"1\"><c s=\"2\" t=\"s\" r=\"A6\"><v>3</v></c>"
                "<c s=\"1\" r=\"B6\"><v>100000000000</v></c><c r=\"C6\"><v>99999999999</v></c>"
                "</row>"
                "</sheetData></worksheet>");
  expect_well_formed(sheet);
  // Strings are numbered by first use: "x < y" is 0, " padded " is 1, the empty text is 2 and the
  // text of two lines is 3. The second "x < y", in C5, reuses index 0 and adds no entry. Only the
  // text with spaces at its ends carries xml:space, without which a reader may drop them.
  const std::string strings = part(entries, "xl/sharedStrings.xml");
  EXPECT_EQ(strings,
            std::string(declaration) +
                "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                "<si><t>x &lt; y</t></si><si><t xml:space=\"preserve\"> padded </t></si>"
                "<si><t></t></si><si><t>first line\nsecond, longer line</t></si></sst>");
  expect_well_formed(strings);
  // The part is declared and related.
  EXPECT_NE(part(entries, "[Content_Types].xml")
                .find("<Override PartName=\"/xl/sharedStrings.xml\" ContentType=\"application/"
                      "vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/>"),
            std::string::npos);
  // With one worksheet the shared strings have rId3, the id that the styles have in
  // FixedPartsExactly, where there are two worksheets and no strings.
  EXPECT_NE(part(entries, "xl/_rels/workbook.xml.rels")
                .find("<Relationship Id=\"rId3\" Type=\"http://schemas.openxmlformats.org/"
                      "officeDocument/2006/relationships/sharedStrings\" "
                      "Target=\"sharedStrings.xml\"/>"),
            std::string::npos);
}

// A workbook saved untouched still has one worksheet, titled "Sheet". Having no columns, it gets
// no cols element, and sheetData is written as an opening and a closing tag.
TEST(Package, EmptyWorkbookHasEmptyStartingSheet) {
  temporary_folder folder;
  xlsx::workbook book;
  book.save(folder.path() / "empty.xlsx");
  const auto entries = read_package(folder.path() / "empty.xlsx");
  EXPECT_EQ(part(entries, "xl/worksheets/sheet1.xml"),
            std::string(declaration) +
                "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                "<sheetData></sheetData></worksheet>");
  EXPECT_NE(part(entries, "xl/workbook.xml").find("<sheet name=\"Sheet\" sheetId=\"1\""),
            std::string::npos);
  // The saved file must be the only one left in the folder, so a save may not leave a helper file
  // beside it.
  EXPECT_EQ(folder.names(), std::vector<std::string>{"empty.xlsx"});
}

// Rows go to the worksheet whose writer they are given; each sheet's rows
// stay in its own part, also when a sheet's deflate stream is suspended and
// resumed.
TEST(Package, RowsGoToTheirWorksheet) {
  temporary_folder folder;
  xlsx::workbook book;
  // The writer is kept and used again after "b" has come and gone, so adding or removing another
  // worksheet must not invalidate it.
  const xlsx::sheet_writer a = book.add_worksheet("a");
  // Rows whose XML fills the worksheet's buffer twice over (each row's XML
  // is longer than 32 bytes), so that pieces are cut before "b" suspends it.
  constexpr std::size_t buffer = package::deflate_stream::threshold;
  // At more than 32 bytes a row, 2 * buffer / 32 rows exceed twice the buffer; a threshold of
  // 65536, say, would give 4096 rows. The size check further down fails if rows ever get too short
  // for this.
  const int rows = static_cast<int>(2 * buffer / 32);
  fill(a, rows);
  const xlsx::sheet_writer b = book.add_worksheet("b");
  fill(b, 2);
  book.remove_worksheet("b");  // "a" is last again: its stream resumes
  // Must continue below the rows already there, in row rows + 1, though the values start again
  // from 0.
  fill(a, 1);
  book.remove_worksheet("Sheet");
  // Removing a title that does not exist must neither throw nor disturb the other worksheets.
  book.remove_worksheet("no such sheet");
  const auto path = folder.path() / "rows.xlsx";
  book.save(path);
  const auto entries = read_package(path);
  // Five fixed parts, the shared strings and the one worksheet left, "a", which is now sheet1.xml.
  EXPECT_EQ(entries.size(), 7u);  // with the shared strings
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(part(entries, "xl/workbook.xml").c_str()));
  EXPECT_STREQ(doc.child("workbook").child("sheets").first_child().attribute("name").value(),
               "a");
  EXPECT_GT(part(entries, "xl/worksheets/sheet1.xml").size(), 2 * buffer)
      << "the rows no longer fill the buffer twice";
  const xlsx_test::sheet_view view(entries, "xl/worksheets/sheet1.xml");
  ASSERT_EQ(view.row_elements(), static_cast<std::size_t>(rows) + 1);
  // The first fill ends in row number rows with the value rows - 1; the row after it comes from
  // the second fill and holds 0 and "row 0" again. Checking both sides of the seam shows that
  // nothing was lost or repeated where the stream resumed.
  const std::string last = std::to_string(rows), after_last = std::to_string(rows + 1);
  EXPECT_EQ(view.value("A1"), "0");
  EXPECT_EQ(view.value("B1"), "row 0");
  EXPECT_EQ(view.value("A" + last), std::to_string(rows - 1));
  EXPECT_EQ(view.value("B" + last), "row " + std::to_string(rows - 1));
  EXPECT_EQ(view.value("A" + after_last), "0");
  EXPECT_EQ(view.value("B" + after_last), "row 0");
}

// Compares two saves of one workbook, and a save of a second workbook built by the same calls.
// Nothing that varies between saves or between workbooks may get into the bytes.
TEST(Package, SameInputSameBytes) {
  temporary_folder folder;
  // The ASSERT macros leave by a plain return, so the lambda must return void.
  const auto build = [](xlsx::workbook& book) {
    fill(book.add_worksheet("data"), 5000);
    fill(book.add_worksheet("more"), 10);
    // Rows of several lines across pieces, whose heights go in after the
    // pieces filled up.
    xlsx::sheet_writer notes = book.add_worksheet("notes");
    for (int r = 0; r < 2000; ++r) {
      ASSERT_EQ(notes.begin_row(), xlsx::status::ok);
      for (int c = 0; c < 30; ++c) ASSERT_EQ(notes.add_number(r * 0.5 + c), xlsx::status::ok);
      // The text ends in 0 to 3 line breaks, so rows have one to four lines. It is added after 30
      // numbers, yet the height stands in the row's opening tag, ahead of the cells: it is known
      // only when much of the row has been written.
      ASSERT_EQ(notes.add_text("note " + std::to_string(r) + std::string(r % 4, '\n')),
                xlsx::status::ok);
      notes.end_row();
    }
  };
  xlsx::workbook first;
  build(first);
  first.save(folder.path() / "1.xlsx");
  first.save(folder.path() / "2.xlsx");  // a save can be repeated
  xlsx::workbook second;
  build(second);
  second.save(folder.path() / "3.xlsx");
  const std::string bytes = xlsx_test::read_file(folder.path() / "1.xlsx");
  EXPECT_EQ(bytes, xlsx_test::read_file(folder.path() / "2.xlsx"));
  EXPECT_EQ(bytes, xlsx_test::read_file(folder.path() / "3.xlsx"));
  // Five fixed parts, the shared strings and four worksheets: the starting sheet, which is kept
  // here, and the three added ones.
  EXPECT_EQ(read_package(folder.path() / "1.xlsx").size(), 10u);
}

TEST(Package, ManyWorksheets) {
  temporary_folder folder;
  xlsx::workbook book;
  // Removes the only worksheet before others are added, so the workbook must cope with having none
  // for a while.
  book.remove_worksheet("Sheet");
  for (int i = 0; i < 2000; ++i) {
    fill(book.add_worksheet("sheet " + std::to_string(i)), 1);
  }
  book.save(folder.path() / "many.xlsx");
  const auto entries = read_package(folder.path() / "many.xlsx");
  // 2000 worksheets, five fixed parts and the shared strings, which are a single part however many
  // worksheets use them.
  ASSERT_EQ(entries.size(), 2006u);
  // Titles count from 0 and parts from 1, so this last part belongs to "sheet 1999". Its B1 has
  // the same text as the other worksheets, drawn from the strings they share.
  const xlsx_test::sheet_view view(entries, "xl/worksheets/sheet2000.xml");
  EXPECT_EQ(view.value("A1"), "0");
  EXPECT_EQ(view.value("B1"), "row 0");
}

}  // namespace
