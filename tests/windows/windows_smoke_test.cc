// The cross-built csvmerge.exe run under wine, as a Windows user would run
// it with piped input: folder and file names outside ASCII, typed paths with
// either separator, failed attempts, a merge, the workbook read back, and
// the same bytes as the Linux build's.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "dialogue_texts.h"
#include "package_reader.h"
#include "terminal.h"
#include "xlsx_reader.h"

namespace {

namespace fs = std::filesystem;
using test_support::read_cell;

using namespace test_support::dialogue_texts;

// Runs a program to its end with the given standard input and output files.
int run_program(const std::vector<std::string>& argv, const fs::path& cwd, const fs::path& in,
                const fs::path& out, const fs::path& err) {
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    int fds[3] = {open(in.c_str(), O_RDONLY), open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644),
                  open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644)};
    for (int i = 0; i < 3; ++i) {
      if (fds[i] < 0 || dup2(fds[i], i) < 0) _exit(126);
      close(fds[i]);
    }
    if (chdir(cwd.c_str()) != 0) _exit(126);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string read_file(const fs::path& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

void write_file(const fs::path& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary);
  f << bytes;
}

// The wine prefix lives in the build folder and is made once; no display is
// used, and no wine process outlives the test.
class wine_environment : public ::testing::Environment {
 public:
  void SetUp() override {
    setenv("WINEPREFIX", WINE_PREFIX, 1);
    setenv("WINEDEBUG", "-all", 1);
    // No Mono, no Gecko, no menu entries: none of them is needed, and the
    // first two would be offered for download.
    setenv("WINEDLLOVERRIDES", "mscoree,mshtml,winemenubuilder.exe=d", 1);
    // Wine reads command-line arguments and file names in the locale's
    // encoding: make it UTF-8, whatever the caller's.
    setenv("LC_ALL", "C.UTF-8", 1);
    if (!std::getenv("HOME")) setenv("HOME", SCRATCH_FOLDER, 1);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    fs::create_directories(SCRATCH_FOLDER);
    fs::path in = fs::path(SCRATCH_FOLDER) / "empty-input";
    write_file(in, "");
    if (!fs::exists(fs::path(WINE_PREFIX) / "system.reg")) {
      int status = run_program({WINE_PROGRAM, "wineboot", "--init"}, SCRATCH_FOLDER, in,
                               fs::path(SCRATCH_FOLDER) / "wineboot.out",
                               fs::path(SCRATCH_FOLDER) / "wineboot.err");
      ASSERT_EQ(status, 0) << read_file(fs::path(SCRATCH_FOLDER) / "wineboot.err");
    }
  }
  // Waits until the wine server, and with it every wine process, has ended.
  void TearDown() override {
    fs::path scratch(SCRATCH_FOLDER);
    run_program({WINESERVER_PROGRAM, "-w"}, scratch, scratch / "empty-input",
                scratch / "wineserver.out", scratch / "wineserver.err");
  }
};

[[maybe_unused]] const auto* const wine_env = ::testing::AddGlobalTestEnvironment(new wine_environment);

struct exe_run {
  std::string out;  // standard output, CR LF line ends folded to LF
  std::string err;
  int exit_status = -1;
};

std::string fold_line_ends(const std::string& text) {
  std::string folded;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    folded += text[i];
  }
  return folded;
}

// Runs csvmerge.exe under wine with `arguments` and `input` piped in, in
// the scratch folder.
exe_run run_exe(const std::string& input, const std::vector<std::string>& arguments = {}) {
  fs::path scratch(SCRATCH_FOLDER);
  write_file(scratch / "input", input);
  exe_run run;
  std::vector<std::string> argv{WINE_PROGRAM, CSVMERGE_WINDOWS_EXE};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  run.exit_status = run_program(argv, scratch, scratch / "input", scratch / "output", scratch / "errors");
  run.out = fold_line_ends(read_file(scratch / "output"));
  run.err = fold_line_ends(read_file(scratch / "errors"));
  return run;
}

