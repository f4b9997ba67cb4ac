// The progress line of a long merge, seen through a pseudo-terminal: shown on
// standard error once the merge has run for half a second, redrawn at most
// ten times a second, and gone before anything else is written; never
// through a pipe or with --quiet.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <regex>

#include <signal.h>

#include "dialogue_texts.h"
#include "terminal.h"
#include "tool_runner.h"

namespace {

namespace fs = std::filesystem;
using clock_type = std::chrono::steady_clock;

using namespace test_support::dialogue_texts;
constexpr std::size_t file_count = 4;

// About 100 MB of CSV in four files, each below the sheet's row limit: long
// enough to merge that the line shows on any machine this runs on.
class Progress : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    data_ = std::make_unique<e2e::scratch_folder>("progress");
    for (std::size_t f = 0; f < file_count; ++f) {
      std::ofstream out(data_->path() / ("part" + std::to_string(f) + ".csv"), std::ios::binary);
      std::string block;
      for (int i = 0; i < 800000; ++i) {
        block += std::to_string(i) + ",word" + std::to_string(i % 97) + ",3.25,True,'q" +
                 std::to_string(i % 13) + "',0x1F\n";
        if (block.size() > (1 << 20)) {
          out << block;
          block.clear();
        }
      }
      out << block;
    }
  }
  static void TearDownTestSuite() { data_.reset(); }

  static std::string folder() { return data_->path().string(); }

  // Runs the tool with standard error on a terminal of 80 columns.
  struct terminal_run {
    std::string out, terminal;
    std::string screen;  // what the terminal shows at the end
    std::size_t wraps = 0;
    int exit_status = -1;
    double seconds = 0;
  };
  static terminal_run run_on_terminal(const std::vector<std::string>& arguments,
                                      const std::string& input = "") {
    test_support::terminal_options options;
    options.argv = {CSVMERGE_EXE};
    options.argv.insert(options.argv.end(), arguments.begin(), arguments.end());
    options.cwd = data_->path();
    options.input = input;
    auto start = clock_type::now();
    test_support::terminal_session session(options);
    terminal_run run;
    run.exit_status = session.finish(std::chrono::minutes(5));
    run.seconds = std::chrono::duration<double>(clock_type::now() - start).count();
    run.out = session.out();
    run.terminal = session.terminal_bytes();
    run.screen = session.screen().text();
    run.wraps = session.screen().wraps();
    return run;
  }

  static std::unique_ptr<e2e::scratch_folder> data_;
};

std::unique_ptr<e2e::scratch_folder> Progress::data_;

// The lines drawn on the terminal, one per redraw: the text between
// carriage returns, less the spaces that blank a longer line before. The
// line that the first line end ends, and all after it, is other output.
std::vector<std::string> frames(std::string terminal) {
  const std::size_t line_end = terminal.find('\n');
  if (line_end != std::string::npos) {
    terminal.resize(line_end);
    if (terminal.ends_with('\r')) terminal.pop_back();  // the terminal's CR LF
    const std::size_t line_start = terminal.rfind('\r');
    terminal.resize(line_start == std::string::npos ? 0 : line_start + 1);
  }
  std::vector<std::string> result;
  std::size_t start = 0;
  while (start <= terminal.size()) {
    std::size_t end = terminal.find('\r', start);
    if (end == std::string::npos) end = terminal.size();
    std::string piece = terminal.substr(start, end - start);
    piece.erase(piece.find_last_not_of(' ') + 1);
    if (!piece.empty()) result.push_back(piece);
    start = end + 1;
  }
  return result;
}

// Checks each frame's form and that the merge only moves forward; returns
// how many frames there were.
std::size_t check_frames(const std::vector<std::string>& drawn) {
  static const std::regex reading(
      "reading part[0-9]\\.csv \\(([1-4]) of 4\\), ([0-9]+)% of (1[0-9][0-9] MB|9[0-9] MB), "
      "[0-9.]+ [kMG]?B/s");
  static const std::regex saving(
      "saving the workbook: (1[0-9][0-9] MB|9[0-9] MB) read from 4 files, [0-9.]+ [kMG]?B/s");
  int file = 0, percent = 0;
  bool saved = false;
  for (const auto& frame : drawn) {
    SCOPED_TRACE(frame);
    EXPECT_LE(frame.size(), 79u);
    std::smatch m;
    if (std::regex_match(frame, m, reading)) {
      EXPECT_FALSE(saved);
      EXPECT_GE(std::stoi(m[1]), file);
      EXPECT_GE(std::stoi(m[2]), percent);
      EXPECT_LE(std::stoi(m[2]), 100);
      file = std::stoi(m[1]);
      percent = std::stoi(m[2]);
    } else if (std::regex_match(frame, saving)) {
      saved = true;
    } else {
      ADD_FAILURE() << "not a progress line";
    }
  }
  return drawn.size();
}

TEST_F(Progress, ShownOnATerminalAndErasedBeforeThePath) {
  auto run = run_on_terminal({folder()});
  ASSERT_EQ(run.exit_status, 0) << run.terminal;
  // Standard output is a pipe here: the workbook's path alone.
  EXPECT_TRUE(std::regex_match(run.out, std::regex(std::regex_replace(folder(), std::regex("[.+]"), "\\$&") +
                                                   "/[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{4}\\.xlsx\n")))
      << run.out;
  std::size_t drawn = check_frames(frames(run.terminal));
  ASSERT_GE(drawn, 1u) << "no progress line in a merge of " << run.seconds << " s";
  // At most ten a second, after the first half second.
  EXPECT_LE(drawn, static_cast<std::size_t>(run.seconds * 10) + 1) << run.seconds;
  EXPECT_EQ(run.screen, "") << "the line was not erased";
  EXPECT_EQ(run.wraps, 0u);
  EXPECT_TRUE(run.terminal.ends_with("\r")) << "the cursor stays at the start of the line";
}

