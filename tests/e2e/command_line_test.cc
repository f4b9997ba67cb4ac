// The built tool run as a script runs it: `csvmerge [OPTIONS] FOLDER`, with
// exact standard output, standard error and exit status.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <regex>
#include <string>

#include "dialogue_texts.h"
#include "package_reader.h"
#include "tool_runner.h"
#include "xlsx_reader.h"

namespace {

namespace fs = std::filesystem;
using e2e::run_tool;
using e2e::scratch_folder;

using namespace test_support::dialogue_texts;
// Closes every usage error these tests expect, after the line that names the problem. Such runs
// exit with 2, while a merge that fails prints its one line without this hint and exits with 1.
const std::string usage_hint =
    "Usage: csvmerge [OPTIONS] FOLDER|FILE...\nTry 'csvmerge --help' for more information.\n";
// What a failed merge's line starts with.
const std::string cli_error_prefix = "csvmerge: ";
// The shape of the name a workbook gets when no -o is given: digits in groups of 4, 2 and 2 joined
// by hyphens, a space, four more digits and .xlsx, 20 characters in all. The digits differ from
// run to run, so only the shape can be checked.
const std::regex workbook_name("[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{4}\\.xlsx");

// The one line of a successful run, less the folder: the workbook's name.
std::string workbook_in(const std::string& out, const std::string& folder) {
  // The line break is part of the suffix, so output without its final newline is refused too. An
  // empty folder passes the first test and stands for a workbook path printed with no folder
  // before it.
  if (!out.starts_with(folder) || !out.ends_with(".xlsx\n")) return "";
  // The 1 taken off is the final newline. With the folder "in/" a good line has 3 + 20 + 1 = 24
  // characters, and 24 - 3 - 1 leaves the 20 of the name.
  std::string name = out.substr(folder.size(), out.size() - folder.size() - 1);
  // The whole string has to match, so a second line of output or one more folder in the path also
  // gives "". Callers take "" as the sign of failure and print the output they got.
  return std::regex_match(name, workbook_name) ? name : "";
}

// The folder is given as an absolute path, with a trailing slash and without one, and the quiet
// option in both its forms, before and after the folder.
TEST(CommandLine, MergePrintsTheWorkbookPathAlone) {
  scratch_folder dir("cli-merge");
  dir.write("data/a.csv", "1,x\n");
  dir.write("data/b.csv", "True\n");
  for (const auto& arguments : std::vector<std::vector<std::string>>{
           {(dir.path() / "data").string()}, {"-q", "data/"}, {"data", "--quiet"}}) {
    SCOPED_TRACE(testing::PrintToString(arguments));
    // Nothing is read from standard input, and nothing asked.
    auto run = run_tool(dir.path(), "not read\n", arguments);
    // The folder is the first argument unless -q stands there: {"-q", "data/"} gives "data/", and
    // {"data", "--quiet"} gives "data".
    std::string typed = arguments[0] == "-q" ? arguments[1] : arguments[0];
    // The tool prints the folder as it was typed and adds a slash only where none was: "data"
    // becomes "data/", and "data/" is not doubled.
    std::string folder = typed.ends_with('/') ? typed : typed + "/";
    std::string name = workbook_in(run.out, folder);
    // An ASSERT, because the name is needed to open the workbook below.
    ASSERT_NE(name, "") << run.out;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.exit_status, 0);
    auto book = test_support::read_xlsx((dir.path() / "data" / name).string());
    // Workbooks from the earlier rounds may still lie in data, so a count of two also shows that
    // they are not merged as input.
    ASSERT_EQ(book.sheets.size(), 2u);
  }
}

