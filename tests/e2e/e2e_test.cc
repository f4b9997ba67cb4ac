// The built tool driven through its dialogue, with workbooks read back by an
// independent reader.
#include <gtest/gtest.h>

#include <chrono>
#include <algorithm>
#include <regex>
#include <set>
#include <signal.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "dialogue_texts.h"
#include "tool_runner.h"
#include "xlsx_reader.h"

namespace {

using e2e::run_tool;
using e2e::scratch_folder;
using test_support::read_cell;

using namespace test_support::dialogue_texts;

// The tail of a successful transcript, and the workbook path it names.
std::string success_tail(const std::string& out, std::string* outpath) {
  static const std::regex tail(
      output_message + "(.*/[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{4}\\.xlsx)\n" +
      std::regex_replace(closing, std::regex(R"([*"])"), R"(\$&)") + "$");
  std::smatch m;
  if (!std::regex_search(out, m, tail)) return "";
  *outpath = m[1];
  return m[0];
}

read_cell num(const std::string& v) { return {"n", v}; }
read_cell text(const std::string& v) { return {"s", v}; }
read_cell boolean(bool b) { return {"b", b ? "1" : "0"}; }

TEST(Tool, MergesEveryCsvIntoOneWorkbook) {
  scratch_folder dir("merges");
  dir.write("a.csv", "1,x,3.25\r\nTrue,None,\"q,\"\"uoted\"\"\"\r\n\r\n-7, 7,007\r\n");
  dir.write("b.csv", "0x1F,1e400,1_000\n");
  dir.write("notes.txt", "1,2\n");
  dir.write("data.CSV", "1\n");
  auto run = run_tool(dir.path(), "/no/such/folder\n" + dir.path().string() + "\n\n");
  std::string outpath;
  std::string tail = success_tail(run.out, &outpath);
  ASSERT_NE(tail, "") << run.out;
  EXPECT_EQ(run.out, prompt + missing + prompt + tail);
  EXPECT_EQ(outpath.substr(0, dir.path().string().size() + 1), dir.path().string() + "/");
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.err, "");

  auto book = test_support::read_xlsx(outpath);
  ASSERT_EQ(book.sheets.size(), 2u);
  // Sheets follow the folder listing, which need not be alphabetical.
  std::set<std::string> titles{book.sheets[0].title, book.sheets[1].title};
  EXPECT_EQ(titles, (std::set<std::string>{"a", "b"}));
  const auto& a = book.sheets[0].title == "a" ? book.sheets[0] : book.sheets[1];
  const auto& b = book.sheets[0].title == "a" ? book.sheets[1] : book.sheets[0];
  ASSERT_EQ(a.rows.size(), 4u);
  EXPECT_EQ(a.rows[0], (std::map<std::uint32_t, read_cell>{{1, num("1")}, {2, text("x")}, {3, num("3.25")}}));
  EXPECT_EQ(a.rows[1], (std::map<std::uint32_t, read_cell>{{1, boolean(true)}, {3, text("q,\"uoted\"")}}));
  EXPECT_TRUE(a.rows[2].empty());
  EXPECT_EQ(a.rows[3], (std::map<std::uint32_t, read_cell>{{1, num("-7")}, {2, text(" 7")}, {3, text("007")}}));
  ASSERT_EQ(b.rows.size(), 1u);
  EXPECT_EQ(b.rows[0], (std::map<std::uint32_t, read_cell>{{1, num("31")}, {2, text("inf")}, {3, num("1000")}}));
}

TEST(Tool, FailedAttemptsAreReportedAndAskedAgain) {
  scratch_folder bad("bad");
  bad.write("ok.csv", "1\n");
  bad.write("sales.csv", "1,2\n3,caf\xC3\xA9\n");
  scratch_folder empty("empty");
  empty.write("readme.txt", "x");
  scratch_folder good("good");
  good.write("g.csv", "5\n");
  std::string input = bad.path().string() + "\n" + bad.path().string() + "\n" + empty.path().string() +
                      "\n" + (good.path() / "g.csv").string() + "\n" + good.path().string() + "\nbye\n";
  auto run = run_tool(good.path(), input);
  std::string outpath;
  std::string tail = success_tail(run.out, &outpath);
  ASSERT_NE(tail, "") << run.out;
  std::string not_ascii =
      error_prefix + "sales.csv: line 2, field 2: byte 0xC3 is not ASCII: 0xC3 0xA9 is U+00E9 in UTF-8" +
      unicode_hint + "\n";
  std::string expected_start = prompt + not_ascii + prompt + not_ascii + prompt + error_prefix;
  ASSERT_EQ(run.out.substr(0, expected_start.size()), expected_start) << run.out;
  // The rest: the empty folder's save failure, the listing failure of a file, then success.
  std::string rest = run.out.substr(expected_start.size());
  auto lines_before_tail = rest.substr(0, rest.size() - tail.size());
  EXPECT_EQ(std::count(lines_before_tail.begin(), lines_before_tail.end(), '\n'), 2) << rest;
  EXPECT_NE(lines_before_tail.find("\n" + prompt + error_prefix), std::string::npos) << rest;
  EXPECT_EQ(lines_before_tail.substr(lines_before_tail.size() - prompt.size()), prompt);
  EXPECT_EQ(run.exit_status, 0);
  // Nothing of a failed attempt survives.
  EXPECT_EQ(bad.names(), (std::vector<std::string>{"ok.csv", "sales.csv"}));
  EXPECT_EQ(empty.names(), (std::vector<std::string>{"readme.txt"}));
  EXPECT_EQ(good.names().size(), 2u);
}

TEST(Tool, RefusedValueNamesFileLineAndField) {
  scratch_folder dir("refused");
  dir.write("sales.csv", "a,b\n\"multi\nline\",\"[1, 2]\"\n");
  auto run = run_tool(dir.path(), dir.path().string() + "\n");
  EXPECT_EQ(run.out, prompt + error_prefix +
                         "sales.csv: line 2, field 2: [1, 2]: a list cannot be stored in a cell\n" +
                         prompt);
  EXPECT_NE(run.exit_status, 0);
  EXPECT_NE(run.err, "");
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"sales.csv"}));
}