// The path that a Windows program under wine uses for a folder here.
std::string windows_path(const fs::path& path) {
  std::string p = "Z:" + path.string();
  std::replace(p.begin(), p.end(), '/', '\\');
  return p;
}

// A fresh folder below the scratch folder, named in UTF-8.
fs::path fresh_folder(const std::string& name) {
  fs::path p = fs::path(SCRATCH_FOLDER) / fs::path(std::u8string(name.begin(), name.end()));
  fs::remove_all(p);
  fs::create_directories(p);
  return p;
}

std::set<std::string> names_in(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

// "YYYY-MM-DD HHMM.xlsx" for each minute from `from` to `to`.
std::set<std::string> workbook_names(std::time_t from, std::time_t to) {
  std::set<std::string> names;
  for (std::time_t t = from - from % 60; t <= to; t += 60) {
    std::tm local{};
    localtime_r(&t, &local);
    char text[32];
    names.insert(std::string(text, std::strftime(text, sizeof text, "%Y-%m-%d %H%M", &local)) +
                 ".xlsx");
  }
  return names;
}

// Windows programs that hold files open, as a spreadsheet program holds an
// open workbook, for as long as this object lives.
class held_files {
 public:
  explicit held_files(const std::vector<std::string>& windows_paths) {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) throw std::runtime_error("pipe failed");
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      for (int fd : {in[0], in[1], out[0], out[1]}) close(fd);
      std::vector<std::string> argv{WINE_PROGRAM, HOLD_FILES_EXE};
      argv.insert(argv.end(), windows_paths.begin(), windows_paths.end());
      std::vector<char*> args;
      for (auto& a : argv) args.push_back(a.data());
      args.push_back(nullptr);
      execv(args[0], args.data());
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    stdin_ = in[1];
    // Up to its "held" line, or to the end when it never comes: wine may
    // say something of its own first.
    std::string line;
    char c;
    while (read(out[0], &c, 1) == 1) {
      if (c != '\n') {
        line += c;
        continue;
      }
      said_ += line + '\n';
      if (line == "held" || line == "held\r") {
        holding_ = true;
        break;
      }
      line.clear();
    }
    said_ += line;
    close(out[0]);
  }
  ~held_files() {
    close(stdin_);  // the holder's cue to end
    waitpid(pid_, nullptr, 0);
  }
  bool holding() const { return holding_; }
  // What the holder wrote up to its "held" line, for a failure's message.
  const std::string& said() const { return said_; }

 private:
  pid_t pid_ = -1;
  int stdin_ = -1;
  bool holding_ = false;
  std::string said_;
};

read_cell num(const std::string& v) { return {"n", v}; }
read_cell text(const std::string& v) { return {"s", v}; }
read_cell boolean(bool b) { return {"b", b ? "1" : "0"}; }

// The executable is copied alone to a Windows machine: every DLL it imports
// must come with Windows itself (no C++ runtime, winpthread or zlib DLL).
TEST(WindowsExe, ImportsOnlySystemDlls) {
  fs::path scratch(SCRATCH_FOLDER);
  ASSERT_EQ(run_program({OBJDUMP_PROGRAM, "-p", CSVMERGE_WINDOWS_EXE}, scratch,
                        scratch / "empty-input", scratch / "objdump.out", scratch / "objdump.err"),
            0);
  const std::set<std::string> system_dlls = {"kernel32.dll", "msvcrt.dll", "ucrtbase.dll",
                                             "ntdll.dll",    "user32.dll", "advapi32.dll",
                                             "shell32.dll",  "bcrypt.dll", "ws2_32.dll"};
  std::istringstream dump(read_file(scratch / "objdump.out"));
  std::vector<std::string> imported;
  for (std::string line; std::getline(dump, line);) {
    const std::string key = "DLL Name: ";
    std::size_t at = line.find(key);
    if (at == std::string::npos) continue;
    std::string dll = line.substr(at + key.size());
    std::transform(dll.begin(), dll.end(), dll.begin(), [](unsigned char c) { return std::tolower(c); });
    imported.push_back(dll);
    EXPECT_TRUE(system_dlls.count(dll) == 1 || dll.starts_with("api-ms-win-")) << dll;
  }
  EXPECT_EQ(std::count(imported.begin(), imported.end(), "kernel32.dll"), 1);
}

