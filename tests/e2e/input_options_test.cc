// The options that say how the files are written, through the built tool:
// --encoding and --delimiter, and the hint for a file whose first records
// look separated by semicolons, tabs or bars. The dialogue reads ASCII with
// commas and gives no hint.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "dialogue_texts.h"
#include "false_restrict.h"
#include "tool_runner.h"
#include "xlsx_reader.h"

namespace {

using e2e::run_tool;
using e2e::scratch_folder;
using test_support::read_cell;
using test_support::dialogue_texts::not_utf8_hint;

const std::string usage_hint =
    "Usage: csvmerge [OPTIONS] FOLDER|FILE...\nTry 'csvmerge --help' for more information.\n";

read_cell text(std::string value) { return {"s", std::move(value)}; }
read_cell number(std::string value) { return {"n", std::move(value)}; }

// The cells of the first row of the only sheet of `path`, column by column.
std::vector<read_cell> first_row(const std::filesystem::path& path) {
  const auto book = test_support::read_xlsx(path.string());
  std::vector<read_cell> cells;
  if (book.sheets.size() != 1 || book.sheets[0].rows.empty()) return cells;
  for (const auto& [column, cell] : book.sheets[0].rows[0]) cells.push_back(cell);
  return cells;
}

// Runs `csvmerge OPTIONS -q -o out.xlsx d` in `dir`.
e2e::tool_run merge_into_out(const scratch_folder& dir, std::vector<std::string> options) {
  options.insert(options.end(), {"-q", "-o", "out.xlsx", "d"});
  return run_tool(dir.path(), "", options);
}

FALSE_RESTRICT_BEGIN  // "['" + std::string(37, 'a')
TEST(InputOptions, EncodingsReadBackAsCells) {
  const struct {
    std::string encoding;  // empty: no option
    std::string file;
    std::vector<read_cell> cells;  // the first row, when the merge succeeds
    std::string err = {};          // the failure, when it does not, after "csvmerge: "
  } cases[] = {
      {"utf-8", "\xEF\xBB\xBFname,caf\xC3\xA9,\xE2\x82\xAC" "5,'na\xC3\xAFve',1 # \xC3\xA9,b'\xC3\xA9'\n",
       {text("name"), text("caf\xC3\xA9"), text("\xE2\x82\xAC" "5"), text("na\xC3\xAFve"), number("1"),
        text("b'\xC3\xA9'")}},
      {"UTF-8", "\"\xE2\x82\xAC\",\xF0\x9F\x98\x80\n", {text("\xE2\x82\xAC"), text("\xF0\x9F\x98\x80")}},
      {"windows-1252", "caf\xE9,\x80" "5,'\x93q\x94'\n",
       {text("caf\xC3\xA9"), text("\xE2\x82\xAC" "5"), text("\xE2\x80\x9Cq\xE2\x80\x9D")}},
      {"latin-1", "caf\xE9,\xA3" "5,\x80\n", {text("caf\xC3\xA9"), text("\xC2\xA3" "5"), text("\xC2\x80")}},
      {"iso-8859-1", "\xEF\xBB\xBF" "1\n", {text("\xC3\xAF\xC2\xBB\xC2\xBF" "1")}},
      {"ascii", "1,x\n", {number("1"), text("x")}},
      // Without the option, UTF-8, its byte-order mark skipped.
      {"", "\xEF\xBB\xBF" "1\n", {number("1")}, ""},
      // Failures name the file, the line, the field and the bytes; ASCII
      // names no way out, for a script that asked for it.
      {"ascii", "\xEF\xBB\xBF" "1\n", {}, "d/a.csv:1: field 1: byte 0xEF is not ASCII"},
      {"ascii", "ok\ncaf\xC3\xA9\n", {}, "d/a.csv:2: field 1: byte 0xC3 is not ASCII"},
      {"utf-8", "ok\nx,caf\xC3(\n", {}, "d/a.csv:2: field 2: bytes 0xC3 0x28 are not UTF-8" + not_utf8_hint},
      {"utf-8", "caf\xE9\n", {}, "d/a.csv:1: field 1: bytes 0xE9 0x0A are not UTF-8" + not_utf8_hint},
      {"utf-8", "\"a\nb\",\xE2\x82", {},
       "d/a.csv:1: field 2: bytes 0xE2 0x82 on line 2 are not UTF-8" + not_utf8_hint},
      {"windows-1252", "1,\x81\n", {}, "d/a.csv:1: field 2: byte 0x81 is undefined in windows-1252"},
      {"windows-1252", "\x9D\n", {}, "d/a.csv:1: field 1: byte 0x9D is undefined in windows-1252"},
      // A field's text in a message is cut at 40 characters, not bytes.
      {"utf-8", "['" + std::string(37, 'a') + "\xC3\xA9" "b']\n", {},
       "d/a.csv:1: field 1: ['" + std::string(37, 'a') + "\xC3\xA9\xE2\x80\xA6: a list cannot be stored in a cell"},
      // Outside a string literal, the character makes the field a text.
      {"utf-8", "[" + std::string(37, 'a') + "\xC3\xA9" "b]\n", {text("[" + std::string(37, 'a') + "\xC3\xA9" "b]")}},
      {"utf-8", "['\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9']\n", {},
       "d/a.csv:1: field 1: ['\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9']: a list cannot be stored in a cell"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.encoding << " " << testing::PrintToString(c.file));
    scratch_folder dir("encodings");
    dir.write("d/a.csv", c.file);
    const auto run = merge_into_out(
        dir, c.encoding.empty() ? std::vector<std::string>{} : std::vector<std::string>{"--encoding", c.encoding});
    if (c.err.empty()) {
      EXPECT_EQ(run.err, "");
      EXPECT_EQ(run.out, "out.xlsx\n");
      EXPECT_EQ(run.exit_status, 0);
      EXPECT_EQ(first_row(dir.path() / "out.xlsx"), c.cells);
    } else {
      EXPECT_EQ(run.err, "csvmerge: " + c.err + "\n");
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(run.exit_status, 1);
      EXPECT_EQ(dir.names(), (std::vector<std::string>{"d"}));
    }
  }
}
FALSE_RESTRICT_END

TEST(InputOptions, DelimitersSeparateFields) {
  const struct {
    std::vector<std::string> options;
    std::string file;
    std::vector<read_cell> cells;
  } cases[] = {
      {{"--delimiter", ";"}, "1;\"a;b\";a,b\n", {number("1"), text("a;b"), text("a,b")}},
      {{"--delimiter=;"}, "1;2\n", {number("1"), number("2")}},
      {{"--delimiter", "tab"}, "1\tx y\t\n", {number("1"), text("x y"), text("")}},
      {{"--delimiter", "\t"}, "1\t2\n", {number("1"), number("2")}},
      {{"--delimiter", "|"}, "True|None|'x'\n", {{"b", "1"}, text("x")}},
      {{"--delimiter", ","}, "1,2;3\n", {number("1"), text("2;3")}},
      {{"--delimiter", ";", "--encoding", "utf-8"}, "caf\xC3\xA9;1\n", {text("caf\xC3\xA9"), number("1")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.options));
    scratch_folder dir("delimiters");
    dir.write("d/a.csv", c.file);
    const auto run = merge_into_out(dir, c.options);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, "out.xlsx\n");
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(first_row(dir.path() / "out.xlsx"), c.cells);
  }
}

