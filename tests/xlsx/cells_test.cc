// Cells as an independent reader sees them: texts survive escaping exactly,
// shared or inline, numbers read back as the same double, refused values
// leave the sheet as it was, and the row and column limits hold.
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "false_restrict.h"
#include "package_reader.h"
#include "xlsx_reader.h"
#include "zip/deflate_stream.h"
#include "xlsx/shared_strings.h"
#include "xlsx/workbook.h"
#include "xlsx/worksheet.h"

namespace {

using test_support::decode_escapes;
using xlsx::status;
using xlsx_test::column_name;
using xlsx_test::sheet_view;
using xlsx_test::temporary_folder;

// The worksheet of a saved one-sheet workbook, parsed by pugixml with its
// default options (line ends normalised as the XML standard wants).
std::unique_ptr<sheet_view> saved_sheet(xlsx::workbook& book) {
  temporary_folder folder;
  book.save(folder.path() / "cells.xlsx");
  const auto entries = xlsx_test::read_package(folder.path() / "cells.xlsx");
  return std::make_unique<sheet_view>(entries, "xl/worksheets/sheet1.xml");
}

// Fills the shared strings table to its cap on the number of texts, in
// rows of their own, so that later new texts go inline.
void fill_shared_strings(xlsx::sheet_writer sheet) {
  for (std::size_t i = 0; i < xlsx::shared_strings::max_count; ++i) {
    if (i % xlsx::max_columns == 0) {
      ASSERT_EQ(sheet.begin_row(), status::ok);
    }
    std::string text = "#";
    text += std::to_string(i);
    ASSERT_EQ(sheet.add_text(text), status::ok);
  }
  sheet.end_row();
}

// Fills the shared-string table unless `shared`, so that the texts that
// follow go inline; returns the number of the row they go to next.
std::string row_after_filling(xlsx::sheet_writer sheet, bool shared) {
  if (shared) return "1";
  fill_shared_strings(sheet);
  // The filling takes max_count / max_columns rows.
  return std::to_string(xlsx::shared_strings::max_count / xlsx::max_columns + 1);
}

constexpr char nul_and_controls[] = "nul\0and\x01\x08\x0B\x0C\x0E\x1F\x7F";

const std::string texts[] = {
    "plain",
    "a<b>&c\"d'e",
    " leading",
    "trailing ",
    "\tstarts with a tab",
    "line\nfeed",
    "carriage\rreturn",
    "\r\n",
    "\r",
    std::string(nul_and_controls, sizeof nul_and_controls - 1),
    "_x0041_",
    "_x004g_ _x41_ _X0041_ _x0041",
    "__x0041__x00e9_",
    "x_xABCD_y",
    "_x005F_",
    // The escape of what follows would complete the pattern: _x0041_x0001_.
    "_x0041\x01_x0041\x1F",
    "_X41\x02",
    "_xABCD\xEF\xBF\xBE",
    "caf\xC3\xA9 \xE4\xB8\xAD \xF0\x9F\x98\x80",
    "\xEF\xBF\xBE\xEF\xBF\xBF\xEF\xBF\xBD",  // U+FFFE U+FFFF U+FFFD
    "",
    "]]>",
};

// Each text twice: as a shared string while the table has room, and inline
// once it is full.
TEST(CellText, RoundTrip) {
  for (const bool shared : {true, false}) {
    SCOPED_TRACE(shared ? "shared" : "inline");
    xlsx::workbook book;
    xlsx::sheet_writer sheet = book.starting_sheet();
    const std::string row = row_after_filling(sheet, shared);
    ASSERT_EQ(sheet.begin_row(), status::ok);
    for (const std::string& text : texts) ASSERT_EQ(sheet.add_text(text), status::ok) << text;
    sheet.end_row();
    const auto view = saved_sheet(book);
    std::uint32_t column = 0;
    for (const std::string& text : texts) {
      SCOPED_TRACE(text);
      const pugi::xml_node c = view->cell(column_name(++column) + row);
      ASSERT_TRUE(c);
      EXPECT_STREQ(c.attribute("t").value(), shared ? "s" : "inlineStr");
      const pugi::xml_node t = view->text_node(c);
      ASSERT_TRUE(t);
      const std::string stored(t.text().get());
      EXPECT_EQ(decode_escapes(stored), text);
      const bool outer = !text.empty() && (std::strchr(" \t\r\n", text.front()) != nullptr ||
                                           std::strchr(" \t\r\n", text.back()) != nullptr);
      EXPECT_EQ(std::string(t.attribute("xml:space").value()), outer ? "preserve" : "");
    }
    EXPECT_FALSE(view->cell(column_name(column + 1) + row));
  }
}

// A text met again refers to the same shared string; past the table's cap
// only texts already in it are shared.
TEST(CellText, RepeatedTextsShareOneString) {
  xlsx::workbook book;
  xlsx::sheet_writer sheet = book.starting_sheet();
  ASSERT_EQ(sheet.begin_row(), status::ok);
  for (const char* text : {"north", "south", "north", "north", "south"}) {
    ASSERT_EQ(sheet.add_text(text), status::ok);
  }
  sheet.end_row();
  fill_shared_strings(sheet);
  ASSERT_EQ(sheet.begin_row(), status::ok);
  for (const char* text : {"south", "west", "west"}) ASSERT_EQ(sheet.add_text(text), status::ok);
  sheet.end_row();
  const std::string last_row =
      std::to_string(1 + xlsx::shared_strings::max_count / xlsx::max_columns + 1);
  const auto view = saved_sheet(book);
  const auto index = [&](const std::string& ref) {
    EXPECT_STREQ(view->cell(ref).attribute("t").value(), "s") << ref;
    return std::string(view->cell(ref).child("v").text().get());
  };
  EXPECT_EQ(index("A1"), "0");
  EXPECT_EQ(index("B1"), "1");
  EXPECT_EQ(index("C1"), "0");
  EXPECT_EQ(index("D1"), "0");
  EXPECT_EQ(index("E1"), "1");
  EXPECT_EQ(index("A" + last_row), "1");
  EXPECT_EQ(view->value("A" + last_row), "south");
  for (const std::string& ref : {"B" + last_row, "C" + last_row}) {
    EXPECT_STREQ(view->cell(ref).attribute("t").value(), "inlineStr") << ref;
    EXPECT_EQ(view->value(ref), "west");
  }
}

// A full table whose lookups keep missing closes after one window: from
// then on even a text it holds goes inline. One whose lookups hit stays.
TEST(CellText, FullTableClosesWhenTextsStopRepeating) {
  for (const bool repeating : {false, true}) {
    SCOPED_TRACE(repeating ? "repeating" : "new texts");
    xlsx::workbook book;
    xlsx::sheet_writer sheet = book.starting_sheet();
    fill_shared_strings(sheet);
    for (std::uint32_t i = 0; i < xlsx::shared_strings::gate_window; ++i) {
      if (i % xlsx::max_columns == 0) {
        ASSERT_EQ(sheet.begin_row(), status::ok);
      }
      std::string text = repeating ? "#" : "new ";
      text += std::to_string(repeating ? i % 100 : i);
      ASSERT_EQ(sheet.add_text(text), status::ok);
    }
    ASSERT_EQ(sheet.begin_row(), status::ok);
    ASSERT_EQ(sheet.add_text("#0"), status::ok);  // in the table
    sheet.end_row();
    const auto view = saved_sheet(book);
    const std::string last_row = std::to_string(
        (xlsx::shared_strings::max_count + xlsx::shared_strings::gate_window) /
            xlsx::max_columns + 1);
    EXPECT_STREQ(view->cell("A" + last_row).attribute("t").value(),
                 repeating ? "s" : "inlineStr");
    EXPECT_EQ(view->value("A" + last_row), "#0");
  }
}

// The table also stops at max_bytes of text. A long text that would pass
// it is still shared, only not found again: a repeat of it is a new entry.
// After it, a new short text goes inline, and a text of the table is still
// found.
TEST(CellText, SharedBytesAreCapped) {
  constexpr std::size_t length = xlsx::max_text_length;
  constexpr std::size_t fitting = xlsx::shared_strings::max_bytes / length;
  static_assert(length >= xlsx::shared_strings::long_text_bytes);
  const auto text = [](std::size_t i) {
    std::string t(length, 'a');
    t.replace(0, std::to_string(i).size(), std::to_string(i));
    return t;
  };
  xlsx::workbook book;
  xlsx::sheet_writer sheet = book.starting_sheet();
  ASSERT_EQ(sheet.begin_row(), status::ok);
  for (std::size_t i = 0; i <= fitting; ++i) ASSERT_EQ(sheet.add_text(text(i)), status::ok);
  ASSERT_EQ(sheet.add_text(text(fitting)), status::ok);  // the long one past the cap again
  ASSERT_EQ(sheet.add_text("x"), status::ok);
  ASSERT_EQ(sheet.add_text(text(0)), status::ok);
  ASSERT_EQ(sheet.add_text(std::string(xlsx::shared_strings::long_text_bytes - 1, 'y')), status::ok);
  sheet.end_row();
  const auto view = saved_sheet(book);
  const auto type = [&](std::size_t column) {
    return std::string(view->cell(column_name(static_cast<int>(column)) + "1").attribute("t").value());
  };
  const auto value = [&](std::size_t column) { return view->value(column_name(static_cast<int>(column)) + "1"); };
  EXPECT_EQ(type(fitting), "s");
  EXPECT_EQ(type(fitting + 1), "s");
  EXPECT_EQ(type(fitting + 2), "s");
  EXPECT_NE(view->cell(column_name(fitting + 1) + "1").child("v").text().as_string(),
            std::string(view->cell(column_name(fitting + 2) + "1").child("v").text().as_string()));
  EXPECT_EQ(value(fitting + 1), text(fitting));
  EXPECT_EQ(value(fitting + 2), text(fitting));
  EXPECT_EQ(type(fitting + 3), "inlineStr");
  EXPECT_EQ(value(fitting + 3), "x");
  EXPECT_EQ(type(fitting + 4), "s");
  EXPECT_EQ(value(fitting + 4), text(0));
  EXPECT_EQ(type(fitting + 5), "inlineStr");
  EXPECT_EQ(value(fitting + 5), std::string(xlsx::shared_strings::long_text_bytes - 1, 'y'));
}

TEST(CellText, Refused) {
  const std::string bmp_max(32767, 'a');
  std::string astral_max;  // 16383 characters outside the BMP and one inside
  for (int i = 0; i < 16383; ++i) astral_max += "\xF0\x9F\x98\x80";
  astral_max += "a";
  struct refused_case {
    std::string text;
    status expected;
  };
  const refused_case cases[] = {
      {bmp_max, status::ok},
      {bmp_max + "a", status::text_too_long},
      {astral_max, status::ok},
      {astral_max + "a", status::text_too_long},
      {std::string(10923, 'a') + std::string(10922, '\0') + "\xE4\xB8\xAD", status::ok},
      {"\xED\xA0\x80", status::unpaired_surrogate},                // U+D800
      {"a\xED\xBF\xBF", status::unpaired_surrogate},               // U+DFFF
      {"\xED\xA0\xBD\xED\xB8\x80", status::unpaired_surrogate},    // a pair, each half alone
      {"\xED\x9F\xBF", status::ok},                                // U+D7FF
      {"\x80", status::invalid_utf8},
      {"a\xC3", status::invalid_utf8},                             // cut short
      {"\xC3(", status::invalid_utf8},
      {"\xC0\x80", status::invalid_utf8},                          // overlong
      {"\xE0\x80\x80", status::invalid_utf8},
      {"\xF0\x80\x80\x80", status::invalid_utf8},
      {"\xF4\x90\x80\x80", status::invalid_utf8},                  // beyond U+10FFFF
      {"\xF5\x80\x80\x80", status::invalid_utf8},
      {"\xFF", status::invalid_utf8},
      {"\xF4\x8F\xBF\xBF", status::ok},                            // U+10FFFF
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 20));
    xlsx::workbook book;
    xlsx::sheet_writer sheet = book.starting_sheet();
    ASSERT_EQ(sheet.begin_row(), status::ok);
    EXPECT_EQ(sheet.add_text(c.text), c.expected);
    // A refused text takes no column: the next cell lands in A1 or B1.
    ASSERT_EQ(sheet.add_boolean(true), status::ok);
    sheet.end_row();
    const auto view = saved_sheet(book);
    EXPECT_STREQ(view->cell(c.expected == status::ok ? "B1" : "A1").attribute("t").value(), "b");
  }
}

