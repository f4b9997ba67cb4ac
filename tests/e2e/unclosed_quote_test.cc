// A quoted field that no quote closes, through the built tool: the merge and
// the check name the line where it opened and go on; the dialogue says
// nothing of it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tool_runner.h"
#include "workbook_rows.h"

namespace {

using e2e::run_tool;
using e2e::scratch_folder;
using e2e::text_cell;
using e2e::number_cell;

TEST(UnclosedQuote, MergeNamesTheLineAndKeepsTheRest) {
  const struct {
    std::string file;
    std::string err;                 // after "csvmerge: d/a.csv:", empty: none
    std::vector<std::vector<e2e::read_cell>> rows;
  } cases[] = {
      {"a,b\n1,\"open\n2,3\n", "2: a quoted field opened here runs to the end of the file\n",
       {{text_cell("a"), text_cell("b")}, {number_cell("1"), text_cell("open\n2,3\n")}}},
      // A record that starts on line 1 and a quote that opens on line 2.
      {"\"x\ny\",\"z\n", "2: a quoted field opened here runs to the end of the file\n",
       {{text_cell("x\ny"), text_cell("z\n")}}},
      {"\"", "1: a quoted field opened here runs to the end of the file\n", {{text_cell("")}}},
      // Closed by the last byte, or doubled quotes in a closed field: no word.
      {"1,\"a\"", "", {{number_cell("1"), text_cell("a")}}},
      {"\"a\"\"b\"\n", "", {{text_cell("a\"b")}}},
      {"a\"b\n", "", {{text_cell("a\"b")}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.file));
    scratch_folder dir("unclosed");
    dir.write("d/a.csv", c.file);
    const auto run = run_tool(dir.path(), "", {"-q", "-o", "out.xlsx", "d"});
    EXPECT_EQ(run.err, c.err.empty() ? "" : "csvmerge: d/a.csv:" + c.err);
    EXPECT_EQ(run.out, "out.xlsx\n");
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(e2e::only_sheet(dir.path() / "out.xlsx"), (e2e::sheet_rows{"a", c.rows}));

    const auto check = run_tool(dir.path(), "", {"--check", "d"});
    EXPECT_EQ(check.err, (c.err.empty() ? "" : "csvmerge: d/a.csv:" + c.err) +
                             "csvmerge: checked 1 file: no failures\n");
    EXPECT_EQ(check.exit_status, 0);
  }
}

TEST(UnclosedQuote, OneLinePerFileAndNoneInTheDialogue) {
  scratch_folder dir("unclosed");
  dir.write("d/a.csv", "\"1\n\"2\n");  // the second quote closes the first field
  dir.write("d/b.csv", "x\n\"\"\n\"y,\"\"z\n");
  const auto run = run_tool(dir.path(), "", {"-q", "-o", "out.xlsx", "d/b.csv", "d/a.csv"});
  EXPECT_EQ(run.err, "csvmerge: d/b.csv:3: a quoted field opened here runs to the end of the file\n");
  EXPECT_EQ(run.exit_status, 0);

  const auto dialogue = run_tool(dir.path(), "d\n\n");
  EXPECT_EQ(dialogue.exit_status, 0);
  EXPECT_EQ(dialogue.err, "");
  EXPECT_EQ(dialogue.out.find("quoted"), std::string::npos) << dialogue.out;
}

}  // namespace