// The arguments here are well formed, so each run gets past the command line and fails with status
// 1 and no usage hint.
TEST(CommandLine, FailureIsOneErrorLineAndNothingSaved) {
  scratch_folder dir("cli-fail");
  dir.write("empty/notes.txt", "1\n");
  dir.write("a-file", "1\n");
  const struct {
    std::vector<std::string> arguments;
    std::string err;  // a trailing '*' stands for the rest of the line
  } cases[] = {
      {{"missing"}, cli_error_prefix + "missing: no such file or folder\n"},
      {{""}, cli_error_prefix + "'': no such file or folder\n"},
      {{"empty"}, cli_error_prefix + "cannot save empty/*"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.err);
    auto run = run_tool(dir.path(), "", c.arguments);
    if (c.err.ends_with('*')) {
      // The star is cut from the expected text and the output is cut to the same length. Output
      // that is shorter than that stays as it is and compares unequal.
      EXPECT_EQ(run.err.substr(0, c.err.size() - 1), c.err.substr(0, c.err.size() - 1)) << run.err;
      // One newline in all, and that one at the end, means a single complete line, whatever the
      // part left open by the star says.
      EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
      EXPECT_TRUE(run.err.ends_with("\n"));
    } else {
      EXPECT_EQ(run.err, c.err);
    }
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.exit_status, 1);
  }
  // The expected names are in sorted order. The folder "missing" must not have been created by the
  // run that was given it.
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"a-file", "empty"}));
  EXPECT_EQ(scratch_folder::names_in(dir.path() / "empty"), (std::vector<std::string>{"notes.txt"}));
}

TEST(CommandLine, OutputReplacesAnExistingFile) {
  scratch_folder dir("cli-output");
  dir.write("in/a.csv", "7\n");
  dir.write("out/report.xlsx", "an older report");
  // The first round replaces plain text that is no workbook, the second replaces the workbook of
  // the first. The option comes once before the folder with a separate value and once after it
  // with an equals sign.
  for (const auto& arguments : std::vector<std::vector<std::string>>{
           {"-o", "out/report.xlsx", "in"}, {"in", "--output=out/report.xlsx"}}) {
    SCOPED_TRACE(testing::PrintToString(arguments));
    auto run = run_tool(dir.path(), "", arguments);
    EXPECT_EQ(run.out, "out/report.xlsx\n");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.exit_status, 0);
    auto book = test_support::read_xlsx((dir.path() / "out/report.xlsx").string());
    ASSERT_EQ(book.sheets.size(), 1u);
    // Rows are counted from 0 here but columns from 1, so this is the first cell of the first row:
    // a number whose stored text is 7.
    EXPECT_EQ(book.sheets[0].rows.at(0).at(1), (test_support::read_cell{"n", "7"}));
    // No temporary file beside it, nothing in the input folder.
    EXPECT_EQ(scratch_folder::names_in(dir.path() / "out"), (std::vector<std::string>{"report.xlsx"}));
    EXPECT_EQ(scratch_folder::names_in(dir.path() / "in"), (std::vector<std::string>{"a.csv"}));
  }
}

// The same folder gives the same bytes, however the two threads shared the
// compression and in whatever order the pieces reached the disk: a folder
// of many pieces, of numbers and of texts that fill the shared strings.
TEST(CommandLine, SameFolderSameBytes) {
  scratch_folder dir("cli-same");
  // A fixed seed keeps the data the same from one run of the test to the next, so a failure can be
  // repeated.
  std::mt19937 random(7);
  for (int file = 0; file < 3; ++file) {
    std::string csv;
    // Each row has an integer, a decimal, twelve random letters that hardly ever occur twice, and
    // a last field. That field is the same text in every third row, 20000 times in a file, and
    // True in the others.
    for (int row = 0; row < 60000; ++row) {
      csv += std::to_string(random() % 100000) + "," + std::to_string(random() % 1000) + ".25,";
      for (int i = 0; i < 12; ++i) csv += static_cast<char>('a' + random() % 26);
      csv += row % 3 == 0 ? ",repeated\n" : ",True\n";
    }
    dir.write("in/" + std::to_string(file) + ".csv", csv);
  }
  dir.write("out/kept", "");  // the folder for the workbooks
  // Both workbooks go to a folder apart from the input, so the second run reads just what the
  // first one read.
  for (const char* name : {"out/1.xlsx", "out/2.xlsx"}) {
    const auto run = run_tool(dir.path(), "", {"-o", name, "in"});
    ASSERT_EQ(run.exit_status, 0) << run.err;
  }
  const std::string first = xlsx_test::read_file(dir.path() / "out/1.xlsx");
  // 2u << 20 is 2097152 bytes, or 2 MiB. If the data above is made smaller, this stops the test
  // rather than let it pass without the many pieces it is about.
  ASSERT_GT(first.size(), 2u << 20) << "too small for many pieces";
  // EXPECT_EQ would print both strings when they differ, which here means megabytes of binary
  // data.
  EXPECT_TRUE(first == xlsx_test::read_file(dir.path() / "out/2.xlsx"));
}