TEST(WindowsExe, MergesNonAsciiFolderAfterFailedAttempts) {
  fs::path absent = fs::path(SCRATCH_FOLDER) / "absent \xC3\xB6";
  fs::remove_all(absent);
  fs::path bad = fresh_folder("mauvais \xC3\xBC");
  write_file(bad / "ventes.csv", "1,2\n3,caf\xC3\xA9\n");
  fs::path good = fresh_folder("donn\xC3\xA9""es \xE6\x95\xB0\xE6\x8D\xAE");
  const std::string sheet = "ventes \xE6\x95\xB0\xE6\x8D\xAE";
  write_file(good / fs::path(std::u8string(sheet.begin(), sheet.end()) + u8".csv"),
             "item,qty,price\r\nwidget,3,2.5\r\nTrue,None,-7\r\n0x1F,007,a b\r\n");
  write_file(good / "notes.txt", "1,2\n");

  // The bad folder typed with '/', the good one with '\' and a trailing '\'
  // (no second separator may follow it).
  std::string bad_typed = windows_path(bad);
  std::replace(bad_typed.begin(), bad_typed.end(), '\\', '/');
  std::string good_typed = windows_path(good) + "\\";
  std::time_t before = std::time(nullptr);
  // A byte that is no UTF-8 in a piped answer names no file either.
  exe_run run = run_exe(windows_path(absent) + "\xE9\r\n" + bad_typed + "\r\n" + good_typed + "\r\n\r\n");
  std::time_t after = std::time(nullptr);

  std::string expected_start = prompt + missing + prompt + error_prefix +
                               "ventes.csv: line 2, field 2: byte 0xC3 is not ASCII: 0xC3 0xA9 is U+00E9 in UTF-8" +
                               windows_unicode_hint + "\n" + prompt +
                               output_message + good_typed;
  ASSERT_EQ(run.out.substr(0, expected_start.size()), expected_start) << run.out;
  std::string rest = run.out.substr(expected_start.size());
  std::string workbook = rest.substr(0, rest.find('\n'));
  EXPECT_EQ(workbook_names(before, after).count(workbook), 1u) << workbook;
  EXPECT_EQ(rest, workbook + "\n" + closing);
  EXPECT_EQ(run.exit_status, 0) << run.err;

  // Nothing of the failed attempt, no temporary file.
  EXPECT_EQ(names_in(bad), (std::set<std::string>{"ventes.csv"}));
  EXPECT_EQ(names_in(good), (std::set<std::string>{sheet + ".csv", "notes.txt", workbook}));

  auto book = test_support::read_xlsx((good / workbook).string());
  ASSERT_EQ(book.sheets.size(), 1u);
  EXPECT_EQ(book.sheets[0].title, sheet);
  using row = std::map<std::uint32_t, read_cell>;
  EXPECT_EQ(book.sheets[0].rows,
            (std::vector<row>{
                {{1, text("item")}, {2, text("qty")}, {3, text("price")}},
                {{1, text("widget")}, {2, num("3")}, {3, num("2.5")}},
                {{1, boolean(true)}, {3, num("-7")}},
                {{1, num("31")}, {2, text("007")}, {3, text("a b")}},
            }));
}

