// The built tool when the file system fails it: every write of the save
// failing in turn, a folder that its user cannot write, one that refuses
// chmod and makes no unnamed files (a FUSE mount, as USB sticks and network
// shares behave), the workbook's name taken by a folder, a CSV file that
// vanishes before it is opened or is cut short while it is read, the folder
// swapped for a link while it is merged; and the tool killed at any moment
// of a merge. Each attempt must end with exactly one ERROR line and the
// folder exactly as it was, or with one complete workbook beside the files
// and no ERROR line; a kill may leave one hidden file, which the next run
// removes unless a running merge holds it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "dialogue_texts.h"
#include "tool_runner.h"
#include "xlsx_reader.h"
#include "zip/output_file.h"

namespace {

namespace fs = std::filesystem;
using e2e::run_tool;
using e2e::scratch_folder;
using e2e::tool_setup;

using namespace test_support::dialogue_texts;

// What a folder holds, recursively: each entry's relative path with its kind
// and, for a file, its size and a hash of its bytes; a link with its target.
using folder_state = std::map<std::string, std::string>;

std::string content_hash(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::uint64_t h = 14695981039346656037u;  // FNV-1a
  char buf[65536];
  while (in.read(buf, sizeof buf) || in.gcount() > 0) {
    for (std::streamsize i = 0; i < in.gcount(); ++i) {
      h = (h ^ static_cast<unsigned char>(buf[i])) * 1099511628211u;
    }
  }
  return std::to_string(h);
}

folder_state state_of(const fs::path& folder) {
  folder_state state;
  for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator();
       ++it) {
    const std::string name = fs::relative(it->path(), folder).string();
    const fs::file_status s = it->symlink_status();
    if (fs::is_symlink(s)) {
      state[name] = "link to " + fs::read_symlink(it->path()).string();
    } else if (fs::is_directory(s)) {
      state[name] = "folder";
    } else {
      state[name] = "file of " + std::to_string(fs::file_size(it->path())) + " bytes, hash " +
                    content_hash(it->path());
    }
  }
  return state;
}

std::string show(const folder_state& state) {
  std::string s;
  for (const auto& [name, what] : state) s += "  " + name + ": " + what + "\n";
  return s;
}

// The messages of the transcript's ERROR lines.
std::vector<std::string> error_messages(const std::string& out) {
  std::vector<std::string> messages;
  for (std::size_t at = out.find(error_prefix); at != std::string::npos;
       at = out.find(error_prefix, at + 1)) {
    const std::size_t begin = at + error_prefix.size();
    messages.push_back(out.substr(begin, out.find('\n', begin) - begin));
  }
  return messages;
}

enum class outcome { failed, saved };

// Checks the end of one attempt (the input having been the folder's path
// and an empty line): either exactly one ERROR line whose message holds
// `named`, and the folder as `before` describes it; or no ERROR line, the
// path of a workbook that is the folder's one new entry, and a workbook that
// reads back with `sheets` worksheets.
outcome check_attempt(const e2e::tool_run& run, const fs::path& folder, const folder_state& before,
                      const std::string& named, std::size_t sheets) {
  const std::vector<std::string> errors = error_messages(run.out);
  const folder_state after = state_of(folder);
  if (!errors.empty()) {
    EXPECT_EQ(errors.size(), 1u) << run.out;
    EXPECT_NE(errors[0].find(named), std::string::npos) << "the message does not name " << named
                                                        << ": " << errors[0];
    EXPECT_EQ(after, before) << "before:\n" << show(before) << "after:\n" << show(after);
    return outcome::failed;
  }
  static const std::regex saved(output_message + "(.*\\.xlsx)\n");
  std::smatch m;
  EXPECT_TRUE(std::regex_search(run.out, m, saved)) << "neither an ERROR line nor a workbook:\n"
                                                   << run.out << run.err;
  if (m.empty()) {
    EXPECT_EQ(after, before) << "before:\n" << show(before) << "after:\n" << show(after);
    return outcome::failed;
  }
  const fs::path workbook = m[1].str();
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(workbook.parent_path(), folder);
  folder_state expected = before;
  expected.erase(workbook.filename().string());  // a file of that name may be replaced
  folder_state rest = after;
  EXPECT_EQ(rest.erase(workbook.filename().string()), 1u) << "no workbook at " << workbook;
  EXPECT_EQ(rest, expected) << "before:\n" << show(before) << "after:\n" << show(after);
  try {
    EXPECT_EQ(test_support::read_xlsx(workbook.string()).sheets.size(), sheets);
  } catch (const std::exception& e) {
    ADD_FAILURE() << "the saved workbook cannot be read back: " << e.what();
  }
  return outcome::saved;
}

