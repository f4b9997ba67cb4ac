// Standard input, named pipes and standard output through the built tool:
// "-" as a FILE, a pipe or a device named on the command line, -o - through
// a pipe (the bytes of a saved workbook, and nothing else) and on a
// terminal (refused), and an -o that names a CSV file (refused).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "terminal.h"
#include "tool_runner.h"
#include "workbook_rows.h"

namespace {

using e2e::number_cell;
using e2e::run_tool;
using e2e::scratch_folder;
using e2e::text_cell;

std::string file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const std::string usage_hint =
    "Usage: csvmerge [OPTIONS] FOLDER|FILE...\nTry 'csvmerge --help' for more information.\n";

TEST(Pipes, StandardInputIsASheetTitledStdin) {
  scratch_folder dir("stdin");
  dir.write("a.csv", "1\n");
  const auto run = run_tool(dir.path(), "x;y\n2,'z'\n", {"-q", "-o", "out.xlsx", "a.csv", "-"});
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, "out.xlsx\n");
  ASSERT_EQ(run.exit_status, 0);
  const auto book = test_support::read_xlsx((dir.path() / "out.xlsx").string());
  ASSERT_EQ(book.sheets.size(), 2u);
  EXPECT_EQ(book.sheets[0].title, "a");
  EXPECT_EQ(book.sheets[1].title, "stdin");
  ASSERT_EQ(book.sheets[1].rows.size(), 2u);
  EXPECT_EQ(book.sheets[1].rows[1].at(1), number_cell("2"));
  EXPECT_EQ(book.sheets[1].rows[1].at(2), text_cell("z"));

  // A file named "-" in the folder changes nothing; messages name stdin.
  dir.write("-", "ignored\n");
  const auto failed = run_tool(dir.path(), "1\n2,[3]\n", {"-q", "-o", "out.xlsx", "-"});
  EXPECT_EQ(failed.err, "csvmerge: stdin:2: field 2: [3]: a list cannot be stored in a cell\n");
  EXPECT_EQ(failed.exit_status, 1);
}

TEST(Pipes, StandardInputOnlyOnce) {
  scratch_folder dir("twice");
  const auto run = run_tool(dir.path(), "1\n", {"-", "-"});
  EXPECT_EQ(run.err,
            "csvmerge: '-' (standard input) can be given once only: a second read finds it empty\n" +
                usage_hint);
  EXPECT_EQ(run.exit_status, 2);
}

TEST(Pipes, NamedPipesAndDevicesNamedOnTheCommandLineAreRead) {
  scratch_folder dir("fifo");
  const std::filesystem::path fifo = dir.path() / "feed.csv";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The writer comes along after the tool has started waiting for it.
  std::thread writer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const int fd = ::open(fifo.c_str(), O_WRONLY);
    if (fd < 0) return;
    const std::string text = "a,b\n1,2\n";
    (void)!::write(fd, text.data(), text.size());
    ::close(fd);
  });
  const auto run = run_tool(dir.path(), "", {"-q", "-o", "out.xlsx", "feed.csv", "/dev/null"});
  writer.join();
  EXPECT_EQ(run.err, "");
  ASSERT_EQ(run.exit_status, 0);
  const auto book = test_support::read_xlsx((dir.path() / "out.xlsx").string());
  ASSERT_EQ(book.sheets.size(), 2u);
  EXPECT_EQ(book.sheets[0].title, "feed");
  ASSERT_EQ(book.sheets[0].rows.size(), 2u);
  EXPECT_EQ(book.sheets[0].rows[1].at(2), number_cell("2"));
  EXPECT_EQ(book.sheets[1].title, "null");
  EXPECT_TRUE(book.sheets[1].rows.empty());

  // Among a folder's entries a pipe is refused at once, not waited for.
  const auto folder = run_tool(dir.path(), "", {"-q", "-o", "out.xlsx", "."});
  EXPECT_EQ(folder.err, "csvmerge: ./feed.csv: cannot read: it is a named pipe, not a regular file\n");
  EXPECT_EQ(folder.exit_status, 1);
}

