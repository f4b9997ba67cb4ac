// csvmerge: merges the CSV files of one folder into one workbook, asking for
// the folder on the console.
#include <cstdio>

#ifdef _WIN32
#include <windows.h>
#else
#include <csignal>
#include <unistd.h>
#endif

#include "app/console.h"
#include "app/dialogue.h"
#include "merge/merge_folder.h"
#include "xlsx/workbook.h"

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
      xlsx::remove_pending_temporary_file();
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
  xlsx::remove_pending_temporary_file();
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

int main() {
  install_interrupt_handlers();
  app::dialogue_actions actions{app::entry_exists, merge::merge_folder};
  return app::run_dialogue(app::standard_console(), actions, [](std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
  });
}
