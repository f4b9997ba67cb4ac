// --check and --keep-text through the built tool: exact standard error,
// standard output and exit status, and the cells of a workbook read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "dialogue_texts.h"
#include "tool_runner.h"
#include "xlsx_reader.h"

namespace {

using e2e::run_tool;
using e2e::scratch_folder;
using test_support::read_cell;
using test_support::dialogue_texts::not_utf8_hint;

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The error lines of each file in the order written. Files come in the
// order the folder lists them, which a test does not know, so only the
// order within a file is compared; other lines are filed under "".
std::map<std::string, std::vector<std::string>> by_file(const std::vector<std::string>& lines) {
  std::map<std::string, std::vector<std::string>> files;
  for (const std::string& line : lines) {
    std::string file;
    const std::string_view prefix = "csvmerge: d/";
    if (line.starts_with(prefix)) file = line.substr(prefix.size(), line.find(':', prefix.size()) - prefix.size());
    files[file].push_back(line);
  }
  return files;
}

std::string repeated(std::string_view text, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += text;
  return out;
}

TEST(Check, ReportsEveryFailureAndSavesNothing) {
  scratch_folder dir("check");
  // Refusals on two lines, a conversion failure after a refusal in the same
  // record (it is met first), and the fields between them still read.
  dir.write("d/fields.csv",
            "1,2j,x\n"
            "\"(1, 2)\",ok,{[1]: 2}\n"
            "...,\"[1]\"\n"
            "None\n");
  // A byte that cannot be decoded ends its file: the refusal on line 3 is
  // never reached.
  dir.write("d/bytes.csv", "{1: 2}\nab\xE9\n2j\n");
  // So does a field beyond its limit.
  std::string long_field(1024 * 1024 + 1, 'a');
  dir.write("d/long.csv", "\"" + long_field + "\"\n2j\n");
  dir.write("d/clean.csv", "1,a,'b'\n");
  auto run = run_tool(dir.path(), "", {"--check", "d"});
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.exit_status, 1);
  std::vector<std::string> lines = lines_of(run.err);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "csvmerge: checked 4 files: 8 failures");
  lines.pop_back();
  const std::map<std::string, std::vector<std::string>> expected = {
      {"fields.csv",
       {"csvmerge: d/fields.csv:1: field 2: 2j: a complex number cannot be stored in a cell",
        "csvmerge: d/fields.csv:2: field 3: {[1]: 2}: unhashable list used as a dict key",
        "csvmerge: d/fields.csv:2: field 1: (1, 2): a tuple cannot be stored in a cell",
        "csvmerge: d/fields.csv:3: field 1: ...: an ellipsis cannot be stored in a cell",
        "csvmerge: d/fields.csv:3: field 2: [1]: a list cannot be stored in a cell"}},
      {"bytes.csv",
       {"csvmerge: d/bytes.csv:1: field 1: {1: 2}: a dict cannot be stored in a cell",
        "csvmerge: d/bytes.csv:2: field 1: bytes 0xE9 0x0A are not UTF-8" + not_utf8_hint}},
      {"long.csv", {"csvmerge: d/long.csv:1: field 1: a field is longer than 1 MiB"}},
  };
  EXPECT_EQ(by_file(lines), expected) << run.err;
  EXPECT_EQ(scratch_folder::names_in(dir.path() / "d"),
            (std::vector<std::string>{"bytes.csv", "clean.csv", "fields.csv", "long.csv"}));
  // Without --check the first failure ends the merge, as always.
  auto merge = run_tool(dir.path(), "", {"d"});
  EXPECT_EQ(lines_of(merge.err).size(), 1u) << merge.err;
  EXPECT_EQ(merge.exit_status, 1);
}