// A workbook that another program holds open is not replaced: one error line,
// both files as they were, no temporary file, and the dialogue goes on.
TEST(WindowsExe, WorkbookHeldOpenIsNotReplaced) {
  fs::path folder = fresh_folder("ouvert \xE6\x95\xB0");
  write_file(folder / "a.csv", "1,2\n");
  // The run takes its name from the minute it starts in: hold this one and the next.
  std::time_t now = std::time(nullptr);
  std::set<std::string> names = workbook_names(now, now + 60);
  std::vector<std::string> held_paths;
  for (const auto& name : names) {
    write_file(folder / name, "old");
    held_paths.push_back(windows_path(folder / name));
  }
  exe_run run;
  {
    held_files holder(held_paths);
    ASSERT_TRUE(holder.holding()) << holder.said();
    run = run_exe(windows_path(folder) + "\n");
  }

  std::string expected_start = prompt + error_prefix + "cannot save " + windows_path(folder) + "\\";
  ASSERT_EQ(run.out.substr(0, expected_start.size()), expected_start) << run.out;
  std::string rest = run.out.substr(expected_start.size());
  std::string name = rest.substr(0, rest.find(':'));
  EXPECT_EQ(names.count(name), 1u) << rest;
  // The reason is the system's; it stays on the one line.
  EXPECT_EQ(std::count(rest.begin(), rest.end(), '\n'), 1) << rest;
  EXPECT_EQ(rest.substr(rest.size() - 1 - prompt.size()), "\n" + prompt);
  EXPECT_NE(run.exit_status, 0);  // the input ended at the second prompt

  std::set<std::string> expected_names = names;
  expected_names.insert("a.csv");
  EXPECT_EQ(names_in(folder), expected_names);
  for (const auto& n : names) EXPECT_EQ(read_file(folder / n), "old") << n;
}

// The hidden files that killed saves left are removed by the next save into
// their folder; one that a program holds open, as a running save holds its
// own, stays, and so does every other name.
TEST(WindowsExe, NextSaveRemovesWhatKilledSavesLeft) {
  fs::path folder = fresh_folder("restes");
  write_file(folder / "a.csv", "1,2\n");
  const std::set<std::string> abandoned = {".~csvmerge-1f4-2a3b", ".~csvmerge-spill-1f4-2a3c"};
  const std::set<std::string> kept = {".~csvmerge-9c-77",  // held below
                                      ".~csvmerge-1f4", ".~csvmerge-1f4-2a3b.xlsx", ".~csvmerge-xyz-1",
                                      "~csvmerge-1f4-2a3b"};
  for (const auto& name : abandoned) write_file(folder / name, "left");
  for (const auto& name : kept) write_file(folder / name, "kept");
  const std::string typed = windows_path(folder);
  exe_run run;
  {
    held_files holder({typed + "\\.~csvmerge-9c-77"});
    ASSERT_TRUE(holder.holding()) << holder.said();
    run = run_exe("", {"-q", typed});
  }
  ASSERT_EQ(run.exit_status, 0) << run.err;
  ASSERT_TRUE(run.out.starts_with(typed + "\\")) << run.out;
  std::set<std::string> expected = kept;
  expected.insert("a.csv");
  expected.insert(run.out.substr(typed.size() + 1, run.out.size() - typed.size() - 2));
  EXPECT_EQ(names_in(folder), expected);
  for (const auto& name : kept) EXPECT_EQ(read_file(folder / name), "kept") << name;
}

