// Values to cells (src/merge/cell_adapter.cc): numbers, limits, refused kinds, places.
#include "merge/cell_adapter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "error_text.h"
#include "literal/convert.h"
#include "scratch_folder.h"
#include "sheet_dump.h"
#include "xlsx/workbook.h"

namespace {

namespace fs = std::filesystem;
using literal::field_value;

field_value integer(bool negative, std::string digits) {
  return field_value{literal::integer_value{negative, std::move(digits)}};
}

merge::converted_field value_field(field_value v, std::string_view text = {}) {
  return {std::move(v), text};
}
merge::converted_field text_field(std::string_view text) { return {std::nullopt, text}; }

// A workbook with one worksheet "t" whose rows the test appends, read back
// from disk after saving.
class CellAdapter : public testing::Test {
 protected:

  std::string saved_cells() {
    book_.remove_worksheet("Sheet");
    book_.save(path_);
    std::vector<test_support::read_sheet> sheets = test_support::read_xlsx(path_.string()).sheets;
    EXPECT_EQ(sheets.size(), 1u);
    return sheets.empty() ? "" : merge_test::dump(sheets[0]);
  }

  // The message of the run_error that appending `fields` as the record of
  // line `row` throws. A failed append leaves its row open, so each gets a workbook of
  // its own unless it is `book_`'s last.
  static std::string append_error(xlsx::sheet_writer sheet,
                                  std::vector<merge::converted_field> fields, std::uint64_t row) {
    return test_support::error_text([&] { merge::append_row(sheet, fields, "t.csv", row); });
  }