// The dialogue's ERROR line escapes what a terminal would act on: a C1
// control (U+0085, a line end) and a bidirectional override (U+202E) in a
// file's name, an escape character in a field's text. (The dialogue reads
// ASCII, so no field there holds a character beyond it.)
TEST(Tool, ErrorLineEscapesControlCharacters) {
  scratch_folder dir("escaped");
  dir.write("a\xC2\x85" "b\xE2\x80\xAE.csv", "x,\"['\x1B[2J', 1]\"\n");
  auto run = run_tool(dir.path(), dir.path().string() + "\n");
  EXPECT_EQ(run.out, prompt + error_prefix +
                         "a\\u0085b\\u202E.csv: line 1, field 2: ['\\x1B[2J', 1]: a list cannot be "
                         "stored in a cell\n" +
                         prompt);
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"a\xC2\x85" "b\xE2\x80\xAE.csv"}));
}

// Memory running out ends the attempt like any failure: one ERROR line,
// nothing saved, the question again; a later attempt that fits succeeds.
TEST(Tool, OutOfMemoryIsAFailedAttempt) {
#ifdef CSVMERGE_SANITIZED
  GTEST_SKIP() << "AddressSanitizer cannot run under a memory limit";
#endif
  scratch_folder big("memory");
  // One field of half a million additions: well-formed, no literal, and
  // read into a syntax tree of a million nodes, far beyond the limit.
  std::string sum = "1";
  for (int i = 1; i < (1 << 19); ++i) sum += "+1";
  big.write("big.csv", "a," + sum + "\n");
  scratch_folder small("fits");
  small.write("s.csv", "1\n");
  e2e::tool_setup setup;
  setup.address_space = 64 << 20;
  auto run = run_tool(big.path(), big.path().string() + "\n" + small.path().string() + "\n\n",
                      {}, setup);
  std::string outpath;
  std::string tail = success_tail(run.out, &outpath);
  ASSERT_NE(tail, "") << run.out << run.err;
  EXPECT_EQ(run.out, prompt + error_prefix + "big.csv: line 1: out of memory\n" + prompt + tail);
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(big.names(), (std::vector<std::string>{"big.csv"}));
  EXPECT_EQ(test_support::read_xlsx(outpath).sheets.at(0).rows.at(0).at(1), num("1"));
}

TEST(Tool, RelativePathAndTypedPathTakenAsTyped) {
  scratch_folder dir("relative");
  dir.write("sub/r.csv", "1\n");
  auto run = run_tool(dir.path(), " sub\n\"sub\"\nsub/\n\n");
  std::string outpath;
  std::string tail = success_tail(run.out, &outpath);
  ASSERT_NE(tail, "") << run.out;
  EXPECT_EQ(run.out, prompt + missing + prompt + missing + prompt + tail);
  // A path that already ends in a separator gets none added.
  EXPECT_EQ(outpath.substr(0, 4), "sub/");
  EXPECT_NE(outpath[4], '/');
  EXPECT_EQ(test_support::read_xlsx((dir.path() / outpath).string()).sheets.at(0).title, "r");
}

