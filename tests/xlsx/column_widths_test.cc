// Column widths: the characters each kind of content takes, the width rule
// of the <col> element, the exact <cols> XML, and which rows of a sheet are
// measured.
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <string>
#include <string_view>
#include <vector>

#include "package_reader.h"
#include "xlsx/column_widths.h"
#include "xlsx/workbook.h"
#include "xlsx/worksheet.h"

namespace {

using xlsx::status;
using xlsx_test::temporary_folder;

TEST(ColumnWidths, TextWidth) {
  const struct {
    const char* text;
    std::size_t width;
  } cases[] = {
      {"", 0},
      {"Alice Moreau", 12},
      {" padded ", 8},
      {"tab\there", 8},
      {"a\nbcd", 3},                  // the longest line counts
      {"abcd\nb", 4},
      {"ab\r\ncd\rxyz", 3},           // CR LF, CR and LF each end a line
      {"\n", 0},
      {"x\n\n\n", 1},
      {"caf\xC3\xA9", 4},              // é: two bytes, one character
      {"\xE2\x80\xA2 item", 6},        // U+2022 BULLET: narrow
      {"\xE4\xB8\xAD\xE6\x96\x87", 4},  // 中文: wide, two each
      {"\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4", 6},  // 한국어
      {"\xE3\x81\x82" "a", 3},          // あ and a
      {"\xEF\xBC\xA1", 2},             // U+FF21 FULLWIDTH A
      {"\xEF\xBD\xB1", 1},             // U+FF71 HALFWIDTH KATAKANA A
      {"\xE1\x84\x80", 2},             // U+1100, the first wide code point
      {"\xE1\x85\xA0", 1},             // U+1160, just after the Jamo block
      {"\xF0\x9F\x98\x80!", 3},        // U+1F600: wide
      {"\xF0\x9F\x9A\x80", 2},           // U+1F680 ROCKET: wide, as on the progress line
      {"e\xCC\x81te\xCC\x81", 3},         // été with combining accents, which take no room
      {"\xE3\x81\x8B\xE3\x82\x99", 2},   // か and the combining voiced mark: が
      {"a\xE2\x80\x8B" "b\xEF\xBB\xBF", 2},  // zero width space, byte order mark
      {"\xEF\xBC\xA1\xEF\xBC\xA2\xEF\xBC\xA3", 6},  // fullwidth ABC
      {"\xF0\xA0\x80\x80", 2},         // U+20000, CJK extension B
      {"\xEF\xBF\xBF", 1},             // U+FFFF
      {"\xE4\xB8\xAD\n\xE4\xB8\xAD" "abc", 5},
      {"a text of exactly 24 ch.", 24},
      {"0123456789abcdef\nxy", 16},
      {"ab\rcdefghij", 8},
      {"first\nthe second line is longer", 25},
      {"0123456789abcde\n", 15},
      {"na\xC3\xAFve caf\xC3\xA9 au lait", 18},  // ï and é
      {"01234567890123456789\xE4\xB8\xAD", 22},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(xlsx::text_width(c.text), c.width);
  }
}

// Numbers take the characters General shows: the shortest text up to 11
// characters, a minus sign besides.
// Lines and the heights of rows that hold them.
TEST(ColumnWidths, TextLines) {
  const struct {
    const char* text;
    std::size_t lines;
  } cases[] = {
      {"", 1},         {"one line", 1},      {"a\nb", 2},  {"a\r\nb", 2},
      {"a\rb", 2},     {"\r\r\n\n", 4},        {"\n", 2},    {"\r", 2},
      {"a\n\rb", 3},   {"end\r", 2},         {"\n\n\n", 4}, {"a\tb\x0B\x0C", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(xlsx::text_lines(c.text), c.lines);
  }
  EXPECT_EQ(xlsx::row_height_points(1), 15u);
  EXPECT_EQ(xlsx::row_height_points(2), 30u);
  EXPECT_EQ(xlsx::row_height_points(27), 405u);
  EXPECT_EQ(xlsx::row_height_points(28), 409u);
  EXPECT_EQ(xlsx::row_height_points(1u << 20), 409u);
}

TEST(ColumnWidths, GeneralNumberWidth) {
  const struct {
    const char* shortest;
    std::size_t width;
  } cases[] = {
      {"0", 1},
      {"-7", 2},
      {"0.1", 3},
      {"842.76", 6},
      {"1e+21", 5},
      {"5e-324", 6},
      {"12345678901", 11},
      {"0.3333333333333333", 11},
      {"123456789012345680", 11},
      {"-3.141592653589793", 12},
      {"-1.7976931348623157e+308", 12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shortest);
    EXPECT_EQ(xlsx::general_number_width(c.shortest), c.width);
  }
}

// Truncate((chars * 7 + 5) / 7 * 256) for the content plus one character,
// at least 2340 (8.43 characters, the default width), at most 60 characters.
TEST(ColumnWidths, WidthRule) {
  const struct {
    std::size_t chars;
    std::uint32_t width_256;
    double width;
  } cases[] = {
      {0, 2340, 9.140625},       // the default width
      {7, 2340, 9.140625},       // 8 characters give 8.7109375: still narrower
      {8, 2486, 9.7109375},      // 9 characters
      {10, 2998, 11.7109375},    // 11 characters: Truncate(82 / 7 * 256)
      {16, 4534, 17.7109375},
      {58, 15286, 59.7109375},
      {59, 15542, 60.7109375},   // 60 characters: the cap
      {60, 15542, 60.7109375},
      {32767, 15542, 60.7109375},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.chars);
    EXPECT_EQ(xlsx::column_width_256(c.chars), c.width_256);
    EXPECT_EQ(xlsx::column_width_256(c.chars) / 256.0, c.width);
  }
}

TEST(ColumnWidths, ColsExactly) {
  xlsx::column_widths widths;
  std::string out = "x";
  widths.append_cols(out);
  EXPECT_EQ(out, "x");  // no column holds a cell: no <cols> at all

  widths.note(1, 3);
  widths.note(2, 20);
  widths.note(2, 5);    // narrower than what column 2 holds already
  widths.note(3, 5);
  widths.note(4, 6);    // as wide as column 3 once the default applies
  widths.note(6, 100);  // column 5 holds nothing
  widths.note(7, 59);   // capped like column 6
  widths.note(8, 0);    // an empty text still takes the default width
  widths.note(xlsx::max_columns, 10);
  out.clear();
  widths.append_cols(out);
  EXPECT_EQ(out,
            "<cols><col min=\"1\" max=\"1\" width=\"9.140625\" customWidth=\"1\"/>"
            "<col min=\"2\" max=\"2\" width=\"21.7109375\" customWidth=\"1\"/>"
            "<col min=\"3\" max=\"4\" width=\"9.140625\" customWidth=\"1\"/>"
            "<col min=\"6\" max=\"7\" width=\"60.7109375\" customWidth=\"1\"/>"
            "<col min=\"8\" max=\"8\" width=\"9.140625\" customWidth=\"1\"/>"
            "<col min=\"16384\" max=\"16384\" width=\"11.7109375\" customWidth=\"1\"/></cols>");
}

// The <cols> of a saved one-sheet workbook, "" when it has none.
std::string saved_cols(xlsx::workbook& book, const char* part = "xl/worksheets/sheet1.xml") {
  temporary_folder folder;
  book.save(folder.path() / "w.xlsx");
  const std::string xml = xlsx_test::part(xlsx_test::read_package(folder.path() / "w.xlsx"), part);
  const std::size_t begin = xml.find("<cols>");
  const std::size_t end = xml.find("</cols>");
  if (begin == std::string::npos) return "";
  EXPECT_LT(begin, xml.find("<sheetData>"));
  EXPECT_EQ(xml.find("<cols>", begin + 1), std::string::npos) << "a second <cols>";
  return xml.substr(begin, end + 7 - begin);
}

std::string one_col(const char* width) {
  return std::string("<cols><col min=\"1\" max=\"1\" width=\"") + width +
         "\" customWidth=\"1\"/></cols>";
}

// Each kind of cell counts what a reader shows of it.
TEST(ColumnWidths, EachKindOfCell) {
  const struct {
    const char* what;
    status (*add)(xlsx::sheet_writer);
    const char* width;
  } cases[] = {
      {"pi", [](xlsx::sheet_writer s) { return s.add_number(3.141592653589793); }, "12.7109375"},
      {"-pi", [](xlsx::sheet_writer s) { return s.add_number(-3.141592653589793); }, "13.7109375"},
      {"1e300", [](xlsx::sheet_writer s) { return s.add_number(1e300); }, "9.140625"},
      {"13 digits", [](xlsx::sheet_writer s) { return s.add_integer(true, "1234567890123"); },
       "15.7109375"},
      {"15 digits", [](xlsx::sheet_writer s) { return s.add_integer(false, "378282246310005"); },
       "16.7109375"},
      // General shows 11 characters at most, such as 4.11111E+15.
      {"16 digits", [](xlsx::sheet_writer s) { return s.add_integer(false, "4111111111111111"); },
       "12.7109375"},
      {"-16 digits", [](xlsx::sheet_writer s) { return s.add_integer(true, "4111111111111111"); },
       "13.7109375"},
      {"-0", [](xlsx::sheet_writer s) { return s.add_integer(true, "0"); }, "9.140625"},
      {"FALSE", [](xlsx::sheet_writer s) { return s.add_boolean(false); }, "9.140625"},
      {"wide",  // 中文 three times: six characters, each two wide
       [](xlsx::sheet_writer s) {
         return s.add_text("\xE4\xB8\xAD\xE6\x96\x87\xE4\xB8\xAD\xE6\x96\x87"
                           "\xE4\xB8\xAD\xE6\x96\x87");
       },
       "13.7109375"},
      {"rockets",  // ten U+1F680, two wide each
       [](xlsx::sheet_writer s) {
         std::string rockets;
         for (int i = 0; i < 10; ++i) rockets += "\xF0\x9F\x9A\x80";
         return s.add_text(rockets);
       },
       "21.7109375"},
      {"accents",  // twelve e with a combining acute: twelve characters
       [](xlsx::sheet_writer s) {
         std::string accents;
         for (int i = 0; i < 12; ++i) accents += "e\xCC\x81";
         return s.add_text(accents);
       },
       "13.7109375"},
      {"lines",
       [](xlsx::sheet_writer s) { return s.add_text("Delivered\nleave at the back door"); },
       "23.7109375"},
      {"long note", [](xlsx::sheet_writer s) { return s.add_text(std::string(500, 'n')); },
       "60.7109375"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    xlsx::workbook book;
    xlsx::sheet_writer sheet = book.starting_sheet();
    ASSERT_EQ(sheet.begin_row(), status::ok);
    ASSERT_EQ(c.add(sheet), status::ok);
    sheet.end_row();
    EXPECT_EQ(saved_cols(book), one_col(c.width));
  }
  xlsx::workbook only_empty;
  xlsx::sheet_writer sheet = only_empty.starting_sheet();
  ASSERT_EQ(sheet.begin_row(), status::ok);
  ASSERT_EQ(sheet.add_empty(), status::ok);
  sheet.end_row();
  EXPECT_EQ(saved_cols(only_empty), "");
}

// Rows past the measured ones change no width, and a column that first
// holds a cell there gets none.
TEST(ColumnWidths, OnlyTheFirstRowsAreMeasured) {
  xlsx::workbook book;
  xlsx::sheet_writer sheet = book.starting_sheet();
  for (std::uint32_t r = 1; r <= xlsx::worksheet::measured_rows + 1; ++r) {
    ASSERT_EQ(sheet.begin_row(), status::ok);
    if (r < xlsx::worksheet::measured_rows) {
      ASSERT_EQ(sheet.add_text("ten chars!"), status::ok);
    } else if (r == xlsx::worksheet::measured_rows) {
      ASSERT_EQ(sheet.add_text("the last measured row"), status::ok);
    } else {
      ASSERT_EQ(sheet.add_text(std::string(50, 'x')), status::ok);
      ASSERT_EQ(sheet.add_text("a new column"), status::ok);
    }
    sheet.end_row();
  }
  EXPECT_EQ(saved_cols(book), one_col("22.7109375"));
}

// Rows whose XML fills the stream's buffer end the measuring early: the
// held XML stays within one piece.
TEST(ColumnWidths, AFullBufferEndsTheMeasuring) {
  xlsx::workbook book;
  xlsx::sheet_writer sheet = book.starting_sheet();
  // Four hundred number cells take more than 8000 bytes of XML: the buffer
  // is full by half of these rows, while the last of them would still be
  // measured otherwise.
  const int last = static_cast<int>(2 * package::deflate_stream::threshold / 8000);
  ASSERT_LT(last, static_cast<int>(xlsx::worksheet::measured_rows));
  for (int r = 1; r <= last; ++r) {
    ASSERT_EQ(sheet.begin_row(), status::ok);
    for (int c = 0; c < 400; ++c) ASSERT_EQ(sheet.add_integer(false, "7"), status::ok);
    if (r == last) {
      ASSERT_EQ(sheet.add_text("column 401 comes too late"), status::ok);
    }
    sheet.end_row();
  }
  EXPECT_EQ(saved_cols(book),
            "<cols><col min=\"1\" max=\"400\" width=\"9.140625\" customWidth=\"1\"/></cols>");
}

// Where the buffer fills up inside a row, the measuring ends at that cell:
// the row's earlier cells count, its later ones do not, although the row
// is written only at its end.
TEST(ColumnWidths, ABufferFullInsideARowEndsTheMeasuringThere) {
  constexpr std::uint32_t columns = xlsx::max_columns - 1;
  // The XML of a cell holding `digits` in row 3 or before.
  const auto cell_bytes = [](std::uint32_t column, std::string_view digits) {
    return std::string_view("<c r=\"\"><v></v></c>").size() + xlsx_test::column_name(column).size() +
           1 + digits.size();
  };
  std::size_t row_bytes = std::string_view("<row r=\"1\"></row>").size();
  for (std::uint32_t c = 1; c <= columns; ++c) row_bytes += cell_bytes(c, "7");
  // Two such rows fit in a piece, and the third fills it up before its last
  // quarter.
  constexpr std::size_t threshold = package::deflate_stream::threshold;
  ASSERT_LT(2 * row_bytes, threshold);
  ASSERT_GT(3 * row_bytes - row_bytes / 4, threshold);

  xlsx::workbook book;
  xlsx::sheet_writer sheet = book.starting_sheet();
  for (std::uint32_t r = 1; r <= 3; ++r) {
    ASSERT_EQ(sheet.begin_row(), status::ok);
    for (std::uint32_t c = 1; c <= columns; ++c) {
      ASSERT_EQ(sheet.add_integer(false, r == 3 && c == 1 ? "12345678901" : "7"), status::ok);
    }
    if (r == 3) {
      ASSERT_EQ(sheet.add_text("past the full buffer"), status::ok);
    }
    sheet.end_row();
  }
  EXPECT_EQ(saved_cols(book),
            "<cols><col min=\"1\" max=\"1\" width=\"12.7109375\" customWidth=\"1\"/>"
            "<col min=\"2\" max=\"16383\" width=\"9.140625\" customWidth=\"1\"/></cols>");
}

// A sheet suspended while it is still being measured gets its head then;
// rows added after it resumes are not measured, and the head stays the one.
TEST(ColumnWidths, SuspendedSheetKeepsItsHead) {
  xlsx::workbook book;
  xlsx::sheet_writer a = book.add_worksheet("a");
  ASSERT_EQ(a.begin_row(), status::ok);
  ASSERT_EQ(a.add_text("twenty characters..."), status::ok);
  a.end_row();
  xlsx::sheet_writer b = book.add_worksheet("b");
  ASSERT_EQ(b.begin_row(), status::ok);
  ASSERT_EQ(b.add_text("b's own"), status::ok);
  ASSERT_EQ(b.add_text("b's own second column"), status::ok);
  b.end_row();
  book.remove_worksheet("b");
  ASSERT_EQ(a.begin_row(), status::ok);
  ASSERT_EQ(a.add_text(std::string(40, 'y')), status::ok);
  ASSERT_EQ(a.add_boolean(true), status::ok);
  a.end_row();
  book.remove_worksheet("Sheet");
  EXPECT_EQ(saved_cols(book), one_col("21.7109375"));
}

}  // namespace