TEST(CellText, CarriageReturnIsACharacterReference) {
  xlsx::workbook book;
  xlsx::sheet_writer sheet = book.starting_sheet();
  ASSERT_EQ(sheet.begin_row(), status::ok);
  ASSERT_EQ(sheet.add_text("a\r\nb"), status::ok);
  sheet.end_row();
  temporary_folder folder;
  book.save(folder.path() / "cr.xlsx");
  const std::string xml = xlsx_test::part(xlsx_test::read_package(folder.path() / "cr.xlsx"),
                                          "xl/sharedStrings.xml");
  EXPECT_NE(xml.find("<t>a&#13;\nb</t>"), std::string::npos) << xml;
}

// Readers differ in which look-alikes of the _xHHHH_ escape they decode, so
// the underscore of every one, whatever the case of x and the digits and
// with one to four digits, is itself escaped; others go out as they are.
TEST(CellText, EscapeLookAlikesInEveryCase) {
  const struct {
    const char* text;
    const char* xml;
  } cases[] = {
      {"_x0041_", "_x005F_x0041_"},
      {"_X0041_", "_x005F_X0041_"},
      {"_xabcd_", "_x005F_xabcd_"},
      {"_XaBcD_", "_x005F_XaBcD_"},
      {"_x4_", "_x005F_x4_"},
      {"a_x041_b", "a_x005F_x041_b"},
      {"_x004g_", "_x004g_"},
      {"_x_", "_x_"},
      {"_x00041_", "_x00041_"},
      {"_Y0041_", "_Y0041_"},
      {"_x0041", "_x0041"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    xlsx::workbook book;
    xlsx::sheet_writer sheet = book.starting_sheet();
    ASSERT_EQ(sheet.begin_row(), status::ok);
    ASSERT_EQ(sheet.add_text(c.text), status::ok);
    sheet.end_row();
    temporary_folder folder;
    book.save(folder.path() / "x.xlsx");
    const std::string xml = xlsx_test::part(xlsx_test::read_package(folder.path() / "x.xlsx"),
                                            "xl/sharedStrings.xml");
    EXPECT_NE(xml.find(std::string("<t>") + c.xml + "</t>"), std::string::npos) << xml;
  }
}

TEST(CellNumber, ShortestTextReadsBackTheSameDouble) {
  struct number_case {
    double value;
    const char* text;
  };
  const number_case cases[] = {
      {0.0, "0"},
      {-0.0, "-0"},
      {42.0, "42"},
      {-2.5, "-2.5"},
      {0.1, "0.1"},
      {1.0 / 3.0, "0.3333333333333333"},
      {1e21, "1e+21"},
      {123456789012345678.0, "123456789012345680"},
      {5e-324, "5e-324"},
      {1.7976931348623157e308, "1.7976931348623157e+308"},
      {2.2250738585072014e-308, "2.2250738585072014e-308"},
  };
  xlsx::workbook book;
  xlsx::sheet_writer sheet = book.starting_sheet();
  ASSERT_EQ(sheet.begin_row(), status::ok);
  for (const auto& c : cases) ASSERT_EQ(sheet.add_number(c.value), status::ok);
  sheet.end_row();
  const auto view = saved_sheet(book);
  auto node = view->document().child("worksheet").child("sheetData").child("row").child("c");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    ASSERT_TRUE(node);
    EXPECT_FALSE(node.attribute("t"));
    const char* text = node.child("v").text().get();
    EXPECT_STREQ(text, c.text);
    const double back = std::strtod(text, nullptr);
    EXPECT_EQ(std::memcmp(&back, &c.value, sizeof back), 0);
    node = node.next_sibling("c");
  }
}