// Three ways for the place of the output to be wrong: its folder does not exist, it is itself a
// folder, or a regular file stands where a folder is needed.
TEST(CommandLine, OutputThatCannotBeSavedTo) {
  scratch_folder dir("cli-output-bad");
  dir.write("in/a.csv", "7\n");
  const struct {
    std::string output;
    std::string err;
  } cases[] = {
      {"nowhere/report.xlsx", "cannot save nowhere/report.xlsx: the folder nowhere does not exist"},
      {"in", "cannot save in: it is a folder, not a file"},
      {"in/a.csv/x.xlsx", "cannot save in/a.csv/x.xlsx: in/a.csv is not a folder"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.output);
    auto run = run_tool(dir.path(), "", {"-o", c.output, "in"});
    EXPECT_EQ(run.err, cli_error_prefix + c.err + "\n");
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.exit_status, 1);
  }
  // The folder nowhere must not have been created to make room for the report.
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"in"}));
  EXPECT_EQ(scratch_folder::names_in(dir.path() / "in"), (std::vector<std::string>{"a.csv"}));
}

// An -o that leads to a file the merge reads, by any spelling, fails before
// anything is read: the input keeps its data.
TEST(CommandLine, OutputOntoAnInputIsRefused) {
  scratch_folder dir("cli-input");
  const std::string data = "1,2\n3,4\n";
  dir.write("sales/sales.csv", data);
  dir.write("sales/b.csv", "5\n");
  // A hard link is a second name for the same file, and neither path leads to the other, so
  // comparing paths, even resolved ones, cannot find this case.
  fs::create_hard_link(dir.path() / "sales/sales.csv", dir.path() / "hard.xlsx");
  // The target of a symbolic link is read from the folder that holds the link, so this relative
  // path leads to the input.
  fs::create_symlink("sales/sales.csv", dir.path() / "soft.xlsx");
  const struct {
    std::string output;
    std::string input;  // as the message names it
  } cases[] = {
      {"sales/sales.csv", "sales/sales.csv"},
      {"./sales/sales.csv", "sales/sales.csv"},
      {"sales/../sales/sales.csv", "sales/sales.csv"},
      {"hard.xlsx", "sales/sales.csv"},
      {"soft.xlsx", "sales/sales.csv"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.output);
    auto run = run_tool(dir.path(), "", {"-o", c.output, "sales"});
    // The output is named as it was typed and the input by its path under the folder given, so
    // "./sales/sales.csv" is reported together with "sales/sales.csv".
    EXPECT_EQ(run.err, cli_error_prefix + "cannot save " + c.output +
                           ": it is one of the files to merge (" + c.input +
                           "); nothing was read or saved\n");
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.exit_status, 1);
    std::ifstream in(dir.path() / "sales/sales.csv", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), data);
  }
  EXPECT_EQ(scratch_folder::names_in(dir.path() / "sales"), (std::vector<std::string>{"b.csv", "sales.csv"}));
  // Another file of the same folder is no input, and is replaced as before.
  dir.write("sales/old.xlsx", "an older report");
  auto run = run_tool(dir.path(), "", {"-o", "sales/old.xlsx", "sales"});
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(test_support::read_xlsx((dir.path() / "sales/old.xlsx").string()).sheets.size(), 2u);
}