// Rows of random words, which compress poorly: a workbook that takes many
// writes to save.
std::string random_rows(int rows, std::uint32_t seed) {
  std::mt19937 random(seed);
  std::string csv;
  for (int r = 0; r < rows; ++r) {
    csv += std::to_string(r);
    for (int field = 0; field < 2; ++field) {
      csv += ',';
      for (int i = 0; i < 20; ++i) csv += static_cast<char>('a' + random() % 26);
    }
    csv += '\n';
  }
  return csv;
}

TEST(SaveFaults, EveryWriteOfTheSaveFailing) {
  scratch_folder dir("write-fails");
  dir.write("a.csv", random_rows(40000, 1));
  dir.write("b.csv", "1,x\n");
  const folder_state before = state_of(dir.path());
  const std::string input = dir.path().string() + "\n\n";

  // The workbook's size, from a save without limit.
  const e2e::tool_run free_run = run_tool(dir.path(), input);
  ASSERT_EQ(check_attempt(free_run, dir.path(), before, "", 2), outcome::saved) << free_run.out;
  std::uintmax_t size = 0;
  for (const auto& e : fs::directory_iterator(dir.path())) {
    if (e.path().extension() == ".xlsx") {
      size = e.file_size();
      fs::remove(e.path());
    }
  }
  // Several writes of the output's buffer at least.
  constexpr std::uint64_t buffer = package::output_file::buffer_size;
  ASSERT_GT(size, 3 * buffer) << "the workbook is too small to fail at several writes";

  // Limits on both sides of every buffer boundary, steps across the whole,
  // and room to spare.
  std::set<std::uint64_t> limits = {0, 1, 4095, 4096, size - 1, size + 65536};
  for (std::uint64_t b = buffer; b < size; b += buffer) limits.insert({b - 1, b, b + 1});
  for (int step = 1; step < 16; ++step) limits.insert(size * step / 16);
  for (const std::uint64_t limit : limits) {
    SCOPED_TRACE("file size limit " + std::to_string(limit) + " of " + std::to_string(size));
    tool_setup setup;
    setup.file_size_limit = limit;
    const e2e::tool_run run = run_tool(dir.path(), input, {}, setup);
    // A save cut short names the workbook.
    const outcome o = check_attempt(run, dir.path(), before, ".xlsx", 2);
    if (limit > size) {
      EXPECT_EQ(o, outcome::saved) << run.out;
    } else if (limit + 4096 < size) {
      EXPECT_EQ(o, outcome::failed) << "a workbook was saved in less room than it takes";
    }
    for (const auto& e : fs::directory_iterator(dir.path())) {
      if (e.path().extension() == ".xlsx") fs::remove(e.path());
    }
  }
}

TEST(SaveFaults, FolderThatItsUserCannotWrite) {
  scratch_folder dir("read-only");
  dir.write("a.csv", "1,2\nx,y\n");
  // Anyone may read the folder and its parents, but none but root may write
  // it; root itself is taken for the user "nobody".
  fs::permissions(dir.path().parent_path(), fs::perms(0755));
  fs::permissions(dir.path() / "a.csv", fs::perms(0644));
  fs::permissions(dir.path(), fs::perms(0555));
  tool_setup setup;
  if (geteuid() == 0) setup.user_and_group = 65534;
  const folder_state before = state_of(dir.path());
  const e2e::tool_run run = run_tool("/", dir.path().string() + "\n\n", {}, setup);
  fs::permissions(dir.path(), fs::perms(0755));
  if (run.exit_status == e2e::no_such_user_status || run.exit_status == 127) {
    GTEST_SKIP() << "cannot run the tool as user 65534 (exit status " << run.exit_status << ")";
  }
  if (error_messages(run.out).empty() && run.out.find(missing) != std::string::npos) {
    GTEST_SKIP() << "user 65534 cannot reach " << dir.path();
  }
  ASSERT_EQ(check_attempt(run, dir.path(), before, ".xlsx", 1), outcome::failed) << run.out;
}

