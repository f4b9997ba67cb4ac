// The command line (src/app/command_line.cc): options, merges, help, version and usage.
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <new>
#include <regex>

#include "dialogue_texts.h"
#include "merge/input_names.h"
#include "run_error.h"

namespace {

// A compact text of a parsed command: "merge d output=x quiet", "help",
// "usage: unknown option '-x'".
std::string dump(const app::command& c) {
  // Every kind but a merge returns its text at once; a merge breaks out of the switch and has its
  // paths and options spelled out below.
  switch (c.what) {
    case app::command::kind::dialogue:
      return "dialogue";
    case app::command::kind::help:
      return "help";
    case app::command::kind::version:
      return "version";
    case app::command::kind::usage_error:
      // The problem is taken as the parser worded it. The "csvmerge: " in front and the usage hint
      // after it come only when the command is run, so the rows of the tables leave both out.
      return "usage: " + c.problem;
    case app::command::kind::merge:
      break;
  }
  // The words follow the order of the lines below, not that of the arguments: "--sort --dates
  // --split-rows --header --check dir" dumps as "merge dir check header split-rows dates sort".
  // Only what differs from the default is added, so a plain "merge dir" also states that no other
  // option shown here was set. A new option needs a line here, or no row can notice it.
  std::string text = "merge";
  for (const std::string& path : c.paths) text += " " + path;
  if (!c.options.output_path.empty()) text += " output=" + c.options.output_path;
  if (c.quiet) text += " quiet";
  // The command line's own default, auto, goes unsaid.
  if (c.options.encoding != merge::input_encoding::automatic) {
    // The label is the encoding's one settled name, whatever spelling was given: "latin-1" and
    // "ISO-8859-1" both come out as "iso-8859-1".
    text += " " + std::string(merge::encoding_label(c.options.encoding));
  }
  // The fallback is optional, and empty unless the option was given, so it is tested before it is
  // dereferenced.
  if (c.options.fallback_encoding) {
    text += " fallback=" + std::string(merge::encoding_label(*c.options.fallback_encoding));
  }
  // GoogleTest prints a character together with its code, a semicolon as "';' (59, 0x3B)" and a
  // tab as "'\t' (9)", so a row shows which byte was taken even where the byte is invisible.
  if (c.options.delimiter) text += " delimiter=" + testing::PrintToString(*c.options.delimiter);
  // A merge of the command line honours a sep= line unless told otherwise.
  switch (c.options.find_delimiter) {
    // No row expects this word, so a command line that left the search switched off would fail
    // even the plain "merge dir".
    case merge::delimiter_search::none: text += " commas-only"; break;
    case merge::delimiter_search::sep_line: break;
    // The delimiter and the search for one are separate fields, and both are dumped. When
    // "--delimiter ;" and "--delimiter=auto" are both given, the later one must therefore also
    // undo the field that the earlier one set, or its word would still show.
    case merge::delimiter_search::automatic: text += " delimiter=auto"; break;
  }
  switch (c.options.typing.numbers) {
    // The default style adds nothing, as with the encoding above. The switch has no default label,
    // so a compiler that warns about unhandled enumerators can point here when a style is added.
    case merge::number_style::field_language: break;
    case merge::number_style::decimal_comma: text += " decimal-comma"; break;
    case merge::number_style::thousands_comma: text += " thousands-comma"; break;
  }
  if (c.options.typing.plain) text += " plain";
  if (c.options.typing.trim) text += " trim";
  if (c.check) text += " check";
  if (c.options.keep_text) text += " keep-text";
  if (c.options.header) text += " header";
  if (c.options.split_rows) text += " split-rows";
  if (c.options.dates) text += " dates";
  if (c.options.sort) text += " sort";
  return text;
}

// What --encoding and --fallback-encoding take, as their usage errors say.
const std::string encodings_taken =
    "usage: option '--encoding' takes auto, ascii, utf-8, utf-16, utf-16le, utf-16be, windows-1250 to "
    "windows-1258, iso-8859-1, iso-8859-2, iso-8859-15, koi8-r, koi8-u, mac-roman or ibm850, not ";
// Like the text above, this ends in "not " and each row appends the refused value in its quotes,
// escaped where it holds control characters.
const std::string code_pages_taken =
    "usage: option '--fallback-encoding' takes a code page, windows-1250 to windows-1258, iso-8859-1, "
    "iso-8859-2, iso-8859-15, koi8-r, koi8-u, mac-roman or ibm850, not ";
// Here a row appends the name of the encoding in force, without quotes and in its settled form:
// "--encoding cp1250" is reported as windows-1250. The complaint is the same whichever of the two
// options comes first.
const std::string fallback_goes_with =
    "usage: option '--fallback-encoding' reads the files that are not UTF-8, so it goes with "
    "--encoding auto or utf-8, not ";

// One row of a table: the arguments as the parser gets them, without the program's name, so that
// an empty list is a start without arguments; and the text that dump() must make of the result.
struct parse_case {
  std::vector<std::string> arguments;
  std::string dump;
};

// Each row is parsed on its own with the rules for systems other than Windows, so the order of the
// rows does not matter. Only parsing is tested: no path is looked up, which is why "dir" and "-x"
// can stand as paths without existing.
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
    {{"--", "-o", "x"}, "merge -o x"},
    {{"-"}, "merge -"},
    {{"-", "a", "-"}, "usage: '-' (standard input) can be given once only: a second read finds it empty"},
    {{"-o", "-", "-"}, "merge - output=-"},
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
    {{"-q"}, "usage: no FOLDER or FILE given"},
    {{"-o", "x.xlsx"}, "usage: no FOLDER or FILE given"},
    {{"a", "b"}, "merge a b"},  // FILEs, in order
    {{"b.csv", "-q", "a.csv"}, "merge b.csv a.csv quiet"},
    {{"-x", "--help"}, "usage: unknown option '-x'"},  // taken in order
    // An argument is shown with its control characters escaped, so that
    // no escape sequence reaches the terminal.
    {{"--\x1B]0;x\a", "dir"}, "usage: unknown option '--\\x1B]0;x\\x07'"},
    {{"-\x1B", "dir"}, "usage: unknown option '-\\x1B'"},
    {{"--quiet\x1B=1", "dir"}, "usage: unknown option '--quiet\\x1B'"},
    // Encodings, their names in either case.
    {{"--encoding", "utf-8", "dir"}, "merge dir utf-8"},
    {{"--encoding=UTF-8", "dir"}, "merge dir utf-8"},
    {{"dir", "--encoding", "Windows-1252"}, "merge dir windows-1252"},
    {{"--encoding=latin-1", "dir"}, "merge dir iso-8859-1"},
    {{"--encoding=ISO-8859-1", "dir"}, "merge dir iso-8859-1"},
    {{"--encoding=ascii", "dir"}, "merge dir ascii"},
    {{"--encoding=auto", "dir"}, "merge dir"},
    {{"--encoding=utf-8", "--encoding=ascii", "dir"}, "merge dir ascii"},  // the last one counts
    {{"--encoding", "utf8", "dir"}, "merge dir utf-8"},
    {{"--encoding", "UTF-16", "dir"}, "merge dir utf-16"},
    {{"--encoding", "mac", "dir"}, "merge dir mac-roman"},
    {{"--encoding", "utf-32", "dir"}, encodings_taken + "'utf-32'"},
    {{"--encoding=\x1B[2J", "dir"}, encodings_taken + "'\\x1B[2J'"},
    // The fallback: a code page, for the files that are not UTF-8.
    {{"--fallback-encoding", "cp1252", "dir"}, "merge dir fallback=windows-1252"},
    {{"--fallback-encoding=KOI8-R", "--encoding", "utf-8", "dir"}, "merge dir utf-8 fallback=koi8-r"},
    {{"--fallback-encoding", "utf-16", "dir"}, code_pages_taken + "'utf-16'"},
    {{"--fallback-encoding", "auto", "dir"}, code_pages_taken + "'auto'"},
    {{"--fallback-encoding", "latin1", "--encoding", "ascii", "dir"}, fallback_goes_with + "ascii"},
    {{"--encoding", "cp1250", "--fallback-encoding", "latin1", "dir"}, fallback_goes_with + "windows-1250"},
    {{"dir", "--fallback-encoding"}, "usage: option '--fallback-encoding' needs a NAME"},
    {{"dir", "--encoding"}, "usage: option '--encoding' needs a NAME"},
    {{"--encoding=", "dir"}, "usage: option '--encoding' needs a NAME"},
    // Delimiters: a word for the tab, any other ASCII byte as itself.
    {{"--delimiter", ";", "dir"}, "merge dir delimiter=';' (59, 0x3B)"},
    {{"--delimiter=|", "dir"}, "merge dir delimiter='|' (124, 0x7C)"},
    {{"--delimiter", "tab", "dir"}, "merge dir delimiter='\\t' (9)"},
    {{"--delimiter", "\t", "dir"}, "merge dir delimiter='\\t' (9)"},
    {{"--delimiter", ",", "dir"}, "merge dir delimiter=',' (44, 0x2C)"},
    {{"--delimiter", "-", "dir"}, "merge dir delimiter='-' (45, 0x2D)"},  // a value, not an option
    {{"--delimiter", "\"", "dir"},
     "usage: option '--delimiter' takes 'auto', 'tab' or one ASCII character but the double quote, CR and LF, "
     "not '\"'"},
    {{"--delimiter", "\r", "dir"},
     "usage: option '--delimiter' takes 'auto', 'tab' or one ASCII character but the double quote, CR and LF, "
     "not '\\r'"},
    {{"--delimiter", "\n", "dir"},
     "usage: option '--delimiter' takes 'auto', 'tab' or one ASCII character but the double quote, CR and LF, "
     "not '\\n'"},
    {{"--delimiter", ";;", "dir"},
     "usage: option '--delimiter' takes 'auto', 'tab' or one ASCII character but the double quote, CR and LF, "
     "not ';;'"},
    {{"--delimiter", "\xC2\xA7", "dir"},  // one character, but not ASCII
     "usage: option '--delimiter' takes 'auto', 'tab' or one ASCII character but the double quote, CR and LF, "
     "not '\xC2\xA7'"},
    {{"--delimiter", "\xA7", "dir"},
     "usage: option '--delimiter' takes 'auto', 'tab' or one ASCII character but the double quote, CR and LF, "
     "not '\\xA7'"},
    {{"--delimiter", "auto", "dir"}, "merge dir delimiter=auto"},
    {{"--delimiter", ";", "--delimiter=auto", "dir"}, "merge dir delimiter=auto"},  // the last one counts
    {{"--delimiter=auto", "--delimiter", ";", "dir"}, "merge dir delimiter=';' (59, 0x3B)"},
    {{"--delimiter", "AUTO", "dir"},
     "usage: option '--delimiter' takes 'auto', 'tab' or one ASCII character but the double quote, CR and "
     "LF, not 'AUTO'"},
    {{"dir", "--delimiter"}, "usage: option '--delimiter' needs a CHAR"},
    {{"--delimiter=", "dir"}, "usage: option '--delimiter' needs a CHAR"},
    {{"--check", "dir"}, "merge dir check"},
    {{"dir", "--keep-text", "-q"}, "merge dir quiet keep-text"},
    {{"--keep-text", "--check", "-o", "x", "dir"}, "merge dir output=x check keep-text"},
    // Typing: one style of numbers, plain typing and trimming beside it.
    {{"--decimal-comma", "dir"}, "merge dir decimal-comma"},
    {{"--thousands-comma", "--plain", "dir", "--trim"}, "merge dir thousands-comma plain trim"},
    {{"--plain", "--keep-text", "dir"}, "merge dir plain keep-text"},
    {{"--decimal-comma", "--decimal-comma", "dir"}, "merge dir decimal-comma"},
    {{"--decimal-comma", "--thousands-comma", "dir"},
     "usage: option '--thousands-comma' cannot be combined with '--decimal-comma': 1,234 is a number "
     "in either, but not the same one"},
    {{"--plain=1", "dir"}, "usage: option '--plain' takes no value"},
    {{"--check=1", "dir"}, "usage: option '--check' takes no value"},
    {{"--keep-text=yes", "dir"}, "usage: option '--keep-text' takes no value"},
    {{"--header", "dir"}, "merge dir header"},
    {{"dir", "--split-rows"}, "merge dir split-rows"},
    {{"--dates", "a.csv", "b.csv"}, "merge a.csv b.csv dates"},
    {{"--sort", "dir"}, "merge dir sort"},
    {{"--sort", "--dates", "--split-rows", "--header", "--check", "dir"},
     "merge dir check header split-rows dates sort"},
    {{"--header=1", "dir"}, "usage: option '--header' takes no value"},
    {{"--split-rows=2", "dir"}, "usage: option '--split-rows' takes no value"},
    {{"--dates=iso", "dir"}, "usage: option '--dates' takes no value"},
    {{"--sort=natural", "dir"}, "usage: option '--sort' takes no value"},
    {{"--split", "dir"}, "usage: unknown option '--split'"},
    {{"--date", "dir"}, "usage: unknown option '--date'"},
    {{"--keep", "dir"}, "usage: unknown option '--keep'"},
    {{"--check"}, "usage: no FOLDER or FILE given"},
};

