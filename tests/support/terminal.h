// A program run on a pseudo-terminal, and a small screen that shows what a
// terminal would make of its output, for tests of what a user sees.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace test_support {

// The screen of a terminal: printable text, carriage return, line feed,
// backspace, tab, and the cursor and erase sequences that terminals and
// wine's console use (CSI A B C D G H f J K; others are skipped). Every
// code point takes one cell.
class screen {
 public:
  screen(std::size_t columns, std::size_t rows);
  void feed(std::string_view bytes);
  // Every line that scrolled off and every row, right-trimmed, joined by
  // "\n", without the empty rows at the bottom.
  std::string text() const;
  // Times that text ran past the last column onto the next line.
  std::size_t wraps() const { return wraps_; }

 private:
  void put(std::string cell);
  void line_feed();
  std::string row_text(const std::vector<std::string>& row) const;

  std::size_t columns_, rows_;
  std::vector<std::vector<std::string>> cells_;
  std::vector<std::string> scrolled_;
  std::size_t row_ = 0, column_ = 0;
  std::size_t wraps_ = 0;
  std::string pending_;  // an escape sequence or UTF-8 character cut by a read
};

struct terminal_options {
  std::vector<std::string> argv;  // argv[0] is the program's path
  std::filesystem::path cwd = ".";
  bool input_on_terminal = false;   // else standard input is a pipe carrying `input`
  bool output_on_terminal = false;  // else standard output is a pipe
  std::string input;
  unsigned short columns = 80, rows = 24;
};

// Starts a program whose standard error (and, as chosen, its input and
// output) is a pseudo-terminal, and collects what it writes.
class terminal_session {
 public:
  explicit terminal_session(const terminal_options& options);
  ~terminal_session();  // kills the program if it still runs
  terminal_session(const terminal_session&) = delete;
  terminal_session& operator=(const terminal_session&) = delete;

  // Collects output until `done()` holds or the program ends or `timeout`
  // passes; returns whether `done()` held.
  bool wait_for(const std::function<bool()>& done, std::chrono::milliseconds timeout);
  // Sends keystrokes to the terminal.
  void type(std::string_view keys);
  // Collects output until the program ends, then what is still on the
  // way; kills it after `timeout`. Returns the exit code, or 128 + signal.
  int finish(std::chrono::milliseconds timeout);
  bool running() const { return exit_status_ < 0; }
  // Sends a signal to the program, while it runs.
  void send(int signal_number);
  // The signal that ended the program (not one that the test's timeout
  // sent), or 0 when it exited.
  int ended_by() const { return ended_by_; }

  const std::string& terminal_bytes() const { return terminal_bytes_; }
  const std::string& out() const { return out_; }  // the piped standard output
  const test_support::screen& screen() const { return screen_; }
  // Called with the screen after each piece of terminal output.
  std::function<void(const test_support::screen&)> on_output;

 private:
  void pump(std::chrono::milliseconds wait);

  int pid_ = -1;
  int master_ = -1;
  int out_pipe_ = -1;
  int in_pipe_ = -1;
  std::string input_;
  std::size_t input_written_ = 0;
  int exit_status_ = -1;
  int ended_by_ = 0;
  std::string terminal_bytes_, out_;
  test_support::screen screen_;
};

}  // namespace test_support
