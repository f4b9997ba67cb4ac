// The typing options through the built tool: --decimal-comma and
// --thousands-comma with their near misses, --plain, --trim, and how they
// combine; each case a field of its own, read back cell by cell. And the
// failures that name them: a tuple that is a number written another way.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tool_runner.h"
#include "workbook_rows.h"

namespace {

using e2e::boolean_cell;
using e2e::number_cell;
using e2e::read_cell;
using e2e::run_tool;
using e2e::scratch_folder;
using e2e::text_cell;

struct field_case {
  std::string text;               // the field's text, written quoted
  std::vector<read_cell> cells;   // its row: one cell, or none for an empty cell
};

// A CSV line that holds `text` as one quoted field.
std::string quoted_line(const std::string& text) {
  std::string line = "\"";
  for (char c : text) {
    line += c;
    if (c == '"') line += '"';
  }
  return line + "\"\n";
}

// Merges one file holding the cases, a field each, with `options`, and
// compares every row and the whole standard error.
void expect_typed(const std::vector<std::string>& options, const std::vector<field_case>& cases,
                  const std::string& err) {
  scratch_folder dir("typing");
  std::string file;
  e2e::sheet_rows expected{"a", {}};
  for (const field_case& c : cases) {
    file += quoted_line(c.text);
    expected.rows.push_back(c.cells);
  }
  dir.write("d/a.csv", file);
  std::vector<std::string> arguments = options;
  arguments.insert(arguments.end(), {"-q", "-o", "out.xlsx", "d"});
  const auto run = run_tool(dir.path(), "", arguments);
  EXPECT_EQ(run.err, err);
  EXPECT_EQ(run.out, "out.xlsx\n");
  ASSERT_EQ(run.exit_status, 0);
  const e2e::sheet_rows rows = e2e::only_sheet(dir.path() / "out.xlsx");
  ASSERT_EQ(rows.rows.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(rows.rows[i], cases[i].cells) << testing::PrintToString(cases[i].text);
  }
}

std::string kept(int fields) {
  return "csvmerge: d/a.csv: " + std::to_string(fields) +
         " fields kept as text (no cell can hold their value)\n";
}

TEST(FieldTyping, DecimalComma) {
  expect_typed({"--decimal-comma", "--keep-text", "--encoding", "utf-8"},
               {
                   {"3,50", {number_cell("3.5")}},
                   {"-11,00", {number_cell("-11")}},
                   {"+0,25", {number_cell("0.25")}},
                   {"1,234", {number_cell("1.234")}},
                   {"1.234,56", {number_cell("1234.56")}},
                   {"1 234,56", {number_cell("1234.56")}},
                   {"1\xC2\xA0" "234\xC2\xA0" "567,5", {number_cell("1234567.5")}},
                   {"1\xE2\x80\xAF" "234,56", {number_cell("1234.56")}},
                   {"1.234", {number_cell("1234")}},
                   {"10 000", {number_cell("10000")}},
                   // Near misses, typed as without the option.
                   {"1.5", {number_cell("1.5")}},
                   {"0.500", {number_cell("0.5")}},
                   {"1.2345", {number_cell("1.2345")}},
                   {"12.34.567", {text_cell("12.34.567")}},
                   {"1 234.567,5", {text_cell("1 234.567,5")}},
                   {"01,5", {text_cell("01,5")}},
                   {",5", {text_cell(",5")}},
                   {" 3,50", {text_cell(" 3,50")}},
                   {"1,23,4", {text_cell("1,23,4")}},  // tuples: kept as text
                   {"5,", {text_cell("5,")}},
                   {"1.234,5,6", {text_cell("1.234,5,6")}},
                   {"None", {}},
                   {"'1,5'", {text_cell("1,5")}},
               },
               kept(3));
}

TEST(FieldTyping, ThousandsComma) {
  expect_typed({"--thousands-comma", "--keep-text"},
               {
                   {"1,234.50", {number_cell("1234.5")}},
                   {"1,234,567", {number_cell("1234567")}},
                   {"-1,234", {number_cell("-1234")}},
                   {"1,050", {number_cell("1050")}},
                   // Beyond 2^53, as every integer: the text of its digits.
                   {"9,007,199,254,740,993", {text_cell("9007199254740993")}},
                   // Near misses, typed as without the option.
                   {"1234.50", {number_cell("1234.5")}},
                   {"1,23,4", {text_cell("1,23,4")}},
                   {"12,34", {text_cell("12,34")}},
                   {"1,2345", {text_cell("1,2345")}},
                   {"0,123", {text_cell("0,123")}},
                   {"1.234,56", {text_cell("1.234,56")}},
                   {"1,234.5.6", {text_cell("1,234.5.6")}},
                   {"1 234", {text_cell("1 234")}},
               },
               kept(5));
}

TEST(FieldTyping, PlainKeepsEveryOtherTextAsWritten) {
  const std::vector<field_case> cases = {
      {"42", {number_cell("42")}},
      {"-0", {number_cell("0")}},
      {"+5", {number_cell("5")}},
      {"3.25", {number_cell("3.25")}},
      {"-1.50", {number_cell("-1.5")}},
      {"1e3", {number_cell("1000")}},
      {"True", {boolean_cell(true)}},
      {"False", {boolean_cell(false)}},
      {"9007199254740993", {text_cell("9007199254740993")}},
      {"1e400", {text_cell("1e400")}},
      {"2017. #Mayweather", {text_cell("2017. #Mayweather")}},
      {"1915_139", {text_cell("1915_139")}},
      {"0x6c6965", {text_cell("0x6c6965")}},
      {"None", {text_cell("None")}},
      {"'abc'", {text_cell("'abc'")}},
      {"007", {text_cell("007")}},
      {".5", {text_cell(".5")}},
      {"(5)", {text_cell("(5)")}},
      {"1,234", {text_cell("1,234")}},
      {"[1, 2]", {text_cell("[1, 2]")}},
      {"{[1]: 2}", {text_cell("{[1]: 2}")}},
      {"2j", {text_cell("2j")}},
      {"...", {text_cell("...")}},
      {"true", {text_cell("true")}},
      {" 26 ", {text_cell(" 26 ")}},
  };
  expect_typed({"--plain"}, cases, "");
  // Nothing fails for its value, so --keep-text has nothing to keep.
  expect_typed({"--plain", "--keep-text"}, cases, "");
}

TEST(FieldTyping, TrimDropsBlanksBeforeTyping) {
  expect_typed({"--trim"},
               {
                   {" 26 ", {number_cell("26")}},
                   {"\t-7\t", {number_cell("-7")}},
                   {"  a b  ", {text_cell("a b")}},
                   {" None ", {}},
                   {" 'x ' ", {text_cell("x ")}},
                   {"   ", {text_cell("")}},
                   {"\n x\n", {text_cell("\n x\n")}},  // line ends are no blanks
               },
               "");
}

TEST(FieldTyping, OptionsCombine) {
  expect_typed({"--plain", "--decimal-comma", "--trim"},
               {
                   {" 1.234,50 ", {number_cell("1234.5")}},
                   {"1,5", {number_cell("1.5")}},
                   {"1.234", {number_cell("1234")}},
                   {"1.5", {number_cell("1.5")}},
                   {" 007 ", {text_cell("007")}},
                   {"None", {text_cell("None")}},
                   {"1,23,4", {text_cell("1,23,4")}},
                   {" True ", {boolean_cell(true)}},
               },
               "");
  expect_typed({"--plain", "--thousands-comma"},
               {
                   {"1,234.5", {number_cell("1234.5")}},
                   {"1,23,4", {text_cell("1,23,4")}},
                   {"1e3", {number_cell("1000")}},
               },
               "");
}

TEST(FieldTyping, TheFieldsOfAnUnquotedLineAreTrimmedToo) {
  // A blank before an opening quote makes the quote ordinary to the CSV
  // reader; trimmed, the field is a quoted literal to the field language.
  scratch_folder dir("trim");
  dir.write("d/a.csv", "a , \"b\", 1 \n");
  const auto run = run_tool(dir.path(), "", {"--trim", "-q", "-o", "out.xlsx", "d"});
  ASSERT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(e2e::only_sheet(dir.path() / "out.xlsx"),
            (e2e::sheet_rows{"a", {{text_cell("a"), text_cell("b"), number_cell("1")}}}));
}

TEST(FieldTyping, OneStyleOfNumbersPerRun) {
  scratch_folder dir("styles");
  dir.write("d/a.csv", "1\n");
  for (const auto& arguments : std::vector<std::vector<std::string>>{
           {"--decimal-comma", "--thousands-comma", "d"}, {"--thousands-comma", "d", "--decimal-comma"}}) {
    const auto run = run_tool(dir.path(), "", arguments);
    const std::string& first = arguments[0];
    const std::string second = first == "--decimal-comma" ? "--thousands-comma" : "--decimal-comma";
    EXPECT_EQ(run.err, "csvmerge: option '" + second + "' cannot be combined with '" + first +
                           "': 1,234 is a number in either, but not the same one\n"
                           "Usage: csvmerge [OPTIONS] FOLDER|FILE...\n"
                           "Try 'csvmerge --help' for more information.\n");
    EXPECT_EQ(run.exit_status, 2);
  }
  // Given twice, an option is no conflict.
  const auto twice = run_tool(dir.path(), "", {"--decimal-comma", "--decimal-comma", "-q", "-o", "x.xlsx", "d"});
  EXPECT_EQ(twice.exit_status, 0) << twice.err;
}

// A field that the field language takes for a tuple, but that reads as a
// number under a number option, fails with that option named, in a merge
// and in a check; a tuple of no such form is told nothing more, and an
// option that chose how numbers are read, or the dialogue, adds nothing.
TEST(FieldTyping, TupleThatIsANumberNamesTheOption) {
  const std::string decimal = "if it is a number with a decimal comma, use --decimal-comma";
  const std::string thousands = "if it is a number with thousands commas, use --thousands-comma";
  struct hint_case {
    std::string text;
    std::string reason;  // after "csvmerge: d/a.csv:1: field 1: TEXT: "
  };
  const hint_case cases[] = {
      {"-850,00", "a tuple cannot be stored in a cell; " + decimal},
      {"2.345,67", "a tuple cannot be stored in a cell; " + decimal},
      {"1,234.50", "a tuple cannot be stored in a cell; " + thousands},
      {"1,234", "a tuple cannot be stored in a cell; " + decimal + ", or " + thousands},
      {"1,23,4", "a tuple cannot be stored in a cell"},
      {"[1, 2]", "a list cannot be stored in a cell"},
  };
  for (const hint_case& c : cases) {
    SCOPED_TRACE(c.text);
    scratch_folder dir("hint");
    dir.write("d/a.csv", quoted_line(c.text));
    const std::string line = "csvmerge: d/a.csv:1: field 1: " + c.text + ": " + c.reason + "\n";
    const auto merge = run_tool(dir.path(), "", {"-q", "-o", "out.xlsx", "d"});
    EXPECT_EQ(merge.err, line);
    EXPECT_EQ(merge.exit_status, 1);
    const auto check = run_tool(dir.path(), "", {"--check", "d"});
    EXPECT_EQ(check.err, line + "csvmerge: checked 1 file: 1 failure\n");
  }
  scratch_folder dir("hint");
  dir.write("d/a.csv", quoted_line("1,234.50"));
  const auto chosen = run_tool(dir.path(), "", {"--decimal-comma", "-q", "-o", "out.xlsx", "d"});
  EXPECT_EQ(chosen.err, "csvmerge: d/a.csv:1: field 1: 1,234.50: a tuple cannot be stored in a cell\n");
  const auto dialogue = run_tool(dir.path(), "d\n", {});
  EXPECT_NE(dialogue.out.find("a.csv: line 1, field 1: 1,234.50: a tuple cannot be stored in a "
                              "cell\nSelect"),
            std::string::npos)
      << dialogue.out;
}

}  // namespace