// A text in the shortest form gives the very worksheet that its double
// gives, column widths included.
TEST(CellNumber, ShortestTextWritesWhatItsDoubleWrites) {
  const char* const texts[] = {"645.27", "-0.5", "0.001", "0.0012", "123456789012.345",
                               "-0.00123456789012345", "99999999999999.9", "0.1"};
  xlsx::workbook from_text, from_double;
  for (xlsx::workbook* book : {&from_text, &from_double}) {
    xlsx::sheet_writer sheet = book->starting_sheet();
    for (int row = 0; row < 3; ++row) {
      ASSERT_EQ(sheet.begin_row(), status::ok);
      for (const char* text : texts) {
        const std::string_view t(text);
        if (book == &from_text) {
          ASSERT_EQ(sheet.add_shortest_number(t), status::ok);
        } else {
          double value = 0;
          std::from_chars(t.data(), t.data() + t.size(), value);
          ASSERT_EQ(sheet.add_number(value), status::ok);
        }
        ASSERT_EQ(sheet.add_empty(), status::ok);
      }
      sheet.end_row();
    }
  }
  temporary_folder folder;
  from_text.save(folder.path() / "text.xlsx");
  from_double.save(folder.path() / "double.xlsx");
  const auto a = xlsx_test::read_package(folder.path() / "text.xlsx");
  const auto b = xlsx_test::read_package(folder.path() / "double.xlsx");
  const std::string& sheet = xlsx_test::part(a, "xl/worksheets/sheet1.xml");
  EXPECT_EQ(sheet, xlsx_test::part(b, "xl/worksheets/sheet1.xml"));
  EXPECT_NE(sheet.find("<c r=\"A3\"><v>645.27</v></c>"), std::string::npos) << sheet;
}

