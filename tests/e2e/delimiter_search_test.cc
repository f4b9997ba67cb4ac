// How the command line finds a file's delimiter, through the built tool: a
// first line sep=X, --delimiter auto, and the dialogue, which reads commas
// whatever the file says.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tool_runner.h"
#include "workbook_rows.h"

namespace {

using e2e::number_cell;
using e2e::read_cell;
using e2e::run_tool;
using e2e::scratch_folder;
using e2e::text_cell;

using rows = std::vector<std::vector<read_cell>>;

// Merges d/a.csv, holding `file`, with `options` into out.xlsx.
e2e::tool_run merge_one(const scratch_folder& dir, const std::string& file,
                        std::vector<std::string> options) {
  // The file's stem becomes the sheet title that the tests compare, "a", and its path opens each
  // message they expect, "d/a.csv".
  dir.write("d/a.csv", file);
  // The case's own options come first and the folder last. Even with -q, the notices and errors
  // the tests look for reach standard error.
  options.insert(options.end(), {"-q", "-o", "out.xlsx", "d"});
  return run_tool(dir.path(), "", options);
}

// The line counts only when it is exactly sep= and one delimiter character, ended by LF, CRLF, CR
// or the end of the file. It is then dropped from the rows, so a file holding nothing else gives a
// sheet without rows.
TEST(DelimiterSearch, SepLineNamesTheDelimiterAndIsNoRow) {
  const struct {
    std::vector<std::string> options;
    std::string file;
    rows expected;
  } cases[] = {
      {{}, "sep=;\na;b\n1;2\n", {{text_cell("a"), text_cell("b")}, {number_cell("1"), number_cell("2")}}},
      {{}, "sep=|\r\nx|y", {{text_cell("x"), text_cell("y")}}},
      {{}, "sep=\t\r1\t2\r", {{number_cell("1"), number_cell("2")}}},
      {{}, "sep=,\n1,2\n", {{number_cell("1"), number_cell("2")}}},
      {{}, "sep=:\n1:\"a:b\"\n", {{number_cell("1"), text_cell("a:b")}}},
      {{}, "sep=;", {}},
      {{"--encoding", "utf-8"}, "\xEF\xBB\xBFsep=;\n1;2\n", {{number_cell("1"), number_cell("2")}}},
      // Not exactly such a line: an ordinary first row, read with commas
      // (a colon, which no hint suggests).
      {{}, "sep=::\n1:2\n", {{text_cell("sep=::")}, {text_cell("1:2")}}},
      {{}, "SEP=:\n1\n", {{text_cell("SEP=:")}, {number_cell("1")}}},
      {{}, " sep=:\n1\n", {{text_cell(" sep=:")}, {number_cell("1")}}},
      {{}, "sep= :\n", {{text_cell("sep= :")}}},
      {{}, "sep=\n1\n", {{text_cell("sep=")}, {number_cell("1")}}},
      {{}, "sep=\"\n", {{text_cell("sep=\"")}}},
      {{}, "1\nsep=:\n", {{number_cell("1")}, {text_cell("sep=:")}}},
      // A delimiter given outright makes the line a row like any other.
      {{"--delimiter", ";"}, "sep=;\n1;2\n", {{text_cell("sep="), text_cell("")}, {number_cell("1"), number_cell("2")}}},
  };
  for (const auto& c : cases) {
    // PrintToString escapes tabs, line ends and the byte-order mark, so a failing case can be
    // recognised.
    SCOPED_TRACE(testing::PrintToString(c.file));
    scratch_folder dir("sep");
    const auto run = merge_one(dir, c.file, c.options);
    // Unlike --delimiter auto, a sep= line that is obeyed causes no notice.
    EXPECT_EQ(run.err, "");
    // The workbook is read next, so a failed run ends the test here, with the remaining cases
    // untried.
    ASSERT_EQ(run.exit_status, 0);
    EXPECT_EQ(e2e::only_sheet(dir.path() / "out.xlsx"), (e2e::sheet_rows{"a", c.expected}));
  }
}

TEST(DelimiterSearch, LinesAfterTheSepLineKeepTheirNumbers) {
  scratch_folder dir("sep-lines");
  const auto run = merge_one(dir, "sep=;\n1;2\n3;[1]\n", {});
  EXPECT_EQ(run.err, "csvmerge: d/a.csv:3: field 2: [1]: a list cannot be stored in a cell\n");
  EXPECT_EQ(run.exit_status, 1);
}

TEST(DelimiterSearch, AutoChoosesPerFileAndSaysWhich) {
  // Lines of two fields and a blank one precede the three-field table, so the choice cannot depend
  // on equal widths. The lone comma in "Rent, May" must not outweigh the semicolons.
  const std::string bank =
      "Account;AT12 3456\n"
      "Period;01.01.-31.01.\n"
      "\n"
      "Date;Text;Amount\n"
      "01.01.;Rent, May;-500\n"
      "02.01.;Tea;-3\n";
  // The sep= case would otherwise be a tie: a,b;c has one comma and one semicolon, and the refusal
  // tests below reject such a file. The sep= line settles it before any splitting is compared.
  const struct {
    std::string file;
    std::string notice;  // after "csvmerge: d/a.csv: "
    std::vector<read_cell> last_row;
  } cases[] = {
      {bank, "read with --delimiter ';' (it splits the first records best)",
       {text_cell("02.01."), text_cell("Tea"), number_cell("-3")}},
      {"a\tb\n1\t2\n", "read with --delimiter tab (it splits the first records best)",
       {number_cell("1"), number_cell("2")}},
      {"a|b|c\n1|2|3\n", "read with --delimiter '|' (it splits the first records best)",
       {number_cell("1"), number_cell("2"), number_cell("3")}},
      {"id,tags\n1,\"a;b\"\n", "read with --delimiter ',' (it splits the first records best)",
       {number_cell("1"), text_cell("a;b")}},
      {"sep=;\na,b;c\n", "read with --delimiter ';' (its sep= line)", {text_cell("a,b"), text_cell("c")}},
      {"one\ntwo\n",
       "read with --delimiter ',' (none of ',', ';', tab and '|' splits the first records: one column)",
       {text_cell("two")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.file));
    scratch_folder dir("auto");
    const auto run = merge_one(dir, c.file, {"--delimiter", "auto"});
    EXPECT_EQ(run.err, "csvmerge: d/a.csv: " + c.notice + "\n");
    ASSERT_EQ(run.exit_status, 0);
    const e2e::sheet_rows sheet = e2e::only_sheet(dir.path() / "out.xlsx");
    // Calling back() on an empty vector is undefined, so this must stop the test first.
    ASSERT_FALSE(sheet.rows.empty());
    EXPECT_EQ(sheet.rows.back(), c.last_row);
  }
}

TEST(DelimiterSearch, AutoRefusesAFileWithoutAClearChoice) {
  // In x;1,5 the comma gives "x;1" and "5", the semicolon "x" and "1,5": two fields either way on
  // both lines. The comma is still named first, although the semicolon comes first in the file.
  const struct {
    std::string file;
    std::string rivals;
  } cases[] = {
      {"a,b;c\n1,2;3\n", "',' from ';'"},
      {"x;1,5\ny;2,5\n", "',' from ';'"},
      {"a\tb|c\n", "tab from '|'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.file));
    scratch_folder dir("tie");
    const auto run = merge_one(dir, c.file, {"--delimiter", "auto"});
    EXPECT_EQ(run.err, "csvmerge: d/a.csv: --delimiter auto cannot tell " + c.rivals +
                           ": both split the first records equally well; name it with --delimiter CHAR\n");
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.exit_status, 1);
    // No out.xlsx may be left beside the input folder after a refusal.
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"d"}));
  }
}