TEST(Pipes, WorkbookToStandardOutputIsTheSavedFile) {
  scratch_folder dir("stdout");
  dir.write("d/a.csv", "a;b\n1;2\n\"x\n");
  const auto saved = run_tool(dir.path(), "", {"-q", "-o", "saved.xlsx", "d/a.csv"});
  ASSERT_EQ(saved.exit_status, 0);
  const auto piped = run_tool(dir.path(), "", {"-q", "-o", "-", "d/a.csv"});
  ASSERT_EQ(piped.exit_status, 0);
  // Warnings go to standard error as ever; standard output holds the
  // workbook alone, not its path.
  EXPECT_EQ(piped.err, saved.err);
  EXPECT_NE(piped.err, "");
  EXPECT_EQ(piped.out, file_bytes(dir.path() / "saved.xlsx"));
  dir.write("piped.xlsx", piped.out);
  EXPECT_EQ(e2e::only_sheet(dir.path() / "piped.xlsx"),
            (e2e::sheet_rows{"a", {{text_cell("a;b")}, {text_cell("1;2")}, {text_cell("x\n")}}}));
  // Nothing is left behind beside the inputs or in the current folder.
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"d", "piped.xlsx", "saved.xlsx"}));

  // Standard input to standard output; a failure writes nothing there.
  const auto through = run_tool(dir.path(), "1\n", {"-q", "-o", "-", "-"});
  EXPECT_EQ(through.exit_status, 0);
  EXPECT_TRUE(through.out.starts_with("PK\x03\x04"));
  const auto failed = run_tool(dir.path(), "[1]\n", {"-q", "-o", "-", "-"});
  EXPECT_EQ(failed.out, "");
  EXPECT_EQ(failed.err, "csvmerge: stdin:1: field 1: [1]: a list cannot be stored in a cell\n");
  EXPECT_EQ(failed.exit_status, 1);
}

TEST(Pipes, WorkbookIsNotWrittenToATerminal) {
  scratch_folder dir("terminal");
  dir.write("a.csv", "1\n");
  test_support::terminal_options options;
  options.argv = {CSVMERGE_EXE, "-o", "-", "a.csv"};
  options.cwd = dir.path();
  options.output_on_terminal = true;
  options.columns = 200;
  test_support::terminal_session session(options);
  EXPECT_EQ(session.finish(std::chrono::seconds(30)), 1);
  EXPECT_EQ(session.screen().text(),
            "csvmerge: standard output is a terminal, where a workbook cannot be shown: send it to a "
            "file or a program (csvmerge -o - ... > week.xlsx), or give -o FILE");
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"a.csv"}));
}

TEST(Pipes, OutputNamedLikeACsvFileIsRefused) {
  scratch_folder dir("csv-output");
  dir.write("d/a.csv", "1\n");
  for (const std::string output : {"d/week.csv", "x.CSV", "y.Csv"}) {
    SCOPED_TRACE(output);
    const auto run = run_tool(dir.path(), "", {"-o", output, "d"});
    EXPECT_EQ(run.err, "csvmerge: cannot save " + output +
                           ": a workbook is no CSV file, and a merge of its folder would read it as "
                           "one; give a name that ends in .xlsx\n");
    EXPECT_EQ(run.exit_status, 1);
  }
  const auto check = run_tool(dir.path(), "", {"--check", "-o", "d/week.csv", "d"});
  EXPECT_EQ(check.err,
            "csvmerge: cannot save d/week.csv: a workbook is no CSV file, and a merge of its folder "
            "would read it as one; give a name that ends in .xlsx\n"
            "csvmerge: checked 1 file: 1 failure\n");
  EXPECT_EQ(check.exit_status, 1);
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"d"}));
  EXPECT_EQ(scratch_folder::names_in(dir.path() / "d"), (std::vector<std::string>{"a.csv"}));
}

}  // namespace
