// The seam between the program and the console: lines in, text out, UTF-8;
// standard error and what it is; the arguments; and how the console window
// came to be.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app {

struct console_io {
  // The next line without its terminator ("\n", and a "\r" just before it);
  // a last line without a terminator counts. nullopt at the end of input.
  std::function<std::optional<std::string>()> read_line;
  // Writes UTF-8 text as it stands and makes it visible at once. False when
  // it could not be written in full (a full disk, a closed pipe).
  std::function<bool(std::string_view)> write;
};

// Standard input and output of this process.
console_io standard_console();

// Whether standard output is a terminal (a console window on Windows), not
// a pipe or a file.
bool standard_output_is_terminal();

// Standard error: diagnostics, the command line's errors and the progress line.
struct error_console {
  // Writes UTF-8 text as it stands and makes it visible at once.
  std::function<void(std::string_view)> write;
  // A terminal, or a console window on Windows, where a line can be redrawn
  // in place; not a pipe or a file.
  bool is_terminal = false;
  // The terminal's width in columns now; 0 when it cannot be told.
  std::function<int()> columns;
};

// Standard error of this process.
error_console standard_error_console();

// The command-line arguments after the program's name, as UTF-8 (on Windows
// taken from the UTF-16 command line, whatever the code page).
std::vector<std::string> command_arguments(int argc, char** argv);

// GetConsoleProcessList's contract: stores the ids of the processes attached
// to this process's console, at most `capacity` (> 0) of them, and returns
// how many there are, which may exceed `capacity`; 0 when there is no
// console or the call fails.
using console_process_list = std::function<std::uint32_t(std::uint32_t* ids, std::uint32_t capacity)>;

// Whether a run with arguments should wait for Enter before it ends. Only
// when this process is the sole one attached to its console: Explorer made
// that console window for it (a folder dropped onto the executable) and
// closes it when the process ends, so the result would vanish unread. From
// a command prompt the shell shares the console, and a run without console
// input has nobody to press Enter: neither waits.
bool wait_before_closing(bool input_is_console, const console_process_list& list);

// wait_before_closing for this process; always false outside Windows.
bool standard_wait_before_closing();

// Removes one line terminator: "\n", "\r\n", or a lone "\r" at the end.
std::string strip_line_end(std::string line);

}  // namespace app