// The command line as a script on Windows runs it: the workbook's path alone
// on standard output, the error line on standard error, and the statuses.
TEST(WindowsExe, CommandLine) {
  fs::path folder = fresh_folder("ligne de commande \xC3\xA9");
  write_file(folder / "a.csv", "1,x\n");
  write_file(folder / "report.xlsx", "old");
  const std::string typed = windows_path(folder);

  std::time_t before = std::time(nullptr);
  exe_run merged = run_exe("", {typed});
  std::time_t after = std::time(nullptr);
  ASSERT_TRUE(merged.out.starts_with(typed + "\\")) << merged.out;
  std::string name = merged.out.substr(typed.size() + 1);
  ASSERT_TRUE(name.ends_with("\n")) << name;
  name.pop_back();
  EXPECT_EQ(workbook_names(before, after).count(name), 1u) << name;
  EXPECT_EQ(merged.err, "");
  EXPECT_EQ(merged.exit_status, 0);
  EXPECT_EQ(test_support::read_xlsx((folder / name).string()).sheets.at(0).title, "a");

  exe_run output = run_exe("", {"-q", "-o", typed + "\\report.xlsx", typed});
  EXPECT_EQ(output.out, typed + "\\report.xlsx\n");
  EXPECT_EQ(output.exit_status, 0);
  EXPECT_EQ(test_support::read_xlsx((folder / "report.xlsx").string()).sheets.at(0).title, "a");
  EXPECT_EQ(names_in(folder), (std::set<std::string>{"a.csv", "report.xlsx", name}));

  const std::string usage_hint =
      "Usage: csvmerge [OPTIONS] FOLDER|FILE...\nTry 'csvmerge --help' for more information.\n";
  const struct {
    std::vector<std::string> arguments;
    std::string err;
    int status;
  } failures[] = {
      {{typed + "\\absent"}, "csvmerge: " + typed + "\\absent: no such file or folder\n", 1},
      {{"--output=" + typed + "\\nowhere\\x.xlsx", typed},
       "csvmerge: cannot save " + typed + "\\nowhere\\x.xlsx: the folder " + typed +
           "\\nowhere does not exist\n",
       1},
      {{"-x", typed}, "csvmerge: unknown option '-x'\n" + usage_hint, 2},
      {{typed, typed}, "csvmerge: '" + typed + "' is a folder: give one FOLDER alone, or FILEs\n" + usage_hint, 2},
  };
  for (const auto& f : failures) {
    SCOPED_TRACE(f.err);
    exe_run run = run_exe("", f.arguments);
    EXPECT_EQ(run.err, f.err);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.exit_status, f.status);
  }
  EXPECT_EQ(names_in(folder), (std::set<std::string>{"a.csv", "report.xlsx", name}));

  for (const std::string help : {"/?", "--help"}) {
    exe_run run = run_exe("", {help});
    EXPECT_TRUE(run.out.starts_with("Usage: csvmerge [OPTIONS] FOLDER|FILE...\n")) << run.out;
    EXPECT_EQ(run.exit_status, 0);
  }
  exe_run version = run_exe("", {"--version"});
  EXPECT_EQ(version.out, std::string("csvmerge ") + CSVMERGE_VERSION + "\n");
  EXPECT_EQ(version.exit_status, 0);

  // A folder named like an option, after "--", relative to the scratch folder.
  fs::path dashed = fresh_folder("-x");
  write_file(dashed / "d.csv", "1\n");
  exe_run dash = run_exe("", {"--", "-x"});
  EXPECT_TRUE(std::regex_match(dash.out, std::regex("-x\\\\[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{4}\\.xlsx\n")))
      << dash.out;
  EXPECT_EQ(dash.exit_status, 0);
}

// Writes the files of a folder that takes the writer through every kind of
// piece, each beyond one piece of 1 MiB: numbers.csv, a worksheet of numbers
// and a few repeated texts; prose.csv, some 100,000 distinct texts that fill
// the shared strings (up to 4 MiB of them), and then longer ones that go
// inline into their cells, more than half of the XML from there on. The
// texts are words drawn by a fixed generator: prose-like, and the same at
// every run.
void write_every_kind_of_piece(const fs::path& folder) {
  static const char* const words[] = {"amber", "river", "stone", "quiet", "ledger", "north",
                                      "copper", "meadow", "signal", "harbor", "velvet", "ridge",
                                      "lantern", "orbit", "willow", "cinder"};
  std::uint32_t state = 12345;
  auto next_word = [&] {
    state = state * 1103515245u + 12345u;
    return words[(state >> 16) % std::size(words)];
  };
  auto sentence = [&](int count, int id) {
    std::string text;
    for (int w = 0; w < count; ++w) text += std::string(next_word()) + " ";
    return text + "no " + std::to_string(id);
  };

  std::string numbers;
  for (int i = 0; i < 20000; ++i) {
    numbers += std::to_string(i) + "," + std::to_string(i * 37 % 1000) + "." + std::to_string(i % 97) +
               "," + (i % 3 == 0 ? "True" : "False") + ",region " + std::to_string(i % 5) + "," +
               std::to_string(i * 7919 % 100003) + ",-" + std::to_string(i % 400) + ".25\n";
  }
  write_file(folder / "numbers.csv", numbers);

  std::string prose;
  for (int i = 0; i < 110000; ++i) prose += sentence(5, i) + "," + std::to_string(i) + "\n";
  for (int i = 0; i < 30000; ++i) prose += sentence(18, i) + "," + std::to_string(i % 1000) + "\n";
  write_file(folder / "prose.csv", prose);
}