// A drop box: a folder that its user may write but not list still takes the
// workbook, which the command line names.
TEST(SaveFaults, FolderThatItsUserCanWriteButNotList) {
  scratch_folder dir("drop-box");
  dir.write("a.csv", "1,2\n");
  fs::create_directory(dir.path() / "box");
  fs::permissions(dir.path().parent_path(), fs::perms(0755));
  fs::permissions(dir.path(), fs::perms(0755));
  fs::permissions(dir.path() / "a.csv", fs::perms(0644));
  tool_setup setup;
  if (geteuid() == 0) {
    setup.user_and_group = 65534;
    ASSERT_EQ(chown((dir.path() / "box").c_str(), 65534, 65534), 0);
  }
  fs::permissions(dir.path() / "box", fs::perms(0333));
  const fs::path output = dir.path() / "box" / "out.xlsx";
  const e2e::tool_run run = run_tool("/", "", {"-o", output.string(), (dir.path() / "a.csv").string()}, setup);
  fs::permissions(dir.path() / "box", fs::perms(0755));
  if (run.exit_status == e2e::no_such_user_status || run.exit_status == 127) {
    GTEST_SKIP() << "cannot run the tool as user 65534 (exit status " << run.exit_status << ")";
  }
  ASSERT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(run.out, output.string() + "\n");
  EXPECT_EQ(test_support::scratch_folder::names_in(dir.path() / "box"), std::vector<std::string>{"out.xlsx"});
  EXPECT_EQ(test_support::read_xlsx(output.string()).sheets.size(), 1u);
}

// The name of the workbook that an attempt started at `t` saves.
std::string workbook_name(std::time_t t) {
  std::tm local{};
  localtime_r(&t, &local);
  char name[64];
  std::strftime(name, sizeof name, "%Y-%m-%d %H%M.xlsx", &local);
  return name;
}

TEST(SaveFaults, WorkbookNameTakenByAFolder) {
  scratch_folder dir("name-taken");
  dir.write("a.csv", "1,2\n");
  // The names of this minute and the next, should the minute turn before
  // the tool reads the clock; each a folder with a file of its own.
  const std::time_t now = std::time(nullptr);
  for (const std::time_t t : {now, now + 60}) dir.write(workbook_name(t) + "/kept.txt", "kept");
  const folder_state before = state_of(dir.path());
  const e2e::tool_run run = run_tool(dir.path(), dir.path().string() + "\n\n");
  ASSERT_EQ(check_attempt(run, dir.path(), before, ".xlsx", 1), outcome::failed) << run.out;
}

TEST(SaveFaults, CsvFileGoneBeforeItIsOpened) {
  scratch_folder dir("vanished");
  dir.write("a.csv", "1,2\n");
  // Listed as a .csv entry, but nothing is there to open.
  fs::create_symlink("nowhere.csv", dir.path() / "gone.csv");
  const folder_state before = state_of(dir.path());
  const e2e::tool_run run = run_tool(dir.path(), dir.path().string() + "\n\n");
  ASSERT_EQ(check_attempt(run, dir.path(), before, "gone.csv", 2), outcome::failed) << run.out;
}

// Calls `act` once something opens the entry `name` of `folder`, on a
// thread of its own, while the test runs the tool.
class on_open {
 public:
  on_open(const fs::path& folder, const std::string& name, std::function<void()> act)
      : fd_(inotify_init1(IN_CLOEXEC | IN_NONBLOCK)) {
    if (fd_ < 0 || inotify_add_watch(fd_, folder.c_str(), IN_OPEN) < 0) return;
    thread_ = std::thread([this, name, act] {
      alignas(inotify_event) char buf[4096];
      while (!stop_) {
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, 20) <= 0) continue;
        const ssize_t n = read(fd_, buf, sizeof buf);
        for (char* at = buf; n > 0 && at < buf + n;) {
          const auto* e = reinterpret_cast<const inotify_event*>(at);
          if (e->len > 0 && name == e->name) {
            act();
            acted_ = true;
            return;
          }
          at += sizeof(inotify_event) + e->len;
        }
      }
    });
  }
  ~on_open() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) close(fd_);
  }
  on_open(const on_open&) = delete;
  on_open& operator=(const on_open&) = delete;

  bool watching() const { return thread_.joinable(); }
  bool acted() const { return acted_; }

 private:
  int fd_;
  std::atomic<bool> stop_ = false;
  std::atomic<bool> acted_ = false;
  std::thread thread_;
};

// The .csv entries of a folder in the order the tool will list them.
std::vector<std::string> listing_order(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) {
    if (e.path().extension() == ".csv") names.push_back(e.path().filename().string());
  }
  return names;
}

std::string numbered_rows(int rows) {
  std::string csv;
  for (int r = 0; r < rows; ++r) csv += std::to_string(r) + ",row" + std::to_string(r) + "\n";
  return csv;
}