TEST(Check, ListsAHundredFailuresAndCountsTheRest) {
  scratch_folder dir("check-many");
  std::string csv;
  for (int i = 0; i < 137; ++i) csv += "2j\n";
  dir.write("d/a.csv", csv);
  auto run = run_tool(dir.path(), "", {"--check", "-q", "d"});
  const std::vector<std::string> lines = lines_of(run.err);
  ASSERT_EQ(lines.size(), 102u) << run.err;
  for (int i = 0; i < 100; ++i) {
    EXPECT_EQ(lines[i], "csvmerge: d/a.csv:" + std::to_string(i + 1) +
                            ": field 1: 2j: a complex number cannot be stored in a cell");
  }
  EXPECT_EQ(lines[100], "csvmerge: ... and 37 more failures");
  EXPECT_EQ(lines[101], "csvmerge: checked 1 file: 137 failures");
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.exit_status, 1);
}

TEST(Check, CleanFolderAndFolderFailures) {
  scratch_folder dir("check-clean");
  dir.write("d/a.csv", "1,x\n");
  dir.write("d/b.csv", "True\n");
  dir.write("empty/notes.txt", "1\n");
  dir.write("a-file", "1\n");
  const struct {
    std::vector<std::string> arguments;
    std::string err;
    int status;
  } cases[] = {
      {{"--check", "d"}, "csvmerge: checked 2 files: no failures\n", 0},
      // A chosen output is checked as a merge would check it.
      {{"--check", "-o", "d", "d"},
       "csvmerge: cannot save d: it is a folder, not a file\ncsvmerge: checked 2 files: 1 failure\n", 1},
      {{"--check", "-o", "e.xlsx", "empty"},
       "csvmerge: cannot save e.xlsx: the folder holds no .csv file, and a workbook needs at least one "
           "worksheet\ncsvmerge: checked 0 files: 1 failure\n",
       1},
      // A file named on its own is checked as a FILE.
      {{"--check", "a-file"}, "csvmerge: checked 1 file: no failures\n", 0},
      {{"--check", "missing"},
       "csvmerge: missing: no such file or folder\n", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    auto run = run_tool(dir.path(), "", c.arguments);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.exit_status, c.status);
  }
  EXPECT_EQ(scratch_folder::names_in(dir.path() / "d"), (std::vector<std::string>{"a.csv", "b.csv"}));
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"a-file", "d", "empty"}));
}

// A check compresses nothing and writes nothing, not even a temporary file:
// it runs where no file may grow by a byte, and with no folder for
// temporary files, and finds the same failure as where files may grow.
TEST(Check, WritesNoFile) {
  scratch_folder dir("check-writes");
  // Several MiB of worksheet XML, more than one compressed piece, then a
  // refused value on the last line.
  std::string rows;
  for (int i = 0; i < 150000; ++i) rows += std::to_string(i) + ",text " + std::to_string(i % 7) + ",1.5\n";
  dir.write("d/big.csv", rows + "\"(1, 2)\"\n");
  const std::string expected =
      "csvmerge: d/big.csv:150001: field 1: (1, 2): a tuple cannot be stored in a cell\n"
      "csvmerge: checked 1 file: 1 failure\n";
  e2e::tool_setup no_growth;
  no_growth.file_size_limit = 0;
  const auto limited = run_tool(dir.path(), "", {"--check", "d"}, no_growth);
  EXPECT_EQ(limited.err, expected);
  EXPECT_EQ(limited.exit_status, 1);
  EXPECT_EQ(limited.ended_by, 0);
  const auto free = run_tool(dir.path(), "", {"--check", "d"});
  EXPECT_EQ(free.err, expected);
  EXPECT_EQ(scratch_folder::names_in(dir.path() / "d"), std::vector<std::string>{"big.csv"});
}