// Integer digits go out as they are and read back as the same double.
TEST(CellNumber, IntegerDigits) {
  struct integer_case {
    bool negative;
    const char* digits;
    const char* text;
    double value;
  };
  const integer_case cases[] = {
      {false, "0", "0", 0.0},
      {true, "7", "-7", -7.0},
      {false, "1000000", "1000000", 1e6},
      {true, "9007199254740992", "-9007199254740992", -9007199254740992.0},
  };
  xlsx::workbook book;
  xlsx::sheet_writer sheet = book.starting_sheet();
  ASSERT_EQ(sheet.begin_row(), status::ok);
  for (const auto& c : cases) ASSERT_EQ(sheet.add_integer(c.negative, c.digits), status::ok);
  sheet.end_row();
  const auto view = saved_sheet(book);
  std::uint32_t column = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const pugi::xml_node node = view->cell(column_name(++column) + "1");
    EXPECT_FALSE(node.attribute("t"));
    EXPECT_STREQ(node.child("v").text().get(), c.text);
    EXPECT_EQ(std::strtod(node.child("v").text().get(), nullptr), c.value);
  }
}

// Integers of 12 to 15 digits get style 1 (every digit shown), texts with a
// line break style 2 (wrapped), shared or inline alike: the style belongs to
// the cell. Every other cell, an integer of 16 digits included, whose last
// digit no spreadsheet shows, has no style, and no value changes.
TEST(CellStyle, LongIntegersAndLineBreaks) {
  struct style_case {
    const char* what;
    status (*add)(xlsx::sheet_writer);
    const char* style;  // "" for none
    const char* value;
  };
  const style_case cases[] = {
      {"11 digits", [](xlsx::sheet_writer s) { return s.add_integer(false, "99999999999"); }, "",
       "99999999999"},
      {"12 digits", [](xlsx::sheet_writer s) { return s.add_integer(false, "100000000000"); }, "1",
       "100000000000"},
      {"-12 digits", [](xlsx::sheet_writer s) { return s.add_integer(true, "123456789012"); }, "1",
       "-123456789012"},
      {"15 digits", [](xlsx::sheet_writer s) { return s.add_integer(false, "378282246310005"); },
       "1", "378282246310005"},
      {"-15 digits", [](xlsx::sheet_writer s) { return s.add_integer(true, "999999999999999"); },
       "1", "-999999999999999"},
      {"16 digits", [](xlsx::sheet_writer s) { return s.add_integer(false, "4111111111111111"); },
       "", "4111111111111111"},
      {"2^53", [](xlsx::sheet_writer s) { return s.add_integer(true, "9007199254740992"); }, "",
       "-9007199254740992"},
      {"float", [](xlsx::sheet_writer s) { return s.add_number(123456789012.0); }, "",
       "123456789012"},
      {"boolean", [](xlsx::sheet_writer s) { return s.add_boolean(true); }, "", "1"},
      {"plain", [](xlsx::sheet_writer s) { return s.add_text("one line"); }, "", "one line"},
      {"LF", [](xlsx::sheet_writer s) { return s.add_text("two\nlines"); }, "2", "two\nlines"},
      {"CR LF", [](xlsx::sheet_writer s) { return s.add_text("a\r\nb"); }, "2", "a\r\nb"},
      {"CR", [](xlsx::sheet_writer s) { return s.add_text("\r"); }, "2", "\r"},
      {"LF at the end", [](xlsx::sheet_writer s) { return s.add_text("end\n"); }, "2", "end\n"},
      {"escaped", [](xlsx::sheet_writer s) { return s.add_text("<a>\n_x0041_"); }, "2",
       "<a>\n_x0041_"},
      {"tab", [](xlsx::sheet_writer s) { return s.add_text("a\tb"); }, "", "a\tb"},
  };
  for (const bool shared : {true, false}) {
    SCOPED_TRACE(shared ? "shared" : "inline");
    xlsx::workbook book;
    xlsx::sheet_writer sheet = book.starting_sheet();
    const std::string row = row_after_filling(sheet, shared);
    ASSERT_EQ(sheet.begin_row(), status::ok);
    for (const auto& c : cases) ASSERT_EQ(c.add(sheet), status::ok) << c.what;
    sheet.end_row();
    const auto view = saved_sheet(book);
    std::uint32_t column = 0;
    for (const auto& c : cases) {
      SCOPED_TRACE(c.what);
      const std::string ref = column_name(++column) + row;
      const pugi::xml_node cell = view->cell(ref);
      ASSERT_TRUE(cell);
      EXPECT_STREQ(cell.attribute("s").value(), c.style);
      EXPECT_EQ(decode_escapes(view->value(ref)), c.value);
    }
  }
}