TEST(SaveFaults, CsvFileRemovedWhileAnotherIsRead) {
  scratch_folder dir("removed");
  dir.write("first.csv", "");
  dir.write("second.csv", "");
  // The entry listed first is read long enough for the other one to go.
  const std::vector<std::string> order = listing_order(dir.path());
  ASSERT_EQ(order.size(), 2u);
  dir.write(order[0], numbered_rows(400000));
  dir.write(order[1], "1,2\n");
  folder_state before = state_of(dir.path());
  before.erase(order[1]);
  const fs::path doomed = dir.path() / order[1];
  e2e::tool_run run;
  {
    on_open watch(dir.path(), order[0], [&] { fs::remove(doomed); });
    ASSERT_TRUE(watch.watching());
    run = run_tool(dir.path(), dir.path().string() + "\n\n");
    ASSERT_TRUE(watch.acted());
  }
  ASSERT_EQ(check_attempt(run, dir.path(), before, order[1], 1), outcome::failed) << run.out;
}

TEST(SaveFaults, CsvFileCutShortWhileItIsRead) {
  scratch_folder dir("truncated");
  const int rows = 400000;
  dir.write("big.csv", numbered_rows(rows));
  // Cut in the middle of a record, while the tool has the file open.
  const std::uintmax_t cut = 100000 + 3;
  e2e::tool_run run;
  {
    on_open watch(dir.path(), "big.csv", [&] { fs::resize_file(dir.path() / "big.csv", cut); });
    ASSERT_TRUE(watch.watching());
    run = run_tool(dir.path(), dir.path().string() + "\n\n");
    ASSERT_TRUE(watch.acted());
  }
  // The file as cut, and the workbook if one was saved.
  folder_state before = state_of(dir.path());
  std::string workbook;
  for (auto it = before.begin(); it != before.end();) {
    if (!it->first.ends_with(".xlsx")) {
      ++it;
      continue;
    }
    workbook = (dir.path() / it->first).string();
    it = before.erase(it);
  }
  // The tool may notice the cut and fail, or take what it read before the
  // cut and after it, which is a prefix of the file: rows that match the
  // records, the last one perhaps cut short.
  if (check_attempt(run, dir.path(), before, "big.csv", 1) == outcome::failed) return;
  const test_support::read_workbook book = test_support::read_xlsx(workbook);
  ASSERT_EQ(book.sheets.size(), 1u);
  const auto& sheet = book.sheets[0].rows;
  ASSERT_GE(sheet.size(), 1u);
  ASSERT_LT(sheet.size(), static_cast<std::size_t>(rows)) << "the cut was not seen";
  for (std::size_t r = 0; r + 1 < sheet.size(); ++r) {
    const std::map<std::uint32_t, test_support::read_cell> row = {
        {1, {"n", std::to_string(r)}}, {2, {"s", "row" + std::to_string(r)}}};
    ASSERT_EQ(sheet[r], row) << "row " << r + 1;
  }
  const auto& last = sheet.back();
  const std::string number = std::to_string(sheet.size() - 1);
  ASSERT_TRUE(last.count(1)) << "the last row has no first cell";
  EXPECT_TRUE(number.starts_with(last.at(1).value)) << last.at(1).value;
  if (last.count(2)) {
    EXPECT_TRUE(("row" + number).starts_with(last.at(2).value)) << last.at(2).value;
  }
}

// Starts the built tool on the command line, merging `folder` quietly,
// with nothing to read and its output dropped, and `options` before the
// folder. Returns its process id.
pid_t start_tool(const fs::path& folder, const std::vector<std::string>& options = {}) {
  std::vector<std::string> arguments = {CSVMERGE_EXE, "-q"};
  arguments.insert(arguments.end(), options.begin(), options.end());
  arguments.push_back(folder.string());
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    std::vector<char*> argv;
    for (std::string& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(CSVMERGE_EXE, argv.data());
    _exit(127);
  }
  return pid;
}