TEST_F(Progress, NothingThroughAPipeOrWhenQuiet) {
  auto start = clock_type::now();
  auto piped = e2e::run_tool(data_->path(), "", {folder()});
  double seconds = std::chrono::duration<double>(clock_type::now() - start).count();
  EXPECT_EQ(piped.exit_status, 0);
  EXPECT_EQ(piped.err, "");
  EXPECT_GT(seconds, 0.6) << "too quick a merge to tell: the folder should be bigger";

  auto quiet = run_on_terminal({"-q", folder()});
  EXPECT_EQ(quiet.exit_status, 0);
  EXPECT_EQ(quiet.terminal, "");
  EXPECT_GT(quiet.seconds, 0.6) << "too quick a merge to tell: the folder should be bigger";
}

// A merge that fails at the end of its last file: the line goes, then the
// error line stands alone on the terminal.
TEST_F(Progress, ErasedBeforeTheErrorLine) {
  fs::path last;
  // Only a .csv file: an earlier test may have saved a workbook in the folder.
  for (const auto& e : fs::directory_iterator(data_->path())) {
    if (e.path().extension() == ".csv") last = e.path();
  }
  const std::uintmax_t size = fs::file_size(last);
  { std::ofstream(last, std::ios::app | std::ios::binary) << "caf\xC3\xA9\n"; }
  // The folder as "." keeps the error line short enough not to wrap, and
  // so does ASCII, whose message names no way out.
  auto run = run_on_terminal({"--encoding", "ascii", "."});
  fs::resize_file(last, size);  // sound again for the other tests
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_GE(check_frames(frames(run.terminal)), 1u);
  // The pty turns the line feed into CR LF; the screen shows the line alone.
  std::string name = last.filename().string();
  EXPECT_TRUE(run.screen.starts_with("csvmerge: ./" + name + ":")) << run.screen;
  EXPECT_EQ(run.screen.find('\n'), std::string::npos) << run.screen;
  EXPECT_NE(run.screen.find("not ASCII"), std::string::npos) << run.screen;
  EXPECT_EQ(run.wraps, 0u);
}

// The dialogue shows the line on standard error too; its transcript on
// standard output is exactly as without it.
TEST_F(Progress, DialogueTranscriptUnchanged) {
  auto run = run_on_terminal({}, folder() + "\n\n");
  ASSERT_EQ(run.exit_status, 0) << run.terminal;
  const std::string head = prompt + output_message + folder() + "/";
  ASSERT_TRUE(run.out.starts_with(head)) << run.out;
  std::string rest = run.out.substr(head.size());
  EXPECT_TRUE(std::regex_match(rest, std::regex("[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{4}\\.xlsx\n" +
                                                std::regex_replace(closing, std::regex(R"([*"])"), R"(\$&)"))))
      << rest;
  EXPECT_GE(check_frames(frames(run.terminal)), 1u);
  EXPECT_EQ(run.screen, "");
}

// Ctrl+C typed on the terminal, or SIGTERM, during a merge: the line is
// blanked, no temporary file stays in the folder, and the tool ends by the
// signal itself, so that a shell sees the interrupt. In the dialogue too.
TEST_F(Progress, InterruptBlanksTheLineAndEndsByTheSignal) {
  const struct {
    const char* name;
    std::vector<std::string> arguments;
    std::string input;
    int signal_number;
    bool typed;  // Ctrl+C on the terminal, or the signal sent
  } cases[] = {
      {"command line, Ctrl+C", {folder()}, "", SIGINT, true},
      {"command line, SIGTERM", {folder()}, "", SIGTERM, false},
      {"dialogue, Ctrl+C", {}, folder() + "\n", SIGINT, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test_support::terminal_options options;
    options.argv = {CSVMERGE_EXE};
    options.argv.insert(options.argv.end(), c.arguments.begin(), c.arguments.end());
    options.cwd = data_->path();
    options.input = c.input;
    test_support::terminal_session session(options);
    ASSERT_TRUE(session.wait_for([&] { return session.screen().text().starts_with("reading "); },
                                 std::chrono::minutes(2)))
        << session.terminal_bytes();
    if (c.typed) {
      session.type("\x03");
    } else {
      session.send(c.signal_number);
    }
    session.finish(std::chrono::minutes(1));
    EXPECT_EQ(session.ended_by(), c.signal_number);
    // Nothing stays on the screen, not even the terminal's echo of ^C, and
    // the cursor is at the start of the line for the shell's prompt.
    EXPECT_EQ(session.screen().text(), "") << session.terminal_bytes();
    EXPECT_TRUE(session.terminal_bytes().ends_with("\r\x1B[K")) << session.terminal_bytes();
    EXPECT_EQ(session.out(), c.arguments.empty() ? prompt : "");
    for (const auto& e : fs::directory_iterator(data_->path())) {
      EXPECT_FALSE(e.path().filename().string().starts_with(".~csvmerge")) << e.path();
    }
  }
}

}  // namespace