// The bytes of the text inline in the cells of a worksheet's XML.
std::size_t inline_text_bytes(const std::string& xml) {
  std::size_t bytes = 0;
  for (std::size_t at = xml.find("<is>"); at != std::string::npos; at = xml.find("<is>", at)) {
    const std::size_t end = xml.find("</is>", at);
    if (end == std::string::npos) break;
    bytes += end - at;
    at = end;
  }
  return bytes;
}

// The Windows executable and the Linux build of the same codecs write the
// same workbook, byte for byte, for a folder that takes them through every
// kind of piece.
TEST(WindowsExe, WritesTheLinuxBuildsBytes) {
  fs::path folder = fresh_folder("m\xC3\xAAmes octets");
  write_every_kind_of_piece(folder);
  fs::path scratch(SCRATCH_FOLDER);
  const fs::path linux_book = scratch / "linux.xlsx";
  const fs::path windows_book = scratch / "windows.xlsx";
  fs::remove(linux_book);
  fs::remove(windows_book);
  // The files are named in order, so that the sheets' order is not the
  // order in which each system lists the folder.
  ASSERT_EQ(run_program({CSVMERGE_LINUX_EXE, "-q", "-o", linux_book.string(),
                         (folder / "numbers.csv").string(), (folder / "prose.csv").string()},
                        scratch, scratch / "empty-input", scratch / "linux.out", scratch / "linux.err"),
            0)
      << read_file(scratch / "linux.err");
  exe_run run = run_exe("", {"-q", "-o", windows_path(windows_book), windows_path(folder / "numbers.csv"),
                             windows_path(folder / "prose.csv")});
  ASSERT_EQ(run.exit_status, 0) << run.err;

  // The folder does what it is for: each kind of XML fills more than one piece.
  const std::size_t piece = 1 << 20;
  const xlsx_test::entries linux_entries = xlsx_test::read_package(linux_book);
  const std::string& numbers = xlsx_test::part(linux_entries, "xl/worksheets/sheet1.xml");
  const std::string& prose = xlsx_test::part(linux_entries, "xl/worksheets/sheet2.xml");
  const std::string& strings = xlsx_test::part(linux_entries, "xl/sharedStrings.xml");
  EXPECT_GT(numbers.size(), 2 * piece);
  EXPECT_EQ(inline_text_bytes(numbers), 0u);
  // From the first text inline in a cell on, more than half is such text.
  const std::size_t first_inline = prose.find("<is>");
  ASSERT_NE(first_inline, std::string::npos);
  const std::string text_rich = prose.substr(first_inline);
  EXPECT_GT(text_rich.size(), 2 * piece);
  EXPECT_GT(2 * inline_text_bytes(text_rich), text_rich.size());
  EXPECT_GT(strings.size(), 2 * piece);

  const std::string linux_bytes = read_file(linux_book);
  const std::string windows_bytes = read_file(windows_book);
  if (linux_bytes == windows_bytes) return;
  // The parts whose contents differ; none where the same XML was compressed
  // into other bytes.
  const xlsx_test::entries windows_entries = xlsx_test::read_package(windows_book);
  std::string differing;
  for (std::size_t i = 0; i < std::max(linux_entries.size(), windows_entries.size()); ++i) {
    if (i < linux_entries.size() && i < windows_entries.size() && linux_entries[i] == windows_entries[i]) {
      continue;
    }
    differing += " " + (i < linux_entries.size() ? linux_entries[i] : windows_entries[i]).first;
  }
  ADD_FAILURE() << "the Windows executable's workbook (" << windows_bytes.size()
                << " bytes) is not the Linux build's (" << linux_bytes.size()
                << " bytes); parts that differ:" << (differing.empty() ? " none" : differing);
}

