// csvmerge: merges the CSV files of one folder into one workbook, asking for
// the folder on the console, or taking it from the command line.
#include <cstdio>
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
#include "app/progress_line.h"
#include "merge/merge_folder.h"

namespace {

// An interrupt ends the program at once: no error line, no retry, and no
// temporary workbook left in the user's folder.
#ifdef _WIN32
// Runs on a thread of its own, which the system starts for the event.
BOOL WINAPI on_console_event(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      merge::remove_pending_temporary_file();
      // At once: no atexit handlers or stream flushes that the main thread,
      // still running, might hold locks for.
      TerminateProcess(GetCurrentProcess(), STATUS_CONTROL_C_EXIT);
      return TRUE;
    default:
      return FALSE;
  }
}

void install_interrupt_handlers() { SetConsoleCtrlHandler(on_console_event, TRUE); }
#else
extern "C" void on_interrupt(int signal_number) {
  merge::remove_pending_temporary_file();
  _exit(128 + signal_number);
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

  // The options of one merge attempt or check, with the progress line on a
  // terminal unless quiet. The line lives in `line` and is erased when the
  // run returns or throws, before the caller writes its outcome.
  auto options_for = [&errors](const app::command& cmd, const app::kept_report& kept,
                               std::optional<app::progress_line>& line) {
    merge::merge_options options;
    options.output_path = cmd.output;
    options.keep_text = cmd.keep_text;
    options.kept_as_text = kept;
    if (errors.is_terminal && !cmd.quiet) {
      line.emplace(errors.write, errors.columns);
      options.progress = [&line](const merge::merge_progress& p) { line->update(p); };
    }
    return options;
  };
  auto merge = [&options_for](const app::command& cmd, const app::kept_report& kept) {
    std::optional<app::progress_line> line;
    return merge::merge_folder(cmd.folder, options_for(cmd, kept, line));
  };
  auto check = [&options_for](const app::command& cmd, const app::kept_report& kept,
                              const app::failure_report& failure) {
    std::optional<app::progress_line> line;
    return merge::check_folder(cmd.folder, options_for(cmd, kept, line), failure);
  };

  if (arguments.empty()) {
    app::dialogue_actions actions{app::entry_exists, [&merge](const std::string& folder) {
                                    app::command cmd;
                                    cmd.folder = folder;
                                    return merge(cmd, nullptr);
                                  }};
    return app::run_dialogue(console, actions, [](std::string_view text) {
      std::fwrite(text.data(), 1, text.size(), stderr);
    });
  }

  const app::command command = app::parse_command_line(arguments);
  const int status =
      app::run_command(command, {app::entry_exists, merge, check}, console.write, errors.write);
  // A folder dropped onto the executable: its console window closes with
  // the program, so the outcome stays up until Enter is pressed.
  if (app::standard_wait_before_closing()) {
    errors.write(app::closing_prompt);
    console.read_line();
  }
  return status;
}