// The exit status of the tool `pid` once it has ended; -1 when a signal
// ended it.
int exit_status_of(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A started tool, killed and waited for when it goes if it has not ended
// by then, so that no test leaves one stopped or running.
class started_tool {
 public:
  explicit started_tool(const fs::path& folder, const std::vector<std::string>& options = {})
      : pid_(start_tool(folder, options)) {}
  ~started_tool() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  started_tool(const started_tool&) = delete;
  started_tool& operator=(const started_tool&) = delete;

  pid_t pid() const { return pid_; }
  // Lets a stopped tool go on and returns its exit status, or -1.
  int finish() {
    kill(pid_, SIGCONT);
    const int status = exit_status_of(pid_);
    pid_ = -1;
    return status;
  }
  // For a tool that the caller has waited for.
  void forget() { pid_ = -1; }
  // Kills it and waits for the end.
  void kill_now() {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_;
};

// Whether the tool `pid` has `file` open, by that name: a file that has lost
// its name shows as "(deleted)".
bool holds_open(pid_t pid, const fs::path& file) {
  std::error_code ec;
  for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
    if (fs::read_symlink(fd.path(), ec) == file) return true;
  }
  return false;
}

// Whether another open file description holds a lock (flock) on `file`.
bool locked_elsewhere(const fs::path& file) {
  const int fd = open(file.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  const bool held = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  close(fd);
  return held;
}

// Watches a folder, from before a tool starts, for the entries that the
// tool creates or opens there, to stop the tool at one of them.
class folder_watch {
 public:
  explicit folder_watch(const fs::path& folder)
      : folder_(folder), fd_(inotify_init1(IN_CLOEXEC | IN_NONBLOCK)) {
    if (fd_ < 0 || inotify_add_watch(fd_, folder.c_str(), IN_CREATE | IN_OPEN) < 0) {
      ADD_FAILURE() << "cannot watch " << folder << ": " << std::strerror(errno);
    }
  }
  ~folder_watch() {
    if (fd_ >= 0) close(fd_);
  }
  folder_watch(const folder_watch&) = delete;
  folder_watch& operator=(const folder_watch&) = delete;

  // Stops the tool `pid` (SIGSTOP, all its threads) at the first entry for
  // which `wanted` holds and which the tool then has open under that name
  // (and, with `locked`, holds a lock on); returns that entry's name, or ""
  // once the tool has ended. The tool goes on after every other stop.
  std::string stop_at(pid_t pid, const std::function<bool(const std::string&)>& wanted, bool locked) {
    for (int status = 0; waitpid(pid, &status, WNOHANG | WUNTRACED) == 0;) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) continue;
      alignas(inotify_event) char buf[4096];
      const ssize_t n = read(fd_, buf, sizeof buf);
      for (char* at = buf; n > 0 && at < buf + n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(at);
        at += sizeof(inotify_event) + e->len;
        if (e->len == 0 || !wanted(e->name)) continue;
        kill(pid, SIGSTOP);
        if (waitpid(pid, &status, WUNTRACED) != pid || !WIFSTOPPED(status)) return "";  // ended meanwhile
        const fs::path file = folder_ / e->name;
        if (holds_open(pid, file) && (!locked || locked_elsewhere(file))) return e->name;
        kill(pid, SIGCONT);
      }
    }
    return "";
  }

 private:
  fs::path folder_;
  int fd_;
};

bool is_hidden_name(const std::string& name) {
  static const std::regex hidden("\\.~csvmerge-[A-Za-z0-9]{6}");
  return std::regex_match(name, hidden);
}

// A predicate for folder_watch::stop_at: the output file of a save in a
// hidden file, the first one that the tool makes after it opened its CSV
// file `csv` (before, it makes the spill file's, for an instant).
std::function<bool(const std::string&)> output_file_after(const std::string& csv) {
  return [csv, read = false](const std::string& name) mutable {
    if (name == csv) read = true;
    return read && is_hidden_name(name);
  };
}

bool is_workbook_name(const std::string& name) { return name.ends_with(".xlsx"); }

// Splits the entries whose names `wanted` takes off a folder's state and
// returns their names.
std::vector<std::string> take_entries(folder_state& state, bool (*wanted)(const std::string&)) {
  std::vector<std::string> names;
  for (auto it = state.begin(); it != state.end();) {
    if (!wanted(it->first)) {
      ++it;
      continue;
    }
    names.push_back(it->first);
    it = state.erase(it);
  }
  return names;
}

