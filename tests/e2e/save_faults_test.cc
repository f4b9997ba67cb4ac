// The built tool when the file system fails it: every write of the save
// failing in turn, a folder that its user cannot write, the workbook's name
// taken by a folder, a CSV file that vanishes before it is opened or is cut
// short while it is read; and the tool killed at any moment of a merge. Each attempt must end with exactly one ERROR line
// and the folder exactly as it was, or with one complete workbook beside the
// files and no ERROR line.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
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
// with nothing to read and its output dropped. Returns its process id.
pid_t start_tool(const fs::path& folder) {
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    execl(CSVMERGE_EXE, CSVMERGE_EXE, "-q", folder.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
}

// Killed outright at any moment (while it reads, while it compresses, while
// it saves, after it saved), the tool runs no code of its own: the folder
// must hold what it held before, or that and one complete workbook, the same
// bytes as an undisturbed merge gives, when the kill came after the save.
TEST(SaveFaults, KilledAtAnyMoment) {
  scratch_folder dir("killed");
  for (std::uint32_t i = 0; i < 3; ++i) dir.write("f" + std::to_string(i) + ".csv", random_rows(120000, i));
  const folder_state before = state_of(dir.path());

  // Splits the one workbook off a folder's state; returns what it was, or
  // nothing when there is none.
  const auto take_workbook = [&](folder_state& state) {
    std::string workbook;
    for (auto it = state.begin(); it != state.end();) {
      if (!it->first.ends_with(".xlsx")) {
        ++it;
        continue;
      }
      EXPECT_TRUE(workbook.empty()) << "a second workbook: " << it->first;
      workbook = it->second;
      fs::remove(dir.path() / it->first);
      it = state.erase(it);
    }
    return workbook;
  };

  // How long a whole merge takes, to spread the kills over it, and the
  // workbook it gives.
  const auto start = std::chrono::steady_clock::now();
  int status = 0;
  ASSERT_EQ(waitpid(start_tool(dir.path()), &status, 0) > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1,
            0);
  const auto whole = std::chrono::steady_clock::now() - start;
  folder_state merged = state_of(dir.path());
  for (const auto& [name, what] : merged) {
    if (name.ends_with(".xlsx")) {
      EXPECT_EQ(test_support::read_xlsx((dir.path() / name).string()).sheets.size(), 3u);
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
  for (const auto moment : moments) {
    SCOPED_TRACE("killed after " +
                 std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(moment).count()) +
                 " ms of " + std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(whole).count()));
    const pid_t pid = start_tool(dir.path());
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(moment);
    kill(pid, SIGKILL);
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // Killed, or done before the kill with status 0.
    ASSERT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == 0));
    folder_state after = state_of(dir.path());
    // A workbook, if there is one, is whole: the kill may come after the
    // save and before the tool has ended.
    const std::string workbook = take_workbook(after);
    if (workbook.empty()) {
      ASSERT_TRUE(WIFSIGNALED(status)) << "done without a workbook";
      ++unfinished;
    } else {
      EXPECT_EQ(workbook, complete);
    }
    EXPECT_EQ(after, before) << "before:\n" << show(before) << "after:\n" << show(after);
  }
  // Most kills landed before the save.
  EXPECT_GE(unfinished, 15);
}

}  // namespace