TEST(KeepText, ValuesNoCellHoldsKeepTheirText) {
  scratch_folder dir("keep-text");
  dir.write("d/a.csv", "\"(1, 2)\",[1],2j,...,\"{1: 2}\",{3},-1.5J,1,x,\"1,234.50\"\n\"( 1 ,)\",'t'\n");
  dir.write("d/b.csv", "0x10,(),None,[]\n");
  auto run = run_tool(dir.path(), "", {"--keep-text", "-o", "out.xlsx", "d"});
  EXPECT_EQ(run.out, "out.xlsx\n");
  EXPECT_EQ(run.exit_status, 0);
  std::vector<std::string> lines = lines_of(run.err);
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "csvmerge: d/a.csv: 9 fields kept as text (no cell can hold their value)",
                       "csvmerge: d/b.csv: 2 fields kept as text (no cell can hold their value)"}));
  auto book = test_support::read_xlsx((dir.path() / "out.xlsx").string());
  ASSERT_EQ(book.sheets.size(), 2u);
  const auto& a = book.sheets[0].title == "a" ? book.sheets[0] : book.sheets[1];
  const auto& b = book.sheets[0].title == "a" ? book.sheets[1] : book.sheets[0];
  ASSERT_EQ(a.rows.size(), 2u);
  const std::map<std::uint32_t, read_cell> row1 = {
      {1, {"s", "(1, 2)"}}, {2, {"s", "[1]"}},    {3, {"s", "2j"}}, {4, {"s", "..."}},
      {5, {"s", "{1: 2}"}}, {6, {"s", "{3}"}},    {7, {"s", "-1.5J"}}, {8, {"n", "1"}},
      {9, {"s", "x"}},      {10, {"s", "1,234.50"}}};
  EXPECT_EQ(a.rows[0], row1);
  EXPECT_EQ(a.rows[1], (std::map<std::uint32_t, read_cell>{{1, {"s", "( 1 ,)"}}, {2, {"s", "t"}}}));
  EXPECT_EQ(b.rows.at(0), (std::map<std::uint32_t, read_cell>{{1, {"n", "16"}}, {2, {"s", "()"}},
                                                               {4, {"s", "[]"}}}));
}

TEST(KeepText, OneFieldAndTheCheck) {
  scratch_folder dir("keep-text-check");
  dir.write("d/a.csv", "1\n2j\n");
  auto merged = run_tool(dir.path(), "", {"--keep-text", "-o", "out.xlsx", "d"});
  EXPECT_EQ(merged.err, "csvmerge: d/a.csv: 1 field kept as text (no cell can hold its value)\n");
  EXPECT_EQ(merged.exit_status, 0);
  // With --check, such a field is no failure.
  auto checked = run_tool(dir.path(), "", {"--check", "--keep-text", "d"});
  EXPECT_EQ(checked.err,
            "csvmerge: d/a.csv: 1 field kept as text (no cell can hold its value)\n"
            "csvmerge: checked 1 file: no failures\n");
  EXPECT_EQ(checked.out, "");
  EXPECT_EQ(checked.exit_status, 0);
}

// Only a value that no cell holds is kept; every other failure still fails
// the merge, and a file's count is not told when nothing is saved.
TEST(KeepText, OtherFailuresStillFail) {
  const struct {
    std::string csv;
    std::string err;
  } cases[] = {
      {"(1, 2)\n\"(1, 2)\"\nab\xE9\n", "d/a.csv:3: field 1: bytes 0xE9 0x0A are not UTF-8" + not_utf8_hint},
      {"\"(1, 2)\",{[1]: 2}\n", "d/a.csv:1: field 2: {[1]: 2}: unhashable list used as a dict key"},
      {std::string("[1],").append(repeated("(", 201)).append("1").append(repeated(")", 201)).append("\n"),
       "d/a.csv:1: field 2: ((((((((((((((((((((((((((((((((((((((((\xE2\x80\xA6: brackets nested "
       "too deeply (more than 200 levels)"},
      // A text longer than a cell holds, though its value would be kept.
      {std::string("[").append(repeated("1", 40000)).append("]\n"),
       "d/a.csv:1: field 1: [111111111111111111111111111111111111111\xE2\x80\xA6: a cell holds at "
       "most 32767 characters of text"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.err);
    scratch_folder dir("keep-text-fails");
    dir.write("d/a.csv", c.csv);
    auto run = run_tool(dir.path(), "", {"--keep-text", "d"});
    EXPECT_EQ(run.err, "csvmerge: " + c.err + "\n");
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(scratch_folder::names_in(dir.path() / "d"), (std::vector<std::string>{"a.csv"}));
  }
}

}  // namespace