// Killed outright at any moment (while it reads, while it compresses, while
// it saves, after it saved), the tool runs no code of its own: `folder`
// must hold what it held before, or that and one complete workbook, the same
// bytes as an undisturbed merge gives, when the kill came after the save.
// Where `hidden_file_may_stay`, a kill may also leave one hidden file
// ".~csvmerge-XXXXXX", which the next run that ends removes.
void kill_at_any_moment(const fs::path& folder, bool hidden_file_may_stay) {
  const folder_state before = state_of(folder);

  // Splits the one workbook off a folder's state and removes it; returns
  // what it was, or nothing when there is none.
  const auto take_workbook = [&](folder_state& state) {
    const folder_state whole = state;
    const std::vector<std::string> names = take_entries(state, is_workbook_name);
    EXPECT_LE(names.size(), 1u) << "a second workbook: " << names.back();
    if (names.empty()) return std::string();
    fs::remove(folder / names[0]);
    return whole.at(names[0]);
  };

  // How long a whole merge takes, to spread the kills over it, and the
  // workbook it gives.
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(exit_status_of(start_tool(folder)), 0);
  const auto whole = std::chrono::steady_clock::now() - start;
  folder_state merged = state_of(folder);
  for (const auto& [name, what] : merged) {
    if (name.ends_with(".xlsx")) {
      EXPECT_EQ(test_support::read_xlsx((folder / name).string()).sheets.size(), 3u);
    }
  }
  const std::string complete = take_workbook(merged);
  ASSERT_FALSE(complete.empty());
  ASSERT_EQ(merged, before);

  // Twenty moments across the merge, closer together towards its end, where
  // the save is.
  std::vector<std::chrono::steady_clock::duration> moments;
  for (int k = 0; k < 20; ++k) moments.push_back(whole * (k < 15 ? k : 75 + 2 * (k - 15)) / 100);
  int unfinished = 0;
  int hidden_left = 0;
  for (const auto moment : moments) {
    SCOPED_TRACE("killed after " +
                 std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(moment).count()) +
                 " ms of " + std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(whole).count()));
    const pid_t pid = start_tool(folder);
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(moment);
    kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // Killed, or done before the kill with status 0.
    ASSERT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == 0));
    folder_state after = state_of(folder);
    // A workbook, if there is one, is whole: the kill may come after the
    // save and before the tool has ended.
    const std::string workbook = take_workbook(after);
    if (workbook.empty()) {
      ASSERT_TRUE(WIFSIGNALED(status)) << "done without a workbook";
      ++unfinished;
    } else {
      EXPECT_EQ(workbook, complete);
    }
    if (hidden_file_may_stay) {
      const std::vector<std::string> hidden = take_entries(after, is_hidden_name);
      EXPECT_LE(hidden.size(), 1u);
      if (!hidden.empty()) {
        ++hidden_left;
        ASSERT_EQ(exit_status_of(start_tool(folder)), 0);
        folder_state later = state_of(folder);
        EXPECT_EQ(take_workbook(later), complete);
        EXPECT_EQ(later, before) << "the next run left:\n" << show(later);
      }
    }
    EXPECT_EQ(after, before) << "before:\n" << show(before) << "after:\n" << show(after);
  }
  // Most kills landed before the save.
  EXPECT_GE(unfinished, 15);
  if (hidden_file_may_stay) std::printf("%d of %zu kills left a hidden file\n", hidden_left, moments.size());
}

TEST(SaveFaults, KilledAtAnyMoment) {
  scratch_folder dir("killed");
  for (std::uint32_t i = 0; i < 3; ++i) dir.write("f" + std::to_string(i) + ".csv", random_rows(120000, i));
  kill_at_any_moment(dir.path(), false);
}

// Runs `argv` to its end; its exit status (-1 when a signal ended it) and
// what it wrote to its standard output and error.
struct command_result {
  int status = -1;
  std::string output;
};

command_result run_command(std::vector<std::string> argv) {
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return {-1, "pipe failed"};
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_RDONLY);
    dup2(null, 0);
    dup2(out[1], 1);
    dup2(out[1], 2);
    std::vector<char*> args;
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  close(out[1]);
  command_result result;
  char buf[4096];
  for (ssize_t n; (n = read(out[0], buf, sizeof buf)) != 0;) {
    if (n > 0) result.output.append(buf, static_cast<std::size_t>(n));
    if (n < 0 && errno != EINTR) break;
  }
  close(out[0]);
  result.status = exit_status_of(pid);
  return result;
}