// The <row> element numbered `number`; an empty node if none.
pugi::xml_node row_element(const sheet_view& view, std::uint32_t number) {
  return view.document().child("worksheet").child("sheetData").find_child_by_attribute(
      "row", "r", std::to_string(number).c_str());
}

// The height a row gets: "" for none, else ht, with customHeight="1".
std::string row_height(const sheet_view& view, std::uint32_t number) {
  const pugi::xml_node row = row_element(view, number);
  if (!row.attribute("ht")) return row.attribute("customHeight") ? "customHeight alone" : "";
  if (std::string_view(row.attribute("customHeight").value()) != "1") return "no customHeight";
  return row.attribute("ht").value();
}

// A row is as tall as its text of the most lines, 15 points a line and at
// most 409 points; a row without line breaks keeps the default height.
FALSE_RESTRICT_BEGIN  // "A" + std::to_string(row)
TEST(RowHeight, LinesOfTheTallestText) {
  const struct {
    const char* what;
    std::vector<std::string> texts;
    const char* height;
  } cases[] = {
      {"one line", {"plain", "two words", ""}, ""},
      {"LF", {"a\nb"}, "30"},
      {"CR LF and CR", {"a\r\nb\rc"}, "45"},
      {"tallest counts", {"1\n2", "x", "1\n2\n3\n4", "1\n2\n3"}, "60"},
      {"LF at the end", {"end\n"}, "30"},
      {"27 lines", {std::string(26, '\n')}, "405"},
      {"28 lines", {std::string(27, '\n')}, "409"},
      {"many lines", {std::string(5000, '\n')}, "409"},
  };
  for (const bool shared : {true, false}) {
    SCOPED_TRACE(shared ? "shared" : "inline");
    xlsx::workbook book;
    xlsx::sheet_writer sheet = book.starting_sheet();
    const std::uint32_t first = std::stoul(row_after_filling(sheet, shared));
    for (const auto& c : cases) {
      ASSERT_EQ(sheet.begin_row(), status::ok);
      ASSERT_EQ(sheet.add_integer(false, "7"), status::ok);
      for (const std::string& text : c.texts) ASSERT_EQ(sheet.add_text(text), status::ok);
      sheet.end_row();
    }
    // A refused text of several lines leaves the height alone, as it leaves
    // the row.
    ASSERT_EQ(sheet.begin_row(), status::ok);
    ASSERT_EQ(sheet.add_text("fine"), status::ok);
    ASSERT_EQ(sheet.add_text("a\nb\n\xFF"), status::invalid_utf8);
    sheet.end_row();
    ASSERT_EQ(sheet.begin_row(), status::ok);  // no cells
    sheet.end_row();
    const auto view = saved_sheet(book);
    std::uint32_t row = first;
    for (const auto& c : cases) {
      SCOPED_TRACE(c.what);
      EXPECT_EQ(row_height(*view, row), c.height);
      EXPECT_EQ(view->value("A" + std::to_string(row)), "7");
      ++row;
    }
    EXPECT_EQ(row_height(*view, row), "");
    EXPECT_EQ(row_height(*view, row + 1), "");
    EXPECT_TRUE(row_element(*view, row + 1));
  }
}
FALSE_RESTRICT_END