TEST(InputOptions, WrongValuesAreUsageErrors) {
  scratch_folder dir("input-usage");
  dir.write("d/a.csv", "1\n");
  const std::string delimiters =
      "option '--delimiter' takes 'auto', 'tab' or one ASCII character but the double quote, CR and LF, "
      "not ";
  const struct {
    std::vector<std::string> arguments;
    std::string problem;
  } cases[] = {
      {{"--encoding", "utf-32", "d"},
       "option '--encoding' takes auto, ascii, utf-8, utf-16, utf-16le, utf-16be, windows-1250 to "
       "windows-1258, iso-8859-1, iso-8859-2, iso-8859-15, koi8-r, koi8-u, mac-roman or ibm850, not "
       "'utf-32'"},
      {{"d", "--encoding"}, "option '--encoding' needs a NAME"},
      {{"--delimiter", "\"", "d"}, delimiters + "'\"'"},
      {{"--delimiter", "\r", "d"}, delimiters + "'\\r'"},
      {{"--delimiter", ";;", "d"}, delimiters + "';;'"},
      {{"--delimiter", "\xC2\xA7", "d"}, delimiters + "'\xC2\xA7'"},
      {{"--delimiter", "\x1B[2J", "d"}, delimiters + "'\\x1B[2J'"},
      {{"--delimiter=", "d"}, "option '--delimiter' needs a CHAR"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.problem);
    const auto run = run_tool(dir.path(), "", c.arguments);
    EXPECT_EQ(run.err, "csvmerge: " + c.problem + "\n" + usage_hint);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.exit_status, 2);
  }
  EXPECT_EQ(scratch_folder::names_in(dir.path() / "d"), (std::vector<std::string>{"a.csv"}));
}