TEST(CommandLine, Parse) {
  for (const auto& c : posix_cases) {
    // Names the row in a failure message; without it, the rows would share one line number and
    // could not be told apart.
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    // The second argument, false, turns off the rules for Windows, under which "/?" would ask for
    // help.
    EXPECT_EQ(dump(app::parse_command_line(c.arguments, false)), c.dump);
  }
}

TEST(CommandLine, WindowsHelpSwitch) {
  // "/?" is a request for help wherever options are still read, even after a folder. After "--" it
  // is a path again, as "--help" is in the table above.
  const parse_case cases[] = {
      {{"/?"}, "help"},
      {{"dir", "/?"}, "help"},
      {{"--", "/?"}, "merge /?"},
      {{"C:\\data"}, "merge C:\\data"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    // The flag is passed in rather than taken from the platform, so both sets of rules are tested
    // on every system.
    EXPECT_EQ(dump(app::parse_command_line(c.arguments, true)), c.dump);
  }
}

// Runs a command against scripted actions and records both streams.
struct command_run {
  std::string out, err;
  // The tests expect 0, 1 or 2, so a status that was never set cannot pass for a result.
  int status = -1;
  // "folder|output|quiet" or "files a,b|output|quiet" of each merge call
  std::vector<std::string> merges;
};

// Runs the command of `arguments` with `actions`, its streams and status
// into `r`.
void run_into(command_run& r, const std::vector<std::string>& arguments,
              const app::merge_actions& actions) {
  // The command is parsed here too, so a test gives plain arguments and covers the way from them
  // to the streams and the status. They are read with the rules for systems other than Windows.
  r.status = app::run_command(app::parse_command_line(arguments, false), actions,
                              [&](std::string_view t) {
                                // Text is appended, so the outcome is the same whether a line
                                // arrives in one call or in several.
                                r.out += t;
                                // Tells run_command that the text was written. UnwrittenPathFails
                                // returns false here to play a standard output that fails.
                                return true;
                              },
                              [&](std::string_view t) { r.err += t; });
}

command_run run(const std::vector<std::string>& arguments,
                std::function<std::string(const std::string&)> merge_result) {
  // The merge action below refers to this object and to merge_result; both outlive the actions'
  // last call, as run_into returns only after the command has ended.
  command_run r;
  // "dir" and "other" are folders, "missing" is not there, the rest are files.
  app::merge_actions actions{
      [](const std::string& path) { return path != "missing"; },
      [&](const merge::merge_request& request, bool quiet) {
        // A request carries either a folder or a list of files. The folder's name is the text
        // unless there are files, which replace it.
        std::string what = request.folder;
        if (!request.files.empty()) {
          what = "files";
          // The text is still exactly "files" only before the first name, which therefore gets a
          // space and the later ones a comma: "files", then "files b.csv", then "files
          // b.csv,a.txt".
          for (const std::string& file : request.files) what += (what == "files" ? " " : ",") + file;
        }
        // The call is recorded before merge_result runs, so that a merge that throws is still
        // counted. The failure test relies on this to tell a merge that failed from one that never
        // began.
        r.merges.push_back(what + "|" + request.options.output_path + "|" + (quiet ? "quiet" : ""));
        return merge_result(what);
      },
      [](const std::string& path) { return path == "dir" || path == "other"; }};
  run_into(r, arguments, actions);
  return r;
}

using namespace test_support::dialogue_texts;

TEST(CommandLine, MergeSucceeds) {
  auto r = run({"-q", "-o", "x.xlsx", "dir"}, [](const std::string&) { return "x.xlsx"; });
  // What the merge action returns is the path of the saved workbook, and that path with a line end
  // is all that standard output gets, even with -q.
  EXPECT_EQ(r.out, "x.xlsx\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.merges, (std::vector<std::string>{"dir|x.xlsx|quiet"}));
}

TEST(CommandLine, FailuresWriteOneLineWithThePath) {
  // The first row has no merge function at all: a missing path must be reported before the merge
  // is called, hence its count of 0. The other rows throw from within the merge, each a different
  // kind of exception, down to an int that is no std::exception.
  const struct {
    std::vector<std::string> arguments;
    std::function<std::string(const std::string&)> merge;
    std::string err;
    std::size_t merges;
  } cases[] = {
      {{"missing"}, nullptr, "csvmerge: missing: no such file or folder\n", 0},
      {{"dir"},
       [](const std::string&) -> std::string {
         // Both a name and a path are given, and the message must use the path: "dir/a.csv:2:
         // field 1: ..." rather than "a.csv:2: ...".
         throw run_error(file_position{.name = "a.csv", .path = "dir/a.csv", .line = 2, .field = 1},
                         "byte 0xC3 is not ASCII");
       },
       "csvmerge: dir/a.csv:2: field 1: byte 0xC3 is not ASCII\n", 1},
      {{"dir"}, [](const std::string&) -> std::string { throw run_error(""); }, "csvmerge: \n", 1},
      {{"dir"}, [](const std::string&) -> std::string { throw std::bad_alloc(); },
       "csvmerge: out of memory\n", 1},
      {{"dir"}, [](const std::string&) -> std::string { throw std::length_error("too long"); },
       "csvmerge: unexpected failure: too long\n", 1},
      {{"dir"}, [](const std::string&) -> std::string { throw 42; },
       "csvmerge: unexpected failure\n", 1},
      {{"dir"}, [](const std::string&) -> std::string { throw run_error("two\nlines"); },
       "csvmerge: two\\nlines\n", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.err);
    auto r = run(c.arguments, c.merge);
    // The comparison covers the whole stream, so nothing may be written besides the one line. A
    // line end within a message is escaped to keep it so: "two", a line end and "lines" come out
    // as "two\nlines" with a visible backslash.
    EXPECT_EQ(r.err, c.err);
    // A script that reads the path from standard output must get nothing after a failure.
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.merges.size(), c.merges);
  }
}

// One folder is merged as a folder; anything else is a list of files, in
// the order given. A missing path fails before any merge; a folder among
// several paths is a usage error.
TEST(CommandLine, FolderOrFiles) {
  // The merge always succeeds here, so a status other than 0 comes from the check of the paths.
  auto ok = [](const std::string&) { return std::string("out.xlsx"); };
  const struct {
    std::vector<std::string> arguments;
    std::vector<std::string> merges;
    std::string err;
    int status;
  } cases[] = {
      {{"dir"}, {"dir||"}, "", 0},
      {{"a.csv"}, {"files a.csv||"}, "", 0},
      {{"b.csv", "a.txt", "-o", "x.xlsx"}, {"files b.csv,a.txt|x.xlsx|"}, "", 0},
      {{"a.csv", "missing", "b.csv"}, {}, "csvmerge: missing: no such file or folder\n", 1},
      {{"a.csv", "dir"}, {}, "csvmerge: 'dir' is a folder: give one FOLDER alone, or FILEs\n" + std::string(app::usage_hint), 2},
      {{"dir", "other"}, {}, "csvmerge: 'dir' is a folder: give one FOLDER alone, or FILEs\n" + std::string(app::usage_hint), 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    auto r = run(c.arguments, ok);
    // The recorded text is "what|output|quiet". With neither -o nor -q the last two parts are
    // empty, which gives "dir||"; an empty list means that the paths were refused before any
    // merge.
    EXPECT_EQ(r.merges, c.merges);
    EXPECT_EQ(r.err, c.err);
    // A path that is not there is a failure at run time, status 1. A folder among several paths is
    // a misuse of the command, status 2, and is followed by the usage hint.
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.status == 0 ? "out.xlsx\n" : "");
  }
}

// Standard output that cannot be written: one line, status 1.
TEST(CommandLine, UnwrittenPathFails) {
  // The two commands write to standard output at different points: the first after a merge that
  // has already saved its workbook, the second without any merge.
  const std::vector<std::vector<std::string>> runs = {{"dir"}, {"--help"}};
  for (const auto& arguments : runs) {
    SCOPED_TRACE(arguments[0]);
    command_run r;
    app::merge_actions actions{[](const std::string&) { return true; },
                               [](const merge::merge_request&, bool) { return std::string("dir/x.xlsx"); },
                               [](const std::string&) { return true; }};
    // Called directly and not through run_into, whose output function always reports success.
    r.status = app::run_command(app::parse_command_line(arguments, false), actions,
                                [](std::string_view) { return false; },
                                [&](std::string_view t) { r.err += t; });
    EXPECT_EQ(r.status, 1);
    // By now the workbook is saved, and its path could not be delivered where it was expected. The
    // message therefore carries the path, or the user would not learn where the file is. Help has
    // nothing of the kind to pass on.
    EXPECT_EQ(r.err, arguments[0] == "dir"
                         ? "csvmerge: cannot write the workbook's path to standard output; the workbook "
                           "was saved as dir/x.xlsx\n"
                         : "csvmerge: cannot write to standard output\n");
  }
}

// Runs a command whose merge calls `merge` with the request, against a
// folder "dir", and records both streams.
command_run run_merging(const std::vector<std::string>& arguments,
                        const std::function<void(const merge::merge_request&)>& merge) {
  // Unlike in run(), each path counts as an existing folder and the calls are not recorded, so
  // merges in the result stays empty.
  app::merge_actions actions{
      [](const std::string&) { return true; },
      [&](const merge::merge_request& request, bool) {
        // The callback gets the request itself, so a test can call the functions in its options
        // just as a merge would while it runs.
        merge(request);
        return std::string("dir/x.xlsx");
      },
      [](const std::string&) { return true; }};
  command_run r;
  run_into(r, arguments, actions);
  return r;
}

// A merge's warnings go to standard error, one line each, and leave the
// outcome alone.
TEST(CommandLine, WarningsAreLinesOnStandardError) {
  // Kept by the test itself, because run_merging records no calls.
  std::vector<std::string> merges;
  const command_run r = run_merging({"dir"}, [&](const merge::merge_request& request) {
    merges.push_back(request.folder);
    request.options.warning("a.csv: first");
    request.options.notice("a.csv:3: noticed");
    request.options.warning("b.csv: second");
  });
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "dir/x.xlsx\n");
  // A warning is marked as such, while a notice gets only the program's name. The lines stand in
  // the order of the calls, the notice between the two warnings.
  EXPECT_EQ(r.err, "csvmerge: warning: a.csv: first\ncsvmerge: a.csv:3: noticed\n"
                   "csvmerge: warning: b.csv: second\n");
  EXPECT_EQ(merges, (std::vector<std::string>{"dir"}));
}