// The height goes into the row's start tag at the row's end, also where the
// buffer filled up inside the row and a piece was due before the tag got it.
TEST(RowHeight, PieceFilledInsideARow) {
  constexpr std::uint32_t rows = 1600;  // about 3.2 MB of XML: more than three pieces
  static_assert(rows * 100 * 20 > 3 * package::deflate_stream::threshold);
  xlsx::workbook book;
  xlsx::sheet_writer sheet = book.starting_sheet();
  for (std::uint32_t r = 1; r <= rows; ++r) {
    ASSERT_EQ(sheet.begin_row(), status::ok);
    for (int c = 0; c < 100; ++c) ASSERT_EQ(sheet.add_integer(false, "7"), status::ok);
    ASSERT_EQ(sheet.add_text(r % 2 ? "note\nsecond line" : "note\n2\n3"), status::ok);
    sheet.end_row();
  }
  const auto view = saved_sheet(book);
  ASSERT_EQ(view->row_elements(), rows);
  for (std::uint32_t r = 1; r <= rows; ++r) {
    SCOPED_TRACE(r);
    const std::string number = std::to_string(r);
    ASSERT_EQ(row_height(*view, r), r % 2 ? "30" : "45");
    ASSERT_EQ(view->value("A" + number), "7");
    ASSERT_EQ(view->value("CV" + number), "7");
    ASSERT_EQ(view->value("CW" + number), r % 2 ? "note\nsecond line" : "note\n2\n3");
  }
}

