// The built tool's layout: --header, --split-rows (at the few rows a sheet
// takes under the test seam CSVMERGE_TEST_SHEET_ROWS), --dates with its
// line on standard error, --sort, all of them at once, and the quote prefix
// of formula-like texts, which the dialogue's merge has too.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogue_texts.h"
#include "package_reader.h"
#include "tool_runner.h"
#include "xlsx_reader.h"

namespace {

using e2e::run_tool;
using e2e::scratch_folder;

// Every sheet's title and cells, one line each: "title: A1=s:x B1=n:1".
std::string shown(const std::string& path) {
  std::string s;
  for (const auto& sheet : test_support::read_xlsx(path).sheets) {
    s += sheet.title;
    s += ':';
    for (std::size_t r = 0; r < sheet.rows.size(); ++r) {
      for (const auto& [column, cell] : sheet.rows[r]) {
        s += ' ';
        s += xlsx_test::column_name(column);
        s += std::to_string(r + 1);
        s += '=';
        s += cell.type;
        s += ':';
        s += cell.value;
      }
    }
    s += "\n";
  }
  return s;
}

e2e::tool_setup sheet_rows(const std::string& rows) {
  e2e::tool_setup setup;
  setup.environment = {{"CSVMERGE_TEST_SHEET_ROWS", rows}};
  return setup;
}

TEST(LayoutOptions, SplitRowsAtTheSheetsLimit) {
  scratch_folder dir("layout-split");
  dir.write("data/big.csv", "id\n1\n2\n3\n4\n");
  // Without the option the file fails where the sheet is full, as at the
  // format's own limit.
  auto run = run_tool(dir.path(), "", {"-o", "out.xlsx", "data"}, sheet_rows("3"));
  EXPECT_EQ(run.err, "csvmerge: data/big.csv:4: a sheet holds at most 3 rows\n");
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "out.xlsx"));

  run = run_tool(dir.path(), "", {"--split-rows", "-o", "out.xlsx", "data"}, sheet_rows("3"));
  EXPECT_EQ(run.out, "out.xlsx\n");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(shown((dir.path() / "out.xlsx").string()),
            "big: A1=s:id A2=n:1 A3=n:2\n"
            "big (2): A1=n:3 A2=n:4\n");

  run = run_tool(dir.path(), "", {"--split-rows", "--header", "-o", "out.xlsx", "data"},
                 sheet_rows("3"));
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(shown((dir.path() / "out.xlsx").string()),
            "big: A1=s:id A2=n:1 A3=n:2\n"
            "big (2): A1=s:id A2=n:3 A3=n:4\n");

  // A value the seam cannot take leaves the format's limit.
  for (const char* rows : {"0", "x", "-3", "1048577", ""}) {
    SCOPED_TRACE(rows);
    run = run_tool(dir.path(), "", {"-o", "out.xlsx", "data"}, sheet_rows(rows));
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(shown((dir.path() / "out.xlsx").string()), "big: A1=s:id A2=n:1 A3=n:2 A4=n:3 A5=n:4\n");
  }
}

// The header's row: bold (the bold font's format), the pane that freezes
// it, and the filter over the sheet's rows and columns, named as the format
// names it; without --header none of them.
TEST(LayoutOptions, HeaderRow) {
  scratch_folder dir("layout-header");
  dir.write("data/orders.csv", "id,customer,amount\n1,Ann,5\n2,Bo,6,extra\n");
  for (const bool header : {false, true}) {
    SCOPED_TRACE(header);
    std::vector<std::string> arguments = {"-q", "-o", "out.xlsx", "data"};
    if (header) arguments.insert(arguments.begin(), "--header");
    const auto run = run_tool(dir.path(), "", arguments);
    ASSERT_EQ(run.exit_status, 0) << run.err;
    const auto parts = xlsx_test::read_package(dir.path() / "out.xlsx");
    const std::string& sheet = xlsx_test::part(parts, "xl/worksheets/sheet1.xml");
    const std::string& workbook = xlsx_test::part(parts, "xl/workbook.xml");
    const std::string& styles = xlsx_test::part(parts, "xl/styles.xml");
    EXPECT_EQ(sheet.find("<pane ySplit=\"1\" topLeftCell=\"A2\" activePane=\"bottomLeft\" "
                         "state=\"frozen\"/>") != std::string::npos,
              header);
    EXPECT_EQ(sheet.find("<autoFilter ref=\"A1:D3\"/></worksheet>") != std::string::npos, header);
    EXPECT_EQ(workbook.find("<definedName name=\"_xlnm._FilterDatabase\" localSheetId=\"0\" "
                            "hidden=\"1\">'orders'!$A$1:$D$3</definedName>") != std::string::npos,
              header);
    EXPECT_EQ(sheet.find("<c s=\"3\" t=\"s\" r=\"A1\">") != std::string::npos, header);
    EXPECT_EQ(styles.find("<font><b/>") != std::string::npos, header);
    EXPECT_EQ(shown((dir.path() / "out.xlsx").string()),
              "orders: A1=s:id B1=s:customer C1=s:amount A2=n:1 B2=s:Ann C2=n:5 A3=n:2 B3=s:Bo "
              "C3=n:6 D3=s:extra\n");
  }
}