// Runs a program under wine on a terminal: wine gives it a console there,
// drawn on the terminal, of which it is the only process, as a program
// that Explorer starts for a dropped folder is.
test_support::terminal_options on_console(std::vector<std::string> argv) {
  test_support::terminal_options options;
  argv.insert(argv.begin(), WINE_PROGRAM);
  options.argv = std::move(argv);
  options.cwd = SCRATCH_FOLDER;
  options.input_on_terminal = true;
  options.output_on_terminal = true;
  // Wide enough that a workbook's path in the scratch folder of any checkout
  // stays on one line.
  options.columns = 400;
  return options;
}

// A folder dropped onto the executable: a long merge shows its progress line
// in the console, the line gives way to the workbook's path, and the window
// waits for Enter.
TEST(WindowsExe, DroppedFolderShowsProgressAndWaitsForEnter) {
  fs::path folder = fresh_folder("d\xC3\xA9pos\xC3\xA9");
  // About 60 MB: long enough to merge under wine that the line shows.
  for (int f = 0; f < 3; ++f) {
    std::ofstream out(folder / ("part" + std::to_string(f) + ".csv"), std::ios::binary);
    std::string block;
    for (int i = 0; i < 500000; ++i) {
      block += std::to_string(i) + ",word" + std::to_string(i % 97) + ",3.25,True,'q',0x1F\n";
      if (block.size() > (1 << 20)) {
        out << block;
        block.clear();
      }
    }
    out << block;
  }
  const std::string typed = windows_path(folder);
  test_support::terminal_session session(on_console({CSVMERGE_WINDOWS_EXE, typed}));
  static const std::regex progress("reading part[0-2]\\.csv \\([1-3] of 3\\), [0-9]+% of [0-9]+ MB, .*/s");
  bool progress_seen = false;
  session.on_output = [&](const test_support::screen& screen) {
    const std::string text = screen.text();
    std::smatch m;
    if (std::regex_search(text, m, progress)) progress_seen = true;
  };
  auto waiting = [&] { return session.screen().text().find(closing) != std::string::npos; };
  ASSERT_TRUE(session.wait_for(waiting, std::chrono::minutes(5))) << session.screen().text();
  // Still there a while later: it waits for the key.
  session.wait_for([] { return false; }, std::chrono::seconds(1));
  EXPECT_TRUE(session.running());
  EXPECT_TRUE(progress_seen) << session.terminal_bytes().substr(0, 2000);
  session.type("\r");
  EXPECT_EQ(session.finish(std::chrono::minutes(1)), 0);

  // The path, then the prompt; nothing is left of the progress line.
  const std::string screen = session.screen().text();
  ASSERT_TRUE(screen.starts_with(typed + "\\")) << screen;
  std::string name = screen.substr(typed.size() + 1, screen.find('\n') - typed.size() - 1);
  EXPECT_TRUE(std::regex_match(name, std::regex("[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{4}\\.xlsx"))) << screen;
  EXPECT_TRUE(screen.substr(screen.find('\n') + 1).starts_with(closing)) << screen;
  EXPECT_EQ(screen.find("reading"), std::string::npos) << screen;
  EXPECT_EQ(test_support::read_xlsx((folder / name).string()).sheets.size(), 3u);
  fs::remove_all(folder);
}

// From a command prompt the console is the prompt's: the outcome stays on
// it, and the program ends without waiting.
TEST(WindowsExe, FromACommandPromptNeverWaits) {
  fs::path folder = fresh_folder("invite");
  write_file(folder / "a.csv", "1\n");
  const std::string typed = windows_path(folder);
  test_support::terminal_session session(
      on_console({"cmd", "/c", windows_path(CSVMERGE_WINDOWS_EXE), typed}));
  EXPECT_EQ(session.finish(std::chrono::minutes(2)), 0);
  const std::string screen = session.screen().text();
  EXPECT_TRUE(screen.starts_with(typed + "\\")) << screen;
  EXPECT_EQ(screen.find(closing), std::string::npos) << screen;
  EXPECT_EQ(names_in(folder).size(), 2u);
}

}  // namespace