// A row whose XML fills more than two pieces still gets the height of its
// tallest text, however near its end that text comes; but a row longer
// than the worksheet may hold writes its start tag once it holds
// max_held_row_pieces pieces, with the height of the lines so far, so that
// a taller text after that does not raise it. The cells are all there, in
// order, and the next row is measured afresh.
TEST(RowHeight, LongRows) {
  struct long_row_case {
    std::size_t inline_pieces;  // of the row's inline texts, after the shared ones
    std::string_view height;    // of the row, whose tallest text comes last
  };
  constexpr long_row_case cases[] = {
      {2, "75"},
      {xlsx::worksheet::max_held_row_pieces + 1, "30"},
  };
  // Distinct texts a little shorter than a long one: the first fill the
  // shared strings up to their limit, the rest go inline.
  constexpr std::size_t text_length = xlsx::shared_strings::long_text_bytes - 96;
  const auto long_text = [&](std::size_t i) {
    std::string t = std::to_string(i);
    t.resize(text_length, 'x');
    return t;
  };
  for (const long_row_case& c : cases) {
    SCOPED_TRACE(c.inline_pieces);
    const std::size_t numbers = xlsx::shared_strings::max_bytes / text_length + 1 +
                                c.inline_pieces * package::deflate_stream::threshold / text_length + 1;
    ASSERT_LT(numbers + 2, xlsx::max_columns);
    xlsx::workbook book;
    xlsx::sheet_writer sheet = book.starting_sheet();
    ASSERT_EQ(sheet.begin_row(), status::ok);
    ASSERT_EQ(sheet.add_text("a\nb"), status::ok);
    for (std::size_t i = 0; i < numbers; ++i) ASSERT_EQ(sheet.add_text(long_text(i)), status::ok);
    ASSERT_EQ(sheet.add_text("1\n2\n3\n4\n5"), status::ok);
    sheet.end_row();
    ASSERT_EQ(sheet.begin_row(), status::ok);
    ASSERT_EQ(sheet.add_text("x\ny\nz"), status::ok);
    sheet.end_row();
    const auto view = saved_sheet(book);
    EXPECT_EQ(row_height(*view, 1), c.height);
    EXPECT_EQ(row_height(*view, 2), "45");
    EXPECT_EQ(view->value("A1"), "a\nb");
    for (std::size_t i : {std::size_t{0}, numbers / 2, numbers - 1}) {
      EXPECT_EQ(view->value(column_name(i + 2) + "1"), long_text(i)) << i;
    }
    EXPECT_EQ(view->value(column_name(numbers + 2) + "1"), "1\n2\n3\n4\n5");
    EXPECT_EQ(view->value("A2"), "x\ny\nz");
  }
}

