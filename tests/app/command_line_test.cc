#include "app/command_line.h"

#include <gtest/gtest.h>

#include <new>
#include <regex>

#include "dialogue_texts.h"
#include "run_error.h"

namespace {

// A compact text of a parsed command: "merge d output=x quiet", "help",
// "usage: unknown option '-x'".
std::string dump(const app::command& c) {
  switch (c.what) {
    case app::command::kind::dialogue:
      return "dialogue";
    case app::command::kind::help:
      return "help";
    case app::command::kind::version:
      return "version";
    case app::command::kind::usage_error:
      return "usage: " + c.problem;
    case app::command::kind::merge:
      break;
  }
  std::string text = "merge " + c.folder;
  if (!c.output.empty()) text += " output=" + c.output;
  if (c.quiet) text += " quiet";
  if (c.check) text += " check";
  if (c.keep_text) text += " keep-text";
  return text;
}

struct parse_case {
  std::vector<std::string> arguments;
  std::string dump;
};

const parse_case posix_cases[] = {
    {{}, "dialogue"},
    {{"dir"}, "merge dir"},
    {{"my folder"}, "merge my folder"},
    {{"-q", "dir"}, "merge dir quiet"},
    {{"dir", "--quiet"}, "merge dir quiet"},  // options may follow FOLDER
    {{"-o", "x.xlsx", "dir"}, "merge dir output=x.xlsx"},
    {{"-ox.xlsx", "dir"}, "merge dir output=x.xlsx"},
    {{"--output", "x.xlsx", "dir"}, "merge dir output=x.xlsx"},
    {{"--output=x.xlsx", "dir"}, "merge dir output=x.xlsx"},
    {{"dir", "-qo", "x.xlsx"}, "merge dir output=x.xlsx quiet"},
    {{"-qox.xlsx", "dir"}, "merge dir output=x.xlsx quiet"},
    {{"-o", "a", "-o", "b", "dir"}, "merge dir output=b"},  // the last one counts
    {{"-o", "-q", "dir"}, "merge dir output=-q"},          // -o takes the next argument whole
    {{"--", "-x"}, "merge -x"},
    {{"-q", "--", "--help"}, "merge --help quiet"},
    {{"--", "-o", "x"}, "usage: more than one FOLDER: '-o' and 'x'"},
    {{"-"}, "merge -"},
    {{"/?"}, "merge /?"},  // a folder like any other outside Windows
    {{"-h"}, "help"},
    {{"--help"}, "help"},
    {{"dir", "-qh"}, "help"},
    {{"--version"}, "version"},
    {{"dir", "--version"}, "version"},
    {{"-x", "dir"}, "usage: unknown option '-x'"},
    {{"-qx", "dir"}, "usage: unknown option '-x'"},
    {{"--frobnicate", "dir"}, "usage: unknown option '--frobnicate'"},
    {{"--out", "x", "dir"}, "usage: unknown option '--out'"},
    {{"--frobnicate=1", "dir"}, "usage: unknown option '--frobnicate'"},
    {{"--quiet=yes", "dir"}, "usage: option '--quiet' takes no value"},
    {{"--help=1"}, "usage: option '--help' takes no value"},
    {{"dir", "-o"}, "usage: option '-o' needs a FILE"},
    {{"-o", "", "dir"}, "usage: option '-o' needs a FILE"},
    {{"dir", "--output"}, "usage: option '--output' needs a FILE"},
    {{"--output=", "dir"}, "usage: option '--output' needs a FILE"},
    {{"-q"}, "usage: no FOLDER given"},
    {{"-o", "x.xlsx"}, "usage: no FOLDER given"},
    {{"a", "b"}, "usage: more than one FOLDER: 'a' and 'b'"},
    {{"-x", "--help"}, "usage: unknown option '-x'"},  // taken in order
    {{"--check", "dir"}, "merge dir check"},
    {{"dir", "--keep-text", "-q"}, "merge dir quiet keep-text"},
    {{"--keep-text", "--check", "-o", "x", "dir"}, "merge dir output=x check keep-text"},
    {{"--check=1", "dir"}, "usage: option '--check' takes no value"},
    {{"--keep-text=yes", "dir"}, "usage: option '--keep-text' takes no value"},
    {{"--keep", "dir"}, "usage: unknown option '--keep'"},
    {{"--check"}, "usage: no FOLDER given"},
};

TEST(CommandLine, Parse) {
  for (const auto& c : posix_cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    EXPECT_EQ(dump(app::parse_command_line(c.arguments, false)), c.dump);
  }
}

TEST(CommandLine, WindowsHelpSwitch) {
  const parse_case cases[] = {
      {{"/?"}, "help"},
      {{"dir", "/?"}, "help"},
      {{"--", "/?"}, "merge /?"},
      {{"C:\\data"}, "merge C:\\data"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    EXPECT_EQ(dump(app::parse_command_line(c.arguments, true)), c.dump);
  }
}

// Runs a command against scripted actions and records both streams.
struct command_run {
  std::string out, err;
  int status = -1;
  std::vector<std::string> merges;  // "folder|output|quiet" of each merge call
};

command_run run(const std::vector<std::string>& arguments,
                std::function<std::string(const std::string&)> merge_result) {
  command_run r;
  app::command_actions actions{
      [](const std::string& path) { return path != "missing"; },
      [&](const app::command& cmd, const app::kept_report&) {
        r.merges.push_back(cmd.folder + "|" + cmd.output + "|" + (cmd.quiet ? "quiet" : ""));
        return merge_result(cmd.folder);
      },
      nullptr};
  r.status = app::run_command(app::parse_command_line(arguments, false), actions,
                              [&](std::string_view t) { r.out += t; },
                              [&](std::string_view t) { r.err += t; });
  return r;
}

using namespace test_support::dialogue_texts;

TEST(CommandLine, MergeSucceeds) {
  auto r = run({"-q", "-o", "x.xlsx", "dir"}, [](const std::string&) { return "x.xlsx"; });
  EXPECT_EQ(r.out, "x.xlsx\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.merges, (std::vector<std::string>{"dir|x.xlsx|quiet"}));
}

TEST(CommandLine, FailuresWriteTheDialoguesErrorLine) {
  const struct {
    std::vector<std::string> arguments;
    std::function<std::string(const std::string&)> merge;
    std::string err;
    std::size_t merges;
  } cases[] = {
      {{"missing"}, nullptr, error_prefix + missing, 0},
      {{"dir"},
       [](const std::string&) -> std::string { throw run_error("a.csv: line 2: byte 0xC3 is not ASCII"); },
       error_prefix + "a.csv: line 2: byte 0xC3 is not ASCII\n", 1},
      {{"dir"}, [](const std::string&) -> std::string { throw run_error(""); }, error_prefix + "\n", 1},
      {{"dir"}, [](const std::string&) -> std::string { throw std::bad_alloc(); },
       error_prefix + "out of memory\n", 1},
      {{"dir"}, [](const std::string&) -> std::string { throw std::length_error("too long"); },
       error_prefix + "unexpected failure: too long\n", 1},
      {{"dir"}, [](const std::string&) -> std::string { throw 42; },
       error_prefix + "unexpected failure\n", 1},
      {{"dir"}, [](const std::string&) -> std::string { throw run_error("two\nlines"); },
       error_prefix + "two\\nlines\n", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.err);
    auto r = run(c.arguments, c.merge);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.merges.size(), c.merges);
  }
}

TEST(CommandLine, HelpVersionAndUsageErrors) {
  auto never = [](const std::string&) -> std::string { throw std::logic_error("no merge expected"); };
  auto help = run({"--help"}, never);
  EXPECT_EQ(help.out, app::help_text());
  EXPECT_EQ(help.err, "");
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(help.out.starts_with("Usage: csvmerge [OPTIONS] FOLDER\n"));

  auto version = run({"--version"}, never);
  EXPECT_TRUE(std::regex_match(version.out, std::regex("csvmerge [0-9]+\\.[0-9]+\\.[0-9]+\n"))) << version.out;
  EXPECT_EQ(version.status, 0);

  auto usage = run({"a", "b"}, never);
  EXPECT_EQ(usage.out, "");
  EXPECT_EQ(usage.err,
            "csvmerge: more than one FOLDER: 'a' and 'b'\n"
            "Usage: csvmerge [OPTIONS] FOLDER\n"
            "Try 'csvmerge --help' for more information.\n");
  EXPECT_EQ(usage.status, 2);
  EXPECT_TRUE(usage.merges.empty());
}

// Every line of the help fits a narrow terminal.
TEST(CommandLine, HelpLinesFitEightyColumns) {
  std::string_view help = app::help_text();
  ASSERT_TRUE(help.ends_with('\n'));
  std::size_t start = 0;
  while (start < help.size()) {
    std::size_t end = help.find('\n', start);
    EXPECT_LE(end - start, 79u) << help.substr(start, end - start);
    start = end + 1;
  }
}

}  // namespace
