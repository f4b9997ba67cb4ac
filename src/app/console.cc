#include "app/console.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
// After windows.h, whose types it uses.
#include <shellapi.h>

#include "unicode/utf16.h"
#else
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace app {

std::string strip_line_end(std::string line) {
  if (!line.empty() && line.back() == '\n') line.pop_back();
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

namespace {

std::optional<std::string> read_standard_line() {
  std::string line;
  for (;;) {
    int c = std::getc(stdin);
    if (c == EOF) {
      // A last line without a terminator still counts; nothing at all is the end.
      if (line.empty()) return std::nullopt;
      break;
    }
    line.push_back(static_cast<char>(c));
    if (c == '\n') break;
  }
  return strip_line_end(std::move(line));
}

bool write_standard(std::string_view text) {
  const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
  return std::fflush(stdout) == 0 && written;
}

#ifdef _WIN32
// A real console hands over typed text as UTF-16 and shows UTF-16, whatever
// its code page, so a typed path and the full-width colon of the error line
// come through intact. Pipes and files carry UTF-8 bytes.

bool is_console(HANDLE handle) {
  DWORD mode;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode);
}

std::optional<std::string> read_console_line() {
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  std::wstring line;
  wchar_t buffer[4096];
  for (;;) {
    DWORD n = 0;
    if (!ReadConsoleW(in, buffer, static_cast<DWORD>(std::size(buffer)), &n, nullptr)) break;
    if (n == 0) {
      // Ctrl+C cuts the read short while the control handler ends the
      // process on another thread: wait for that instead of ending the dialogue.
      if (GetLastError() == ERROR_OPERATION_ABORTED) continue;
      break;
    }
    line.append(buffer, n);
    if (line.back() == L'\n') break;  // a long line comes in several reads
  }
  // Ctrl+Z at the start of a line is how a console user ends the input.
  if (line.empty() || line.front() == L'\x1A') return std::nullopt;
  return strip_line_end(unicode::utf8_from_wide(line));
}

// Windows names are UTF-16, so bytes that are no UTF-8 can name no file;
// the path library would throw on them. They become U+FFFD here.
std::optional<std::string> read_piped_line() {
  std::optional<std::string> line = read_standard_line();
  if (line) *line = unicode::utf8_from_wide(unicode::wide_from_utf8(*line));
  return line;
}

bool write_console_handle(HANDLE out, std::string_view text) {
  std::wstring wide = unicode::wide_from_utf8(text);
  std::wstring_view rest = wide;
  while (!rest.empty()) {
    std::size_t chunk = std::min<std::size_t>(rest.size(), 16384);
    // A surrogate pair stays within one call.
    if (chunk < rest.size() && rest[chunk - 1] >= 0xD800 && rest[chunk - 1] <= 0xDBFF) --chunk;
    DWORD written = 0;
    if (!WriteConsoleW(out, rest.data(), static_cast<DWORD>(chunk), &written, nullptr) ||
        written == 0) {
      return false;  // the console is gone
    }
    rest.remove_prefix(written);
  }
  return true;
}

bool write_console(std::string_view text) { return write_console_handle(GetStdHandle(STD_OUTPUT_HANDLE), text); }

void write_console_error(std::string_view text) {
  write_console_handle(GetStdHandle(STD_ERROR_HANDLE), text);
}

int console_columns() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &info)) return 0;
  return info.srWindow.Right - info.srWindow.Left + 1;
}

std::uint32_t list_console_processes(std::uint32_t* ids, std::uint32_t capacity) {
  std::vector<DWORD> list(capacity);
  DWORD count = GetConsoleProcessList(list.data(), capacity);
  std::copy_n(list.begin(), std::min<DWORD>(count, capacity), ids);
  return count;
}
#else
int terminal_columns() {
  winsize size{};
  if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}
#endif

void write_standard_error(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

}  // namespace

#ifdef _WIN32
console_io standard_console() {
  console_io io{read_piped_line, write_standard};
  // Binary mode: the bytes as they are, with no CR LF folding and no
  // Ctrl+Z taken for the end; strip_line_end deals with CR LF.
  if (is_console(GetStdHandle(STD_INPUT_HANDLE))) {
    io.read_line = read_console_line;
  } else {
    _setmode(_fileno(stdin), _O_BINARY);
  }
  if (is_console(GetStdHandle(STD_OUTPUT_HANDLE))) {
    io.write = write_console;
  } else {
    _setmode(_fileno(stdout), _O_BINARY);
  }
  return io;
}

bool standard_output_is_terminal() { return is_console(GetStdHandle(STD_OUTPUT_HANDLE)); }

error_console standard_error_console() {
  if (is_console(GetStdHandle(STD_ERROR_HANDLE))) return {write_console_error, true, console_columns};
  return {write_standard_error, false, [] { return 0; }};
}

std::vector<std::string> command_arguments(int, char**) {
  // The narrow argv holds the names in the code page, which cannot spell
  // every folder; the UTF-16 command line can.
  std::vector<std::string> arguments;
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return arguments;
  for (int i = 1; i < count; ++i) arguments.push_back(unicode::utf8_from_wide(wide[i]));
  LocalFree(wide);
  return arguments;
}

bool standard_wait_before_closing() {
  return wait_before_closing(is_console(GetStdHandle(STD_INPUT_HANDLE)), list_console_processes);
}
#else
console_io standard_console() { return {read_standard_line, write_standard}; }

bool standard_output_is_terminal() { return ::isatty(STDOUT_FILENO) == 1; }

error_console standard_error_console() {
  return {write_standard_error, ::isatty(STDERR_FILENO) == 1, terminal_columns};
}

std::vector<std::string> command_arguments(int argc, char** argv) {
  return std::vector<std::string>(argv + std::min(argc, 1), argv + argc);
}

bool standard_wait_before_closing() { return false; }
#endif

bool wait_before_closing(bool input_is_console, const console_process_list& list) {
  if (!input_is_console) return false;
  // One id is all it takes to tell "alone" from "shared"; a larger count
  // comes back whatever the capacity.
  std::uint32_t ids[4];
  return list(ids, std::size(ids)) == 1;
}

}  // namespace app