TEST(CellLimits, Columns) {
  xlsx::workbook book;
  xlsx::sheet_writer sheet = book.starting_sheet();
  ASSERT_EQ(sheet.begin_row(), status::ok);
  for (std::uint32_t i = 0; i + 2 < xlsx::max_columns; ++i) {
    ASSERT_EQ(i % 2 ? sheet.add_number(i) : sheet.add_empty(), status::ok);
  }
  ASSERT_EQ(sheet.add_boolean(false), status::ok);
  ASSERT_EQ(sheet.add_text("last"), status::ok);
  EXPECT_EQ(sheet.add_empty(), status::too_many_columns);
  EXPECT_EQ(sheet.add_number(1), status::too_many_columns);
  EXPECT_EQ(sheet.add_boolean(true), status::too_many_columns);
  EXPECT_EQ(sheet.add_text("x"), status::too_many_columns);
  sheet.end_row();
  ASSERT_EQ(sheet.begin_row(), status::ok);  // the next row starts from A again
  ASSERT_EQ(sheet.add_number(7), status::ok);
  sheet.end_row();
  const auto view = saved_sheet(book);
  const struct {
    const char* ref;
    const char* value;
  } cells[] = {{"B1", "1"},       {"Z1", "25"},       {"AB1", "27"},  {"AZ1", "51"},
               {"BB1", "53"},     {"ZZ1", "701"},     {"AAB1", "703"}, {"XFB1", "16381"},
               {"XFC1", "0"},     {"XFD1", "last"},   {"A2", "7"}};
  for (const auto& c : cells) {
    SCOPED_TRACE(c.ref);
    ASSERT_TRUE(view->cell(c.ref));
    EXPECT_EQ(view->value(c.ref), c.value);
  }
  // add_empty writes nothing: the next cell's reference skips the column.
  EXPECT_FALSE(view->cell("A1"));
  EXPECT_FALSE(view->cell("AA1"));
  // Numbers in the odd columns B..XFB, then XFC and XFD.
  EXPECT_EQ(view->value_cells(), xlsx::max_columns / 2 - 1 + 2 + 1);  // and A2
}

TEST(CellLimits, Rows) {
  xlsx::workbook book;
  xlsx::sheet_writer sheet = book.starting_sheet();
  for (std::uint32_t r = 1; r < xlsx::max_rows; ++r) {
    ASSERT_EQ(sheet.begin_row(), status::ok);
    sheet.end_row();
  }
  ASSERT_EQ(sheet.begin_row(), status::ok);
  ASSERT_EQ(sheet.add_number(1), status::ok);
  sheet.end_row();
  EXPECT_EQ(sheet.begin_row(), status::too_many_rows);
  const auto view = saved_sheet(book);
  EXPECT_EQ(view->value("A1048576"), "1");
  EXPECT_EQ(view->value_cells(), 1u);
  EXPECT_EQ(view->row_elements(), xlsx::max_rows);
}

// Each status's whole text, as messages show it after the place.
TEST(Describe, EveryStatus) {
  const struct {
    status s;
    std::string_view text;
  } cases[] = {
      {status::ok, "ok"},
      {status::too_many_rows, "a sheet holds at most 1048576 rows"},
      {status::too_many_columns, "a row holds at most 16384 cells"},
      {status::text_too_long, "a cell holds at most 32767 characters of text"},
      {status::unpaired_surrogate, "a text holds a lone surrogate, which no cell can hold"},
      {status::invalid_utf8, "a text is not valid UTF-8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(std::string_view(xlsx::describe(c.s)), c.text);
  }
}

// The messages that name a limit, typed out here rather than built from the
// constants as the writer builds them.
TEST(Describe, LimitsSpelledOut) {
  EXPECT_STREQ(xlsx::describe(status::too_many_rows), "a sheet holds at most 1048576 rows");
  EXPECT_STREQ(xlsx::describe(status::too_many_columns), "a row holds at most 16384 cells");
  EXPECT_STREQ(xlsx::describe(status::text_too_long),
               "a cell holds at most 32767 characters of text");
}

// Calls out of order cannot produce a broken part.
TEST(CellRows, OutOfOrderCalls) {
  xlsx::workbook book;
  xlsx::sheet_writer sheet = book.starting_sheet();
  sheet.end_row();                                 // no row open: nothing
  ASSERT_EQ(sheet.add_number(1), status::ok);      // begins row 1
  ASSERT_EQ(sheet.begin_row(), status::ok);        // ends row 1, begins row 2
  ASSERT_EQ(sheet.add_number(2), status::ok);
  sheet.end_row();
  sheet.end_row();
  const auto view = saved_sheet(book);
  EXPECT_EQ(view->value("A1"), "1");
  EXPECT_EQ(view->value("A2"), "2");
  EXPECT_EQ(view->row_elements(), 2u);
}

}  // namespace