// A failure names the file by its path as given or joined to the folder
// given, and the line and field, in the form of compilers' messages.
TEST(CommandLine, FailuresNameThePathLineAndField) {
  scratch_folder dir("cli-place");
  const struct {
    std::string folder, file, content, err;
  } cases[] = {
      {"in", "a.csv", "1,2\nx,\"[1, 2]\"\n", "in/a.csv:2: field 2: [1, 2]: a list cannot be stored in a cell"},
      {"in/", "a.csv", "1\n\"x\ny\",caf\xE9\n",
       "in/a.csv:2: field 2: bytes 0xE9 0x0A on line 3 are not UTF-8" + not_utf8_hint},
      {"in", "a.csv", std::string(16384, ','), "in/a.csv:1: a record has more than 16384 fields"},
      {"in", "a.csv/", "", "in/a.csv: cannot read: Is a directory"},
      {"e\x1B[2Jx", "a\nb.csv", "[1]", "e\\x1B[2Jx/a\\nb.csv:1: field 1: [1]: a list cannot be stored in a cell"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.err);
    fs::remove_all(dir.path() / "in");
    fs::remove_all(dir.path() / "e\x1B[2Jx");
    if (c.file.ends_with('/')) {
      fs::create_directories(dir.path() / c.folder / c.file);
    } else {
      dir.write(fs::path(c.folder) / c.file, c.content);
    }
    auto run = run_tool(dir.path(), "", {c.folder});
    EXPECT_EQ(run.err, cli_error_prefix + c.err + "\n");
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.exit_status, 1);
  }
}

// Arguments and paths reach the terminal escaped, in usage errors and save
// errors alike.
TEST(CommandLine, PathsAndArgumentsAreEscaped) {
  scratch_folder dir("cli-escape");
  dir.write("in/a.csv", "1\n");
  auto usage = run_tool(dir.path(), "", {"--\x1B[2J", "in"});
  EXPECT_EQ(usage.err, "csvmerge: unknown option '--\\x1B[2J'\n" + usage_hint);
  EXPECT_EQ(usage.exit_status, 2);
  auto nowhere = run_tool(dir.path(), "", {"-o", "no\x1B[2Jwhere/x.xlsx", "in"});
  EXPECT_EQ(nowhere.err, cli_error_prefix +
                             "cannot save no\\x1B[2Jwhere/x.xlsx: the folder no\\x1B[2Jwhere does not exist\n");
  EXPECT_EQ(nowhere.exit_status, 1);
  // A write that fails: the file size limit is reached.
  e2e::tool_setup limited;
  // No workbook fits into 100 bytes, so writing fails after the merge has begun. The folder is
  // listed at the end to show that neither a partial workbook nor a temporary file stays behind.
  limited.file_size_limit = 100;
  auto refused = run_tool(dir.path(), "", {"-o", "in/x\x1B[2J.xlsx", "in"}, limited);
  EXPECT_EQ(refused.err, cli_error_prefix + "cannot save in/x\\x1B[2J.xlsx: File too large\n");
  EXPECT_EQ(refused.exit_status, 1);
  EXPECT_EQ(scratch_folder::names_in(dir.path() / "in"), (std::vector<std::string>{"a.csv"}));
}

// Standard output that cannot be written to: the path nobody saw fails the
// run, with one line that says where the workbook went.
// C1 and bidirectional controls reach the terminal as escapes too: a field
// holding U+009B (ESC [ in one character) and a file whose name holds U+0085
// (a line end) or U+202E (which reverses the rest of the line), in a
// failure, a check and a kept-as-text line.
TEST(CommandLine, ControlCharactersBeyondAsciiAreEscaped) {
  scratch_folder dir("cli-c1");
  dir.write("in/a\xC2\x85" "b\xE2\x80\xAE.csv", "x,['\xC2\x9B[2J']\n");
  const std::string place = "in/a\\u0085b\\u202E.csv:1: field 2: ['\\u009B[2J']: ";
  auto failed = run_tool(dir.path(), "", {"--encoding", "utf-8", "in"});
  EXPECT_EQ(failed.err, cli_error_prefix + place + "a list cannot be stored in a cell\n");
  EXPECT_EQ(failed.exit_status, 1);
  auto checked = run_tool(dir.path(), "", {"--check", "--encoding", "utf-8", "in"});
  EXPECT_EQ(checked.err, cli_error_prefix + place + "a list cannot be stored in a cell\n" +
                             cli_error_prefix + "checked 1 file: 1 failure\n");
  EXPECT_EQ(checked.exit_status, 1);
  auto kept =
      run_tool(dir.path(), "", {"--keep-text", "--encoding", "utf-8", "-o", "out.xlsx", "in"});
  EXPECT_EQ(kept.err, cli_error_prefix + "in/a\\u0085b\\u202E.csv: 1 field kept as text (no cell "
                                         "can hold its value)\n");
  EXPECT_EQ(kept.exit_status, 0);
  // An argument as well.
  auto usage = run_tool(dir.path(), "", {"--\xC2\x9B" "2J", "in"});
  EXPECT_EQ(usage.err, "csvmerge: unknown option '--\\u009B2J'\n" + usage_hint);
  EXPECT_EQ(usage.exit_status, 2);
}