TEST(DelimiterSearch, CheckListsTheRefusalAndGoesOn) {
  scratch_folder dir("auto-check");
  dir.write("d/a.csv", "a,b;c\n");
  dir.write("d/b.csv", "1;[2]\n");
  const auto run = run_tool(dir.path(), "", {"--check", "--delimiter", "auto", "d/a.csv", "d/b.csv"});
  // The notice for b.csv comes before the refusal of a.csv, although a.csv was given first. The
  // tie does not keep b.csv from being read, so its list is found too, making two failures.
  EXPECT_EQ(run.err,
            "csvmerge: d/b.csv: read with --delimiter ';' (it splits the first records best)\n"
            "csvmerge: d/a.csv: --delimiter auto cannot tell ',' from ';': both split the first records "
            "equally well; name it with --delimiter CHAR\n"
            "csvmerge: d/b.csv:1: field 2: [2]: a list cannot be stored in a cell\n"
            "csvmerge: checked 2 files: 2 failures\n");
  EXPECT_EQ(run.exit_status, 1);
}

TEST(DelimiterSearch, TheDialogueReadsCommasWhateverTheFileSays) {
  scratch_folder dir("dialogue");
  dir.write("d/a.csv", "sep=;\n1;2\n");
  // The first line answers the folder question, and the empty one answers the closing prompt.
  const auto run = run_tool(dir.path(), "d\n\n");
  ASSERT_EQ(run.exit_status, 0) << run.out;
  EXPECT_EQ(run.err, "");
  // The dialogue names the workbook after the date and time and saves it in the folder it read, so
  // it is found by its extension.
  std::filesystem::path workbook;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path() / "d")) {
    if (entry.path().extension() == ".xlsx") workbook = entry.path();
  }
  ASSERT_FALSE(workbook.empty());
  // Were the sep= line obeyed, the first row would be gone and the second would hold the numbers 1
  // and 2.
  EXPECT_EQ(e2e::only_sheet(workbook), (e2e::sheet_rows{"a", {{text_cell("sep=;")}, {text_cell("1;2")}}}));
}

}  // namespace