// A folder where chmod fails (EPERM) and no unnamed file can be made, as on
// USB sticks in vfat or exfat and on some network shares: the folder
// `source` seen at `mount_point` through bindfs --chmod-deny. Unmounted when
// it goes, however the test ends.
class chmod_refusing_folder {
 public:
  chmod_refusing_folder(const fs::path& source, const fs::path& mount_point) : path_(mount_point) {
    if (std::string_view(BINDFS_PROGRAM).empty() || std::string_view(FUSERMOUNT_PROGRAM).empty()) {
      why_not_ = "bindfs and fusermount are not installed (bash scripts/setup.sh test installs them)";
      return;
    }
    const int fuse = open("/dev/fuse", O_RDWR | O_CLOEXEC);
    if (fuse < 0) {
      why_not_ = std::string("cannot open /dev/fuse: ") + std::strerror(errno);
      return;
    }
    close(fuse);
    fs::create_directories(source);
    fs::create_directories(mount_point);
    const command_result mount = run_command({BINDFS_PROGRAM, "--chmod-deny", source, mount_point});
    if (mount.status != 0) {
      why_not_ = "bindfs cannot mount a folder here: " + mount.output;
      return;
    }
    mounted_ = true;
  }
  ~chmod_refusing_folder() {
    if (!mounted_) return;
    // Lazily, should something still hold a file there.
    if (run_command({FUSERMOUNT_PROGRAM, "-u", path_}).status != 0) {
      run_command({FUSERMOUNT_PROGRAM, "-u", "-z", path_});
    }
  }
  chmod_refusing_folder(const chmod_refusing_folder&) = delete;
  chmod_refusing_folder& operator=(const chmod_refusing_folder&) = delete;

  // Empty once mounted; otherwise why not, for the test's skip.
  const std::string& why_not() const { return why_not_; }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
  std::string why_not_;
  bool mounted_ = false;
};

// Why `folder` cannot serve the tests of a chmod-refusing folder (it allows
// chmod, or it makes unnamed files after all), or "" when it can.
std::string refuses_chmod_and_unnamed_files(const fs::path& folder) {
  const fs::path probe = folder / "probe";
  std::ofstream(probe) << "probe";
  const int refused = chmod(probe.c_str(), 0600) == 0 ? 0 : errno;
  fs::remove(probe);
  if (refused != EPERM) return "chmod is not refused with EPERM on the FUSE folder";
  const int unnamed = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (unnamed >= 0) {
    close(unnamed);
    return "the FUSE folder makes unnamed files here, so no hidden file is made";
  }
  return "";
}

// The tests in a folder that refuses chmod, skipped where none can be
// mounted or where it makes unnamed files after all.
class ChmodRefused : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!mount_.why_not().empty()) GTEST_SKIP() << mount_.why_not();
    if (const std::string why = refuses_chmod_and_unnamed_files(folder()); !why.empty()) GTEST_SKIP() << why;
  }

  const fs::path& folder() const { return mount_.path(); }

  // Writes one CSV file that takes a while to save, keeps the folder's state
  // in before_, starts the tool in `tool` and stops it once it saves into
  // its hidden file, whose name it returns ("" when the tool ended first).
  std::string stop_while_saving(std::optional<started_tool>& tool) {
    std::ofstream(folder() / "big.csv") << random_rows(120000, 7);
    before_ = state_of(folder());
    folder_watch watch(folder());
    tool.emplace(folder());
    return watch.stop_at(tool->pid(), output_file_after("big.csv"), true);
  }

  // The folder after its one CSV file was merged into `workbooks` workbooks
  // of one sheet each, which read back: checks it holds nothing else.
  void expect_merged(std::size_t workbooks) {
    folder_state after = state_of(folder());
    const std::vector<std::string> names = take_entries(after, is_workbook_name);
    EXPECT_EQ(names.size(), workbooks);
    for (const std::string& name : names) {
      EXPECT_EQ(test_support::read_xlsx((folder() / name).string()).sheets.size(), 1u) << name;
    }
    EXPECT_EQ(after, before_) << show(after);
  }

  folder_state before_;

 private:
  scratch_folder dir_{"refuses-chmod"};
  chmod_refusing_folder mount_{dir_.path() / "source", dir_.path() / "mounted"};
};

// Saved through a hidden file, made with the mode that a new file gets, and
// renamed into place: a new workbook, then one that replaces it.
TEST_F(ChmodRefused, Saves) {
  std::ofstream(folder() / "a.csv") << "1,2\nx,y\n";
  const folder_state before = state_of(folder());
  const mode_t mask = umask(0);
  umask(mask);
  for (const char* attempt : {"new", "replacing"}) {
    SCOPED_TRACE(attempt);
    const e2e::tool_run run = run_tool(folder(), folder().string() + "\n\n");
    ASSERT_EQ(check_attempt(run, folder(), before, "", 1), outcome::saved) << run.out;
  }
  for (const auto& e : fs::directory_iterator(folder())) {
    if (e.path().extension() == ".xlsx") {
      EXPECT_EQ(static_cast<unsigned>(e.status().permissions()), 0666u & ~mask);
    }
  }
}

TEST_F(ChmodRefused, KilledAtAnyMoment) {
  for (std::uint32_t i = 0; i < 3; ++i) {
    std::ofstream(folder() / ("f" + std::to_string(i) + ".csv")) << random_rows(120000, i);
  }
  kill_at_any_moment(folder(), true);
}