// Standard output that cannot be written to: the path nobody saw fails the
// run, with one line that says where the workbook went.
TEST(CommandLine, PathThatCannotBeWrittenFails) {
  scratch_folder dir("cli-full");
  dir.write("in/a.csv", "1\n");
  e2e::tool_setup full;
  // On Linux every write to /dev/full fails for lack of space, while opening it succeeds. The
  // workbook goes to a file of its own and is not affected.
  full.output_file = "/dev/full";
  auto run = run_tool(dir.path(), "", {"-o", "in/x.xlsx", "in"}, full);
  EXPECT_EQ(run.err, cli_error_prefix +
                         "cannot write the workbook's path to standard output; the workbook was saved as "
                         "in/x.xlsx\n");
  EXPECT_EQ(run.exit_status, 1);
  // The workbook that the error line names has to be there and readable, though the run failed.
  EXPECT_EQ(test_support::read_xlsx((dir.path() / "in/x.xlsx").string()).sheets.size(), 1u);
  // Here no workbook is involved, so the message is the shorter one, but the status is 1 again.
  auto help = run_tool(dir.path(), "", {"--help"}, full);
  EXPECT_EQ(help.err, cli_error_prefix + "cannot write to standard output\n");
  EXPECT_EQ(help.exit_status, 1);
}

// Files named on the command line: one sheet each, in the order given,
// whatever their names end in; the workbook goes to the first file's folder.
TEST(CommandLine, FilesAreMergedInTheOrderGiven) {
  scratch_folder dir("cli-files");
  dir.write("in/b.csv", "2\n");
  dir.write("in/report.final.csv", "3\n");
  dir.write("notes.txt", "x\n");
  dir.write("plain", "True\n");
  // An option may stand between the files. The order is not alphabetical, so sorted sheets would
  // fail the checks on the titles.
  auto run = run_tool(dir.path(), "", {"in/b.csv", "-q", "notes.txt", "in/report.final.csv", "plain"});
  std::string name = workbook_in(run.out, "in/");
  ASSERT_NE(name, "") << run.out << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.exit_status, 0);
  auto book = test_support::read_xlsx((dir.path() / "in" / name).string());
  ASSERT_EQ(book.sheets.size(), 4u);
  EXPECT_EQ(book.sheets[0].title, "b");
  EXPECT_EQ(book.sheets[1].title, "notes");
  // Only the last extension is dropped from a title, and a name without one, such as plain, is
  // kept whole.
  EXPECT_EQ(book.sheets[2].title, "report.final");
  EXPECT_EQ(book.sheets[3].title, "plain");
  EXPECT_EQ(book.sheets[0].rows.at(0).at(1), (test_support::read_cell{"n", "2"}));
  EXPECT_EQ(book.sheets[1].rows.at(0).at(1).value, "x");
  EXPECT_EQ(book.sheets[3].rows.at(0).at(1), (test_support::read_cell{"b", "1"}));

  // One file in the current folder: the workbook too.
  auto here = run_tool(dir.path(), "", {"plain"});
  // The path is printed as the bare name, with no "./" before it.
  EXPECT_NE(workbook_in(here.out, ""), "") << here.out << here.err;
  EXPECT_EQ(here.exit_status, 0);
}

