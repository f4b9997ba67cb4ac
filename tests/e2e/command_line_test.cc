// The built tool run as a script runs it: `csvmerge [OPTIONS] FOLDER`, with
// exact standard output, standard error and exit status.
#include <gtest/gtest.h>

#include <filesystem>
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
const std::string usage_hint =
    "Usage: csvmerge [OPTIONS] FOLDER\nTry 'csvmerge --help' for more information.\n";
const std::regex workbook_name("[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{4}\\.xlsx");

// The one line of a successful run, less the folder: the workbook's name.
std::string workbook_in(const std::string& out, const std::string& folder) {
  if (!out.starts_with(folder) || !out.ends_with(".xlsx\n")) return "";
  std::string name = out.substr(folder.size(), out.size() - folder.size() - 1);
  return std::regex_match(name, workbook_name) ? name : "";
}

TEST(CommandLine, MergePrintsTheWorkbookPathAlone) {
  scratch_folder dir("cli-merge");
  dir.write("data/a.csv", "1,x\n");
  dir.write("data/b.csv", "True\n");
  for (const auto& arguments : std::vector<std::vector<std::string>>{
           {(dir.path() / "data").string()}, {"-q", "data/"}, {"data", "--quiet"}}) {
    SCOPED_TRACE(testing::PrintToString(arguments));
    // Nothing is read from standard input, and nothing asked.
    auto run = run_tool(dir.path(), "not read\n", arguments);
    std::string typed = arguments[0] == "-q" ? arguments[1] : arguments[0];
    std::string folder = typed.ends_with('/') ? typed : typed + "/";
    std::string name = workbook_in(run.out, folder);
    ASSERT_NE(name, "") << run.out;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.exit_status, 0);
    auto book = test_support::read_xlsx((dir.path() / "data" / name).string());
    ASSERT_EQ(book.sheets.size(), 2u);
  }
}

TEST(CommandLine, FailureIsOneErrorLineAndNothingSaved) {
  scratch_folder dir("cli-fail");
  dir.write("empty/notes.txt", "1\n");
  dir.write("a-file", "1\n");
  const struct {
    std::vector<std::string> arguments;
    std::string err;  // a trailing '*' stands for the rest of the line
  } cases[] = {
      {{"missing"}, error_prefix + missing},
      {{""}, error_prefix + missing},
      {{"a-file"}, error_prefix + "cannot list the folder a-file: Not a directory\n"},
      {{"empty"}, error_prefix + "cannot save empty/*"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.err);
    auto run = run_tool(dir.path(), "", c.arguments);
    if (c.err.ends_with('*')) {
      EXPECT_EQ(run.err.substr(0, c.err.size() - 1), c.err.substr(0, c.err.size() - 1)) << run.err;
      EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
      EXPECT_TRUE(run.err.ends_with("\n"));
    } else {
      EXPECT_EQ(run.err, c.err);
    }
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.exit_status, 1);
  }
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"a-file", "empty"}));
  EXPECT_EQ(scratch_folder::names_in(dir.path() / "empty"), (std::vector<std::string>{"notes.txt"}));
}

TEST(CommandLine, OutputReplacesAnExistingFile) {
  scratch_folder dir("cli-output");
  dir.write("in/a.csv", "7\n");
  dir.write("out/report.xlsx", "an older report");
  for (const auto& arguments : std::vector<std::vector<std::string>>{
           {"-o", "out/report.xlsx", "in"}, {"in", "--output=out/report.xlsx"}}) {
    SCOPED_TRACE(testing::PrintToString(arguments));
    auto run = run_tool(dir.path(), "", arguments);
    EXPECT_EQ(run.out, "out/report.xlsx\n");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.exit_status, 0);
    auto book = test_support::read_xlsx((dir.path() / "out/report.xlsx").string());
    ASSERT_EQ(book.sheets.size(), 1u);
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
  std::mt19937 random(7);
  for (int file = 0; file < 3; ++file) {
    std::string csv;
    for (int row = 0; row < 60000; ++row) {
      csv += std::to_string(random() % 100000) + "," + std::to_string(random() % 1000) + ".25,";
      for (int i = 0; i < 12; ++i) csv += static_cast<char>('a' + random() % 26);
      csv += row % 3 == 0 ? ",repeated\n" : ",True\n";
    }
    dir.write("in/" + std::to_string(file) + ".csv", csv);
  }
  dir.write("out/kept", "");  // the folder for the workbooks
  for (const char* name : {"out/1.xlsx", "out/2.xlsx"}) {
    const auto run = run_tool(dir.path(), "", {"-o", name, "in"});
    ASSERT_EQ(run.exit_status, 0) << run.err;
  }
  const std::string first = xlsx_test::read_file(dir.path() / "out/1.xlsx");
  ASSERT_GT(first.size(), 2u << 20) << "too small for many pieces";
  EXPECT_TRUE(first == xlsx_test::read_file(dir.path() / "out/2.xlsx"));
}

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
    EXPECT_EQ(run.err, error_prefix + c.err + "\n");
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.exit_status, 1);
  }
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"in"}));
  EXPECT_EQ(scratch_folder::names_in(dir.path() / "in"), (std::vector<std::string>{"a.csv"}));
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

TEST(CommandLine, UsageErrors) {
  scratch_folder dir("cli-usage");
  dir.write("d/a.csv", "1\n");
  const struct {
    std::vector<std::string> arguments;
    std::string problem;
  } cases[] = {
      {{"--frobnicate", "d"}, "unknown option '--frobnicate'"},
      {{"d", "d"}, "more than one FOLDER: 'd' and 'd'"},
      {{"-q"}, "no FOLDER given"},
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
    EXPECT_TRUE(help.out.starts_with("Usage: csvmerge [OPTIONS] FOLDER\n")) << help.out;
    for (const char* word : {"--output FILE", "--quiet", "--help", "--version", "Exit status:"}) {
      EXPECT_NE(help.out.find(word), std::string::npos) << word;
    }
    EXPECT_EQ(help.err, "");
    EXPECT_EQ(help.exit_status, 0);
  }
  auto version = run_tool(dir.path(), "", {"--version"});
  EXPECT_EQ(version.out, std::string("csvmerge ") + CSVMERGE_VERSION + "\n");
  EXPECT_EQ(version.err, "");
  EXPECT_EQ(version.exit_status, 0);
}

}  // namespace
