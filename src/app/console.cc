#include "app/console.h"

#include <cstdio>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>

#include "utf16.h"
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

void write_standard(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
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
  return strip_line_end(utf8_from_wide(line));
}

// Windows names are UTF-16, so bytes that are no UTF-8 can name no file;
// the path library would throw on them. They become U+FFFD here.
std::optional<std::string> read_piped_line() {
  std::optional<std::string> line = read_standard_line();
  if (line) *line = utf8_from_wide(wide_from_utf8(*line));
  return line;
}

void write_console(std::string_view text) {
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  std::wstring wide = wide_from_utf8(text);
  std::wstring_view rest = wide;
  while (!rest.empty()) {
    std::size_t chunk = std::min<std::size_t>(rest.size(), 16384);
    // A surrogate pair stays within one call.
    if (chunk < rest.size() && rest[chunk - 1] >= 0xD800 && rest[chunk - 1] <= 0xDBFF) --chunk;
    DWORD written = 0;
    if (!WriteConsoleW(out, rest.data(), static_cast<DWORD>(chunk), &written, nullptr) ||
        written == 0) {
      return;  // the console is gone; nobody is left to tell
    }
    rest.remove_prefix(written);
  }
}
#endif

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
#else
console_io standard_console() { return {read_standard_line, write_standard}; }
#endif

}  // namespace app