// File names that differ only in case, in scripts beyond ASCII, get titles
// that differ beyond case: the second of each pair is numbered, whichever
// the folder lists first.
TEST(Tool, TitlesEqualIgnoringCaseAreNumbered) {
  scratch_folder dir("fold");
  const std::pair<std::string, std::string> pairs[] = {
      {"\xE1\xBA\xA0", "\xE1\xBA\xA1"},  // Ạ ạ
      {"\xEF\xBC\xA1", "\xEF\xBD\x81"},  // Ａ ａ
      {"\xD4\xB1", "\xD5\xA1"},          // Ա ա
      {"\xC7\x85", "\xC7\x86"},          // ǅ ǆ
      {"\xEF\xAC\x80", "FF"},            // ﬀ FF
  };
  for (const auto& [first, second] : pairs) {
    dir.write(first + ".csv", "1\n");
    dir.write(second + ".csv", "2\n");
  }
  auto run = run_tool(dir.path(), dir.path().string() + "\n\n");
  std::string outpath;
  ASSERT_NE(success_tail(run.out, &outpath), "") << run.out;
  std::set<std::string> titles;
  for (const auto& sheet : test_support::read_xlsx(outpath).sheets) titles.insert(sheet.title);
  EXPECT_EQ(titles.size(), 10u);
  for (const auto& [first, second] : pairs) {
    EXPECT_TRUE((titles.count(first) && titles.count(second + " (2)")) ||
                (titles.count(second) && titles.count(first + " (2)")))
        << first << " " << second;
  }
}

TEST(Tool, SecondMergeInTheSameMinuteReplacesTheFirst) {
  scratch_folder dir("twice");
  dir.write("t.csv", "1\n");
  auto first = run_tool(dir.path(), dir.path().string() + "\n\n");
  dir.write("t.csv", "2\n");
  auto second = run_tool(dir.path(), dir.path().string() + "\n\n");
  std::string p1, p2;
  ASSERT_NE(success_tail(first.out, &p1), "");
  ASSERT_NE(success_tail(second.out, &p2), "");
  if (p1 != p2) GTEST_SKIP() << "the minute turned between the two runs";
  EXPECT_EQ(dir.names().size(), 2u);
  EXPECT_EQ(test_support::read_xlsx(p2).sheets.at(0).rows.at(0).at(1), num("2"));
}

// String literals with escapes, and texts that look like the format's own
// _xHHHH_ escape, come back exactly.
TEST(Tool, EscapedTextReadsBackExactly) {
  scratch_folder dir("escapes");
  dir.write("e.csv",
            "'\\x07bell','_x0041_','tab\\there','cr\\rlf\\n','\\N{BULLET} \\u00e9\\U0001F600',"
            "b'\\xff',r'\\d','\\0',\"'\"\"007\"\"'\"\n");
  auto run = run_tool(dir.path(), dir.path().string() + "\n\n");
  std::string outpath;
  ASSERT_NE(success_tail(run.out, &outpath), "") << run.out;
  auto book = test_support::read_xlsx(outpath);
  ASSERT_EQ(book.sheets.size(), 1u);
  ASSERT_EQ(book.sheets[0].rows.size(), 1u);
  EXPECT_EQ(book.sheets[0].rows[0],
            (std::map<std::uint32_t, read_cell>{{1, text("\abell")},
                                                 {2, text("_x0041_")},
                                                 {3, text("tab\there")},
                                                 {4, text("cr\rlf\n")},
                                                 {5, text("\u2022 \u00e9\U0001F600")},
                                                 {6, text("\u00ff")},
                                                 {7, text("\\d")},
                                                 {8, text(std::string(1, '\0'))},
                                                 {9, text("\"007\"")}}));
}

// Ctrl+C ends the program at once: no error line, no retry, and the folder as it was.
TEST(Tool, InterruptLeavesTheFolderAsItWas) {
  scratch_folder dir("interrupt");
  std::string big;
  for (int i = 0; i < 400000; ++i) big += std::to_string(i) + ",word" + std::to_string(i % 97) + ",3.5,True\n";
  dir.write("big.csv", big);
  for (int delay_ms : {0, 50, 150, 400}) {
    SCOPED_TRACE(delay_ms);
    int in[2], out[2];
    ASSERT_EQ(pipe(in), 0);
    ASSERT_EQ(pipe(out), 0);
    pid_t pid = fork();
    if (pid == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      close(in[1]);
      close(out[0]);
      execl(CSVMERGE_EXE, CSVMERGE_EXE, static_cast<char*>(nullptr));
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    if (delay_ms > 0) {
      std::string line = dir.path().string() + "\n";
      ASSERT_EQ(write(in[1], line.data(), line.size()), static_cast<ssize_t>(line.size()));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms + 20));
    kill(pid, SIGINT);
    int status = 0;
    waitpid(pid, &status, 0);
    close(in[1]);
    std::string transcript;
    char buf[4096];
    ssize_t n;
    while ((n = read(out[0], buf, sizeof buf)) > 0) transcript.append(buf, static_cast<std::size_t>(n));
    close(out[0]);
    // Ended by the interrupt itself, so that a shell loop stops too.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
    EXPECT_EQ(transcript.find("ERROR"), std::string::npos) << transcript;
    // Either the merge was stopped (only the CSV file) or it had finished
    // before the interrupt (the CSV file and a complete workbook); never a
    // temporary file.
    auto names = dir.names();
    for (const auto& name : names) EXPECT_TRUE(name == "big.csv" || name.ends_with(".xlsx")) << name;
    for (const auto& name : names) {
      if (name.ends_with(".xlsx")) {
        EXPECT_NO_THROW(test_support::read_xlsx((dir.path() / name).string()));
      }
    }
  }
}

}  // namespace