// The date cells of each file, one line on standard error per file that
// has any, after the merge; the outcome is the merge's.
TEST(CommandLine, DateCountsAreLinesOnStandardError) {
  // The counts 1 and 1234 cover the singular and the plural wording, and show that a large number
  // is written without a thousands separator.
  const command_run r = run_merging({"--dates", "dir"}, [](const merge::merge_request& request) {
    request.options.date_cells("dir/a.csv", 1);
    request.options.date_cells("dir/b.csv", 1234);
  });
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "dir/x.xlsx\n");
  EXPECT_EQ(r.err, "csvmerge: dir/a.csv: 1 cell stored as a date\n"
                   "csvmerge: dir/b.csv: 1234 cells stored as dates\n");
}

TEST(CommandLine, HelpVersionAndUsageErrors) {
  // If a merge were started all the same, run_command would turn this exception into an
  // "unexpected failure" line and status 1, and the checks of the status below would fail.
  auto never = [](const std::string&) -> std::string { throw std::logic_error("no merge expected"); };
  auto help = run({"--help"}, never);
  EXPECT_EQ(help.out, app::help_text());
  EXPECT_EQ(help.err, "");
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(help.out.starts_with("Usage: csvmerge [OPTIONS] FOLDER|FILE...\n"));

  auto version = run({"--version"}, never);
  // regex_match must match the whole text, so this demands exactly one line with a version of
  // three numbers, and yet need not change with each release.
  EXPECT_TRUE(std::regex_match(version.out, std::regex("csvmerge [0-9]+\\.[0-9]+\\.[0-9]+\n"))) << version.out;
  EXPECT_EQ(version.status, 0);

  auto usage = run({"a.csv", "-x"}, never);
  EXPECT_EQ(usage.out, "");
  // The problem comes first, then the usage line and the pointer to --help. This is spelled out in
  // full here, whereas FolderOrFiles takes the hint from app::usage_hint.
  EXPECT_EQ(usage.err,
            "csvmerge: unknown option '-x'\n"
            "Usage: csvmerge [OPTIONS] FOLDER|FILE...\n"
            "Try 'csvmerge --help' for more information.\n");
  EXPECT_EQ(usage.status, 2);
  EXPECT_TRUE(usage.merges.empty());
}