// Killed while it saves into its hidden file, the tool leaves that file,
// and the next run removes it.
TEST_F(ChmodRefused, KilledWhileSavingLeavesAHiddenFileThatTheNextRunRemoves) {
  {
    std::optional<started_tool> killed;
    ASSERT_NE(stop_while_saving(killed), "") << "the merge ended before its save could be stopped";
    killed->kill_now();
  }
  folder_state left = state_of(folder());
  EXPECT_EQ(take_entries(left, is_hidden_name).size(), 1u) << show(left);
  EXPECT_EQ(left, before_) << show(left);

  ASSERT_EQ(exit_status_of(start_tool(folder())), 0);
  expect_merged(1);
}

// Interrupted while it saves into its hidden file, the tool removes it and
// ends by the signal.
TEST_F(ChmodRefused, InterruptedWhileSavingLeavesNothing) {
  std::optional<started_tool> interrupted;
  ASSERT_NE(stop_while_saving(interrupted), "") << "the merge ended before its save could be stopped";
  kill(interrupted->pid(), SIGINT);
  int status = 0;
  kill(interrupted->pid(), SIGCONT);
  ASSERT_EQ(waitpid(interrupted->pid(), &status, 0), interrupted->pid());
  interrupted->forget();
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
  const folder_state after = state_of(folder());
  EXPECT_EQ(after, before_) << show(after);
}

// The hidden file of a merge that is saving is no leftover: another run
// into the same folder leaves it, and the first merge then saves.
TEST_F(ChmodRefused, HiddenFileOfARunningMergeIsKept) {
  std::optional<started_tool> saving;
  const std::string stopped_at = stop_while_saving(saving);
  ASSERT_NE(stopped_at, "") << "the merge ended before its save could be stopped";
  folder_state held = state_of(folder());
  ASSERT_EQ(take_entries(held, is_hidden_name), std::vector<std::string>{stopped_at}) << show(held);
  const fs::path hidden = folder() / stopped_at;
  struct stat was;
  ASSERT_EQ(stat(hidden.c_str(), &was), 0);

  // Another run, saving into the same folder while the first is stopped.
  ASSERT_EQ(exit_status_of(start_tool(folder(), {"-o", (folder() / "other.xlsx").string()})), 0);
  struct stat is;
  ASSERT_EQ(stat(hidden.c_str(), &is), 0) << "the running merge's hidden file was removed";
  EXPECT_EQ(is.st_ino, was.st_ino);
  EXPECT_TRUE(holds_open(saving->pid(), hidden));

  ASSERT_EQ(saving->finish(), 0);
  expect_merged(2);
}

// The folder renamed and a link to another folder put in its place while
// the tool reads its file: the workbook goes into the folder that was
// merged, under its new name, and nothing into the other.
void swap_folder_for_a_link(const fs::path& base) {
  const fs::path folder = base / "data";
  const fs::path moved = base / "moved";
  const fs::path elsewhere = base / "elsewhere";
  fs::create_directories(folder);
  fs::create_directories(elsewhere);
  std::ofstream(folder / "big.csv") << numbered_rows(600000);
  const folder_state before = state_of(folder);
  folder_watch watch(folder);
  started_tool tool(folder);
  // The tool holds its one CSV file open: it has not begun to save.
  ASSERT_EQ(watch.stop_at(tool.pid(), [](const std::string& name) { return name == "big.csv"; }, false),
            "big.csv")
      << "the merge read its file before it could be stopped";
  fs::rename(folder, moved);
  fs::create_directory_symlink(elsewhere, folder);
  ASSERT_EQ(tool.finish(), 0);

  EXPECT_EQ(test_support::scratch_folder::names_in(elsewhere), std::vector<std::string>{});
  folder_state after = state_of(moved);
  const std::vector<std::string> workbooks = take_entries(after, is_workbook_name);
  ASSERT_EQ(workbooks.size(), 1u) << show(after);
  EXPECT_EQ(after, before) << show(after);
  EXPECT_EQ(test_support::read_xlsx((moved / workbooks[0]).string()).sheets.size(), 1u);
}

TEST(SaveFaults, FolderSwappedForALinkDuringTheMerge) {
  scratch_folder dir("swapped");
  swap_folder_for_a_link(dir.path());
}

TEST_F(ChmodRefused, FolderSwappedForALinkDuringTheMerge) { swap_folder_for_a_link(folder()); }

}  // namespace