TEST(InputOptions, HintForFilesSeparatedOtherwise) {
  const std::string semicolons =
      "csvmerge: warning: d/a\\tb.csv: semicolons split the first records better than commas; for "
      "semicolon-separated files use --delimiter ';'\n";
  std::string late_semicolons;  // a 21st record is not looked at
  for (int i = 0; i < 20; ++i) late_semicolons += "x\n\n";
  const struct {
    std::vector<std::string> options;
    std::string file;
    std::string err;  // the whole standard error
  } cases[] = {
      {{}, "a;b;c\n1;2;3\n", semicolons},
      {{}, "\"name\";\"age\";\"city\";\"zip\"\n", semicolons},
      {{}, "a\tb\tc\td\n",
       "csvmerge: warning: d/a\\tb.csv: tabs split the first records better than commas; for "
       "tab-separated files use --delimiter tab\n"},
      {{}, "a|b\n1|2\n",
       "csvmerge: warning: d/a\\tb.csv: bars split the first records better than commas; for "
       "bar-separated files use --delimiter '|'\n"},
      {{"--encoding", "utf-8"}, "\xEF\xBB\xBF" "\xC3\xA9;b;c", semicolons},
      // The first 20 records count, not the first alone: a title or an
      // account line above the table, blank lines, records that disagree.
      {{}, "x\n1;2;3\n", semicolons},
      {{}, "\n1;2;3\n", semicolons},
      {{}, "a;b\n1;2;3\n", semicolons},
      {{}, "Account 12, 345\nStatement\nDate;Text;Amount\n1.1.;Rent, May;-500,00\n2.1.;Tea;-3,50\n",
       semicolons},
      // No hint: commas split as well (a tie) or better, a chosen
      // delimiter, semicolons only after the first 20 records.
      {{}, "a,b;c;d\n", ""},
      {{}, "id,tags\n1,\"a;b\"\n2,\"c;d\"\n", ""},
      {{}, late_semicolons + "1;2;3\n", ""},
      {{"--delimiter", ";"}, "a;b;c\n", ""},
      {{"--delimiter", ","}, "a;b;c\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.file));
    scratch_folder dir("hint");
    // The path is shown as every message shows it, escapes and all.
    dir.write("d/a\tb.csv", c.file);
    const auto run = merge_into_out(dir, c.options);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.out, "out.xlsx\n");
    EXPECT_EQ(run.exit_status, 0);
  }
}

TEST(InputOptions, OneHintPerFileAndNoneInTheDialogue) {
  scratch_folder dir("hints");
  dir.write("d/a.csv", "a;b;c\n");
  dir.write("d/b.csv", "1,2\n");
  dir.write("d/c.csv", "x\ty\tz\n");
  const auto run = merge_into_out(dir, {});
  EXPECT_EQ(run.exit_status, 0);
  // Listing order is the file system's; each hinting file has one line.
  EXPECT_NE(run.err.find("csvmerge: warning: d/a.csv: semicolons split the first records better than "
                         "commas; for semicolon-separated files use --delimiter ';'\n"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("csvmerge: warning: d/c.csv: tabs split the first records better than "
                         "commas; for tab-separated files use --delimiter tab\n"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 2) << run.err;

  // The dialogue merges the same folder without a word about it.
  const auto dialogue = run_tool(dir.path(), "d\n\n");
  EXPECT_EQ(dialogue.exit_status, 0);
  EXPECT_EQ(dialogue.out.find("warning"), std::string::npos) << dialogue.out;
  EXPECT_EQ(dialogue.err.find("warning"), std::string::npos) << dialogue.err;
}

}  // namespace