// An entry's text starts in the second column and wraps at its spaces; names
// too wide for the first column leave it to the next line.
TEST(CommandLine, HelpEntriesWrapAtSpaces) {
  // Exactly as long as the widest text that still fits on one line. The rows add to it: " k" sends
  // a new word to the next line, while "j" lengthens the last word to "jjj" and so moves that word
  // as a whole, leaving the first 44 characters.
  const std::string words47 = "aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jj";  // 47 characters
  // Continuation lines take their indent from help_column, but the first lines are spelled out
  // with 24 columns before the text: "  --" and 20 spaces. A change of the column means changing
  // those rows as well.
  const std::string indent(app::help_column, ' ');
  // The names are given without the entry's own indent of two spaces. Four leading spaces fill the
  // place of a missing short option, so that long names line up. "    --twenty-columns" is 20
  // wide: with the indent that makes 22, which just leaves two spaces before column 24. The next
  // row's names are 22 wide and reach that column, so their text starts on the next line.
  const struct {
    std::string names, text, entry;
  } cases[] = {
      {"-q, --quiet", "show no progress line", "  -q, --quiet           show no progress line\n"},
      {"    --version", "x", "      --version         x\n"},
      // A line ends by help_line_end, the last word on it included.
      {"--", words47, "  --" + std::string(20, ' ') + words47 + "\n"},
      {"--", words47 + " k", "  --" + std::string(20, ' ') + words47 + "\n" + indent + "k\n"},
      {"--", words47 + "j", "  --" + std::string(20, ' ') + words47.substr(0, 44) + "\n" + indent +
                                "jjj\n"},
      // A word longer than a line stands alone on its line.
      {"--", std::string(50, 'w') + " x",
       "  --" + std::string(20, ' ') + std::string(50, 'w') + "\n" + indent + "x\n"},
      // Names that leave no two spaces before the text.
      {"    --twenty-columns", "x", "      --twenty-columns  x\n"},
      {"    --twenty-one-colum", "x", "      --twenty-one-colum\n" + indent + "x\n"},
      {"    --fallback-encoding NAME", words47 + " k",
       "      --fallback-encoding NAME\n" + indent + words47 + "\n" + indent + "k\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.names + " " + c.text);
    EXPECT_EQ(app::help_entry(c.names, c.text), c.entry);
  }
}

// Every line of the help fits a narrow terminal.
TEST(CommandLine, HelpLinesFitEightyColumns) {
  std::string_view help = app::help_text();
  // This must stop the test, not just record a failure. Without a final line end, find() below
  // would return npos for the last line, npos + 1 would wrap round to 0, and the loop would start
  // over without end.
  ASSERT_TRUE(help.ends_with('\n'));
  std::size_t start = 0;
  while (start < help.size()) {
    std::size_t end = help.find('\n', start);
    // The length leaves out the line end, and 79 keeps the last of 80 columns free. It is counted
    // in bytes, which equals columns as long as the help is plain ASCII.
    EXPECT_LE(end - start, 79u) << help.substr(start, end - start);
    start = end + 1;
  }
}

}  // namespace