TEST(CommandLine, FilesThatFail) {
  scratch_folder dir("cli-files-bad");
  dir.write("in/a.csv", "1\n");
  dir.write("in/bad.csv", "1\n\n2,\"(1, 2)\"\n");
  const struct {
    std::vector<std::string> arguments;
    std::string err;
    int status;
  } cases[] = {
      {{"in/a.csv", "in/gone.csv"}, cli_error_prefix + "in/gone.csv: no such file or folder\n", 1},
      {{"in/a.csv", "./in/bad.csv"}, cli_error_prefix + "./in/bad.csv:3: field 2: (1, 2): a tuple cannot be stored in a cell\n", 1},
      {{"in/a.csv", "in"}, "csvmerge: 'in' is a folder: give one FOLDER alone, or FILEs\n" + usage_hint, 2},
      {{"-o", "in/a.csv", "in/bad.csv", "in/a.csv"},
       cli_error_prefix + "cannot save in/a.csv: it is one of the files to merge (in/a.csv); nothing was read or saved\n", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.err);
    auto run = run_tool(dir.path(), "", c.arguments);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.exit_status, c.status);
    // The readable a.csv must not lead to a workbook when the file beside it fails.
    EXPECT_EQ(scratch_folder::names_in(dir.path() / "in"), (std::vector<std::string>{"a.csv", "bad.csv"}));
  }
}

TEST(CommandLine, DoubleDashTakesAFolderNamedLikeAnOption) {
  scratch_folder dir("cli-dash");
  dir.write("-x/a.csv", "1\n");
  auto run = run_tool(dir.path(), "", {"--", "-x"});
  EXPECT_NE(workbook_in(run.out, "-x/"), "") << run.out;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.exit_status, 0);
  // Without it, -x is an option that does not exist.
  auto refused = run_tool(dir.path(), "", {"-x"});
  EXPECT_EQ(refused.err, "csvmerge: unknown option '-x'\n" + usage_hint);
  EXPECT_EQ(refused.exit_status, 2);
}

// These runs are refused for their arguments alone, with status 2. A folder has to stand alone, so
// naming the same one twice is refused, as is a folder after a file.
TEST(CommandLine, UsageErrors) {
  scratch_folder dir("cli-usage");
  dir.write("d/a.csv", "1\n");
  const struct {
    std::vector<std::string> arguments;
    std::string problem;
  } cases[] = {
      {{"--frobnicate", "d"}, "unknown option '--frobnicate'"},
      {{"d", "d"}, "'d' is a folder: give one FOLDER alone, or FILEs"},
      {{"d/a.csv", "d"}, "'d' is a folder: give one FOLDER alone, or FILEs"},
      {{"-q"}, "no FOLDER or FILE given"},
      {{"d", "-o"}, "option '-o' needs a FILE"},
      {{"--quiet=1", "d"}, "option '--quiet' takes no value"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.problem);
    auto run = run_tool(dir.path(), "", c.arguments);
    EXPECT_EQ(run.err, "csvmerge: " + c.problem + "\n" + usage_hint);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.exit_status, 2);
  }
  EXPECT_EQ(scratch_folder::names_in(dir.path() / "d"), (std::vector<std::string>{"a.csv"}));
}

TEST(CommandLine, HelpAndVersion) {
  scratch_folder dir("cli-help");
  for (const std::string option : {"-h", "--help"}) {
    auto help = run_tool(dir.path(), "", {option});
    EXPECT_TRUE(help.out.starts_with("Usage: csvmerge [OPTIONS] FOLDER|FILE...\n")) << help.out;
    for (const char* word : {"--output FILE", "--encoding NAME", "--delimiter CHAR", "--quiet", "--help",
                             "--version", "Exit status:"}) {
      // Only the presence of each word is checked, so the help text may be reworded freely as long
      // as its first line and these entries stay.
      EXPECT_NE(help.out.find(word), std::string::npos) << word;
    }
    EXPECT_EQ(help.err, "");
    EXPECT_EQ(help.exit_status, 0);
  }
  auto version = run_tool(dir.path(), "", {"--version"});
  // The number comes from the macro, so a new version needs no change here.
  EXPECT_EQ(version.out, std::string("csvmerge ") + CSVMERGE_VERSION + "\n");
  EXPECT_EQ(version.err, "");
  EXPECT_EQ(version.exit_status, 0);
}

}  // namespace
