// csvmerge: merges the CSV files of one folder into one workbook, asking for
// the folder on the console, or taking it from the command line.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <csignal>
#include <unistd.h>
#endif

#include "app/command_line.h"
#include "app/console.h"
#include "app/dialogue.h"
#include "app/front_end.h"
#include "app/progress_line.h"
#include "merge/merge_folder.h"

namespace {

// An interrupt ends the program at once: no error line, no retry, no
// progress line left on the screen for the prompt to follow, and no
// temporary workbook left in the user's folder.

#ifdef _WIN32
// Spaces to blank the progress line with, a run at a time.
constexpr char blanks[] = "                                                                ";

// Runs on a thread of its own, which the system starts for the event.
BOOL WINAPI on_console_event(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      if (std::size_t width = app::progress_columns_on_screen(); width != 0) {
        const HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
        DWORD written;
        WriteFile(err, "\r", 1, &written, nullptr);
        for (; width != 0; width -= std::min(width, sizeof blanks - 1)) {
          WriteFile(err, blanks, static_cast<DWORD>(std::min(width, sizeof blanks - 1)), &written, nullptr);
        }
        WriteFile(err, "\r", 1, &written, nullptr);
      }
      merge::remove_pending_temporary_file();
      // At once: no atexit handlers or stream flushes that the main thread,
      // still running, might hold locks for. STATUS_CONTROL_C_EXIT is how
      // the system's own handler ends a process on Ctrl+C.
      TerminateProcess(GetCurrentProcess(), STATUS_CONTROL_C_EXIT);
      return TRUE;
    default:
      return FALSE;
  }
}

void install_interrupt_handlers() { SetConsoleCtrlHandler(on_console_event, TRUE); }
#else
// Only async-signal-safe calls: write, unlink, sigaction, sigprocmask, raise.
extern "C" void on_interrupt(int signal_number) {
  if (app::progress_columns_on_screen() != 0) {
    // Erased to the end of the line rather than blanked with spaces: the
    // terminal has echoed ^C after the line's last column. Unchecked: with
    // standard error gone there is nothing left to erase.
    static constexpr char erase_line[] = "\r\x1B[K";
    (void)!::write(STDERR_FILENO, erase_line, sizeof erase_line - 1);
  }
  merge::remove_pending_temporary_file();
  // Ended by the signal itself, so that a shell or a script sees what ended
  // the program (a loop over folders stops at Ctrl+C): the default action
  // again, the signal unblocked, and raised once more.
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(signal_number, &fallback, nullptr);
  sigset_t just_this;
  sigemptyset(&just_this);
  sigaddset(&just_this, signal_number);
  sigprocmask(SIG_UNBLOCK, &just_this, nullptr);
  raise(signal_number);
  _exit(128 + signal_number);  // only if the signal did not end the program
}

void install_interrupt_handlers() {
  struct sigaction action {};
  action.sa_handler = on_interrupt;
  sigemptyset(&action.sa_mask);
  for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaction(s, &action, nullptr);
  // A file size limit (ulimit -f) reached by the save must fail the write,
  // which ends the attempt and removes the temporary file, rather than kill
  // the program and leave that file in the user's folder.
  signal(SIGXFSZ, SIG_IGN);
}
#endif

}  // namespace

int main(int argc, char** argv) {
  install_interrupt_handlers();
  const std::vector<std::string> arguments = app::command_arguments(argc, argv);
  const app::console_io console = app::standard_console();
  const app::error_console errors = app::standard_error_console();

  // Readies one merge attempt or check: the progress line on a terminal
  // unless quiet, kept in `line`, which is erased when the run returns or
  // throws, before the caller writes its outcome, and before each warning
  // or notice.
  auto with_progress = [&errors](merge::merge_request& request, bool quiet,
                                 std::optional<app::progress_line>& line) {
    if (errors.is_terminal && !quiet) {
      line.emplace(errors.write, errors.columns);
      request.options.progress = [&line](const merge::merge_progress& p) { line->update(p); };
    }
    for (auto* tell : {&request.options.warning, &request.options.notice}) {
      if (*tell) {
        *tell = [&line, told = std::move(*tell)](std::string_view text) {
          if (line) line->erase();
          told(text);
        };
      }
    }
  };
  auto merge = [&with_progress](merge::merge_request request, bool quiet) {
    std::optional<app::progress_line> line;
    with_progress(request, quiet, line);
    return merge::run_merge(request);
  };
  auto check = [&with_progress](merge::merge_request request, bool quiet,
                                const std::function<void(const run_error&)>& failure) {
    std::optional<app::progress_line> line;
    with_progress(request, quiet, line);
    return merge::run_check(request, failure);
  };
  const app::merge_actions actions{app::entry_exists, merge, app::folder_exists, check,
                                   app::standard_output_is_terminal};

  if (arguments.empty()) {
    return app::run_dialogue(console, actions, [](std::string_view text) {
      std::fwrite(text.data(), 1, text.size(), stderr);
    });
  }

  const app::command command = app::parse_command_line(arguments);
  const int status = app::run_command(command, actions, console.write, errors.write);
  // A folder dropped onto the executable: its console window closes with
  // the program, so the outcome stays up until Enter is pressed.
  if (app::standard_wait_before_closing()) {
    errors.write(app::closing_prompt);
    console.read_line();
  }
  return status;
}