  xlsx::workbook book_;
  xlsx::sheet_writer sheet_ = book_.add_worksheet("t");
  test_support::scratch_folder folder_;
  fs::path path_ = folder_.path() / "t.xlsx";
};

TEST_F(CellAdapter, NumbersAndTheirLimits) {
  std::vector<merge::converted_field> row;
  row.push_back(value_field(integer(false, "42")));
  row.push_back(value_field(integer(false, "0")));
  row.push_back(value_field(integer(false, "9007199254740992")));   // 2^53: exact
  row.push_back(value_field(integer(true, "9007199254740992")));
  row.push_back(value_field(integer(false, "9007199254740993")));   // 2^53 + 1: would round
  row.push_back(value_field(integer(true, "9007199254740993")));
  row.push_back(value_field(integer(true, "123456789012345678901234567890")));
  row.push_back(value_field(integer(false, "10000000000000000")));  // 17 digits
  merge::append_row(sheet_, row, "t.csv", 1);

  const double inf = std::numeric_limits<double>::infinity();
  std::vector<merge::converted_field> floats;
  floats.push_back(value_field(field_value{0.5}));
  floats.push_back(value_field(field_value{-1e300}));
  floats.push_back(value_field(field_value{inf}));
  floats.push_back(value_field(field_value{-inf}));
  merge::append_row(sheet_, floats, "t.csv", 2);

  EXPECT_EQ(saved_cells(),
            "1[n 42|n 0|n 9007199254740992|n -9007199254740992|s 9007199254740993|"
            "s -9007199254740993|s -123456789012345678901234567890|s 10000000000000000] "
            "2[n 0.5|n -1e+300|s inf|s -inf]");
}

// A field written from its own text gives the cell that its converted value
// gives, and only texts that convert to a number are taken so.
TEST_F(CellAdapter, DirectFormsGiveTheConvertedCell) {
  using merge::direct_form;
  struct form_case {
    std::string_view text;
    direct_form form;
  };
  const form_case cases[] = {
      {"42", direct_form::integer},
      {"-7", direct_form::integer},
      {"0", direct_form::integer},
      {"-0", direct_form::integer},  // the integer 0, written without its sign
      {"9007199254740992", direct_form::integer},
      {"-9007199254740992", direct_form::integer},
      {"123456789012", direct_form::integer},  // 12 digits: the whole number style
      {"9007199254740993", direct_form::none},  // beyond 2^53: its digits as text
      {"12345678901234567", direct_form::none},
      {"007", direct_form::none},  // no literal
      {"00", direct_form::none},   // the integer 0, by conversion
      {"1_000", direct_form::none},
      {"+5", direct_form::none},
      {" 5", direct_form::none},
      {"5 ", direct_form::none},
      {"-", direct_form::none},
      {"", direct_form::none},
      {"0x1F", direct_form::none},
      {"2025-09-07", direct_form::none},
      {"645.27", direct_form::shortest_number},
      {"-0.5", direct_form::shortest_number},
      {"1.50", direct_form::none},
      {"1e5", direct_form::none},
      {"1.", direct_form::none},
      {".5", direct_form::none},
  };
  std::vector<merge::converted_field> direct;
  std::vector<merge::converted_field> converted;
  for (const form_case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(merge::direct_form_of(c.text), c.form);
    merge::converted_field d{std::nullopt, c.text, merge::direct_form_of(c.text)};
    if (d.direct == direct_form::none) literal::convert_field(c.text, nullptr, d.value);
    direct.push_back(std::move(d));
    merge::converted_field v{std::nullopt, c.text};
    literal::convert_field(c.text, nullptr, v.value);
    converted.push_back(std::move(v));
  }
  merge::append_row(sheet_, direct, "t.csv", 1);
  merge::append_row(sheet_, converted, "t.csv", 2);
  const std::string cells = saved_cells();
  const std::size_t second = cells.find(" 2[");
  ASSERT_NE(second, std::string::npos) << cells;
  EXPECT_EQ(cells.substr(1, second - 1), cells.substr(second + 2)) << cells;
  EXPECT_EQ(cells.substr(0, 2), "1[");
  EXPECT_NE(cells.find("n 123456789012|"), std::string::npos) << cells;
}

TEST_F(CellAdapter, OtherValuesAndTexts) {
  std::vector<merge::converted_field> row;
  row.push_back(value_field(field_value{true}));
  row.push_back(value_field(field_value{false}));
  row.push_back(value_field(field_value{literal::none_value{}}));  // no cell
  row.push_back(value_field(field_value{literal::text_value{"caf\xC3\xA9 \xE2\x80\xA2"}}));
  // Bytes as Latin-1: 0xFF is U+00FF, 0xE9 is U+00E9.
  row.push_back(value_field(field_value{literal::bytes_value{"a\xFF\xE9z"}}));
  row.push_back(text_field(" 42"));  // no literal: the field's own text
  row.push_back(text_field("007"));
  merge::append_row(sheet_, row, "t.csv", 1);
  merge::append_row(sheet_, {}, "t.csv", 2);  // an empty record still takes a row
  std::vector<merge::converted_field> last;
  last.push_back(value_field(field_value{literal::none_value{}}));
  last.push_back(text_field("x"));
  merge::append_row(sheet_, last, "t.csv", 3);

  EXPECT_EQ(saved_cells(),
            "1[b true|b false||s caf\xC3\xA9 \xE2\x80\xA2|s a\xC3\xBF\xC3\xA9z|s  42|s 007] "
            "3[|s x]");
}

TEST_F(CellAdapter, RefusedKinds) {
  struct refusal {
    field_value value;
    std::string_view text;  // the field's text, shown in the message
    std::string_view message;
  };
  const refusal cases[] = {
      {field_value{literal::complex_value{1, 2}}, "1+2j",
       "t.csv: line 3, field 2: 1+2j: a complex number cannot be stored in a cell"},
      {field_value{literal::ellipsis_value{}}, "...",
       "t.csv: line 3, field 2: ...: an ellipsis cannot be stored in a cell"},
      {field_value{literal::container_value{literal::container_kind::tuple, {}}}, "()",
       "t.csv: line 3, field 2: (): a tuple cannot be stored in a cell"},
      {field_value{literal::container_value{literal::container_kind::list, {}}}, "[\n]",
       "t.csv: line 3, field 2: [\\n]: a list cannot be stored in a cell"},
      {field_value{literal::container_value{literal::container_kind::set, {}}}, "{1}",
       "t.csv: line 3, field 2: {1}: a set cannot be stored in a cell"},
      {field_value{literal::container_value{literal::container_kind::dict, {}}},
       "{'key': [1, 2, 3], 'other key': [4, 5, 6], 'third': 7}",
       "t.csv: line 3, field 2: {'key': [1, 2, 3], 'other key': [4, 5, 6\xE2\x80\xA6: a dict "
       "cannot be stored in a cell"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    std::vector<merge::converted_field> row;
    row.push_back(text_field("x"));
    row.push_back(value_field(c.value, c.text));
    row.push_back(value_field(integer(false, "1")));
    xlsx::workbook book;
    const xlsx::sheet_writer sheet = book.add_worksheet("t");
    EXPECT_EQ(append_error(sheet, std::move(row), 3), c.message);
  }
}

TEST_F(CellAdapter, WriterRefusalsCarryThePlace) {
  std::string long_text(xlsx::max_text_length + 1, 'x');
  std::vector<merge::converted_field> row;
  row.push_back(text_field("a"));
  row.push_back(text_field(long_text));
  xlsx::workbook book;
  const xlsx::sheet_writer sheet = book.add_worksheet("t");
  EXPECT_EQ(append_error(sheet, std::move(row), 7),
            "t.csv: line 7, field 2: " + std::string(40, 'x') +
                "\xE2\x80\xA6: a cell holds at most 32767 characters of text");

  // A lone surrogate from a text literal, in its three-byte form.
  row.clear();
  row.push_back(value_field(field_value{literal::text_value{"\xED\xA0\x80"}}, "'\\ud800'"));
  xlsx::workbook other;
  const xlsx::sheet_writer other_sheet = other.add_worksheet("t");
  EXPECT_EQ(append_error(other_sheet, std::move(row), 8),
            std::string("t.csv: line 8, field 1: '\\ud800': ") +
                xlsx::describe(xlsx::status::unpaired_surrogate));
}

// An integer written in base 2, 8 or 16 is stored as one in decimal would
// be: a number up to 2^53, beyond it a text of its decimal digits, refused
// when longer than a cell holds. The refusal of a long one comes from its
// size alone, and must agree with the length of its decimal form.
TEST_F(CellAdapter, HexIntegersAsTheirDecimalForm) {
  const auto hex = [](bool negative, std::string digits) {
    return field_value{literal::integer_value{negative, std::move(digits), true}};
  };
  std::vector<merge::converted_field> row;
  row.push_back(value_field(hex(false, "1f")));
  row.push_back(value_field(hex(true, "20000000000000")));  // 2^53
  row.push_back(value_field(hex(false, "20000000000001")));
  row.push_back(value_field(hex(false, "0")));
  merge::append_row(sheet_, row, "t.csv", 1);
  EXPECT_EQ(saved_cells(), "1[n 31|n -9007199254740992|s 9007199254740993|n 0]");

  const std::string refused = "t.csv: line 2, field 1: a cell holds at most 32767 characters of text";
  for (std::uint64_t bits = 108830; bits <= 108870; bits += 3) {
    for (bool negative : {false, true}) {
      // 2^bits - 1 and 2^(bits-1), the largest and least values of that length.
      std::string largest, least;
      if (bits % 4 != 0) largest += "137"[bits % 4 - 1];
      largest.append(bits / 4, 'f');
      least += "1248"[(bits - 1) % 4];
      least.append((bits - 1) / 4, '0');
      for (const std::string& digits : {largest, least}) {
        SCOPED_TRACE(testing::Message() << bits << " bits, " << (negative ? "-" : "+")
                                        << digits.substr(0, 1));
        const std::size_t length =
            literal::decimal_digits({negative, digits, true}).size() + (negative ? 1 : 0);
        std::vector<merge::converted_field> one;
        one.push_back(value_field(hex(negative, digits)));
        xlsx::workbook book;
        const xlsx::sheet_writer sheet = book.add_worksheet("t");
        if (length <= xlsx::max_text_length) {
          EXPECT_NO_THROW(merge::append_row(sheet, one, "t.csv", 2));
        } else {
          EXPECT_EQ(append_error(sheet, std::move(one), 2), refused);
        }
      }
    }
  }
  std::vector<merge::converted_field> huge;
  huge.push_back(value_field(hex(true, std::string(1 << 20, 'f'))));
  xlsx::workbook book;
  const xlsx::sheet_writer sheet = book.add_worksheet("t");
  EXPECT_EQ(append_error(sheet, std::move(huge), 2), refused);
}

TEST_F(CellAdapter, SheetRowLimit) {
  for (std::uint64_t row = 1; row <= xlsx::max_rows; ++row) {
    merge::append_row(sheet_, {}, "t.csv", row);
  }
  EXPECT_EQ(append_error(sheet_, {}, xlsx::max_rows + 1),
            "t.csv: line 1048577: a sheet holds at most 1048576 rows");
}

}  // namespace