// ISO dates become dates with their format, and one line per file counts
// them, after the merge; a file without any has no line; without --dates
// the same fields stay texts.
TEST(LayoutOptions, DatesAndTheirCount) {
  scratch_folder dir("layout-dates");
  dir.write("data/a.csv", "2024-03-01,2024-03-01T12:00,x\n2024-02-30,1900-03-01 06:00:00.5\n");
  dir.write("data/b.csv", "2024/03/01,03-01-2024\n");
  auto run = run_tool(dir.path(), "", {"--dates", "--sort", "-o", "out.xlsx", "data"});
  EXPECT_EQ(run.out, "out.xlsx\n");
  EXPECT_EQ(run.err, "csvmerge: data/a.csv: 3 cells stored as dates\n");
  EXPECT_EQ(run.exit_status, 0);
  const auto book = test_support::read_xlsx((dir.path() / "out.xlsx").string());
  EXPECT_EQ(shown((dir.path() / "out.xlsx").string()),
            "a: A1=n:45352 B1=n:45352.5 C1=s:x A2=s:2024-02-30 B2=n:61.25000578703704\n"
            "b: A1=s:2024/03/01 B1=s:03-01-2024\n");
  const auto& formats = book.sheets[0].number_formats;
  EXPECT_EQ(formats.at({1, 1}), "yyyy-mm-dd");
  EXPECT_EQ(formats.at({1, 2}), "yyyy-mm-dd hh:mm:ss");
  EXPECT_EQ(formats.at({2, 2}), "yyyy-mm-dd hh:mm:ss");
  EXPECT_EQ(formats.size(), 3u);

  run = run_tool(dir.path(), "", {"-o", "out.xlsx", "--sort", "data/b.csv", "data/a.csv"});
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(shown((dir.path() / "out.xlsx").string()),
            "a: A1=s:2024-03-01 B1=s:2024-03-01T12:00 C1=s:x A2=s:2024-02-30 "
            "B2=s:1900-03-01 06:00:00.5\n"
            "b: A1=s:2024/03/01 B1=s:03-01-2024\n");
  // A check counts them as well, before its summary.
  run = run_tool(dir.path(), "", {"--check", "--dates", "data/a.csv"});
  EXPECT_EQ(run.err, "csvmerge: data/a.csv: 3 cells stored as dates\n"
                     "csvmerge: checked 1 file: no failures\n");
  EXPECT_EQ(run.exit_status, 0);
}

// Sheets in natural order with --sort, in listing or given order without.
TEST(LayoutOptions, SortedSheets) {
  scratch_folder dir("layout-sort");
  for (const char* name : {"day10.csv", "day9.csv", "day1.csv", "Day1.csv"}) {
    dir.write(std::string("data/") + name, "1\n");
  }
  auto run = run_tool(dir.path(), "", {"--sort", "-o", "out.xlsx", "data"});
  ASSERT_EQ(run.exit_status, 0) << run.err;
  std::vector<std::string> titles;
  for (const auto& sheet : test_support::read_xlsx((dir.path() / "out.xlsx").string()).sheets) {
    titles.push_back(sheet.title);
  }
  EXPECT_EQ(titles, (std::vector<std::string>{"Day1", "day1 (2)", "day9", "day10"}));
  run = run_tool(dir.path(), "", {"-o", "out.xlsx", "data/day9.csv", "data/day10.csv", "data/day1.csv"});
  titles.clear();
  for (const auto& sheet : test_support::read_xlsx((dir.path() / "out.xlsx").string()).sheets) {
    titles.push_back(sheet.title);
  }
  EXPECT_EQ(titles, (std::vector<std::string>{"day9", "day10", "day1"}));
}

// Texts that start like a formula get the quote prefix in the dialogue's
// workbook too, which has no options; the others do not; every text is the
// field's own.
TEST(LayoutOptions, FormulaLikeTextsInTheDialogue) {
  scratch_folder dir("layout-formulas");
  dir.write("data/f.csv", "=1+1,+A1,-x,@SUM(A1),\"  =x\",'\\uff1d1',--7,a=b,plain,-5\n");
  using namespace test_support::dialogue_texts;
  const auto run = run_tool(dir.path(), (dir.path() / "data").string() + "\n\n");
  ASSERT_EQ(run.exit_status, 0) << run.out << run.err;
  std::string book_path;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path() / "data")) {
    if (entry.path().extension() == ".xlsx") book_path = entry.path().string();
  }
  ASSERT_NE(book_path, "");
  EXPECT_EQ(shown(book_path),
            "f: A1=s:=1+1 B1=s:+A1 C1=s:-x D1=s:@SUM(A1) E1=s:  =x F1=s:\xEF\xBC\x9D" "1 G1=s:--7 "
            "H1=s:a=b I1=s:plain J1=n:-5\n");
  const xlsx_test::sheet_view view(xlsx_test::read_package(book_path), "xl/worksheets/sheet1.xml");
  for (const char* ref : {"A1", "B1", "C1", "D1", "E1", "F1", "G1"}) {
    EXPECT_STREQ(view.cell(ref).attribute("s").value(), "3") << ref;
  }
  for (const char* ref : {"H1", "I1", "J1"}) EXPECT_STREQ(view.cell(ref).attribute("s").value(), "") << ref;
}

}  // namespace
