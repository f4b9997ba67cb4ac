// Windows implementation of output_file (output_file_posix.cc is the POSIX one).
// Every path reaches the system as UTF-16. The temporary file is opened with
// FILE_SHARE_DELETE so that the console control handler, which runs on a
// thread of its own, can delete it while it is still open: it then vanishes
// when the ending process closes the handle.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cwchar>
#include <iterator>
#include <string>

#include "run_error.h"
#include "utf16.h"
#include "zip/output_file.h"

namespace package {

namespace {


// Room for the longest path the wide functions take.
wchar_t pending_path[32768];
volatile LONG pending = 0;

HANDLE handle_of(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

// The system's text for an error, on one line.
std::string system_message(DWORD error) {
  wchar_t* text = nullptr;
  DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                               FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string message = n != 0 ? utf8_from_wide(std::wstring_view(text, n))
                               : "system error " + std::to_string(error);
  if (text) LocalFree(text);
  for (char& c : message) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  while (!message.empty() && (message.back() == ' ' || message.back() == '.')) message.pop_back();
  return message;
}

// "cannot save PATH: REASON". A workbook open in a spreadsheet program
// cannot be replaced, and the system says only "access denied" or "sharing
// violation" then: name the likely cause.
[[noreturn]] void throw_save_error(const std::filesystem::path& target, DWORD error,
                                   bool replacing) {
  std::string message = "cannot save " + printable(utf8_from_wide(target.native())) + ": ";
  if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION) {
    message += "the file is open in another program";
  } else {
    message += system_message(error);
    if (replacing && error == ERROR_ACCESS_DENIED) message += " (is the file open in another program?)";
  }
  throw run_error(message);
}

}  // namespace

void remove_pending_temporary_file() noexcept {
  if (InterlockedExchange(&pending, 0)) DeleteFileW(pending_path);
}

output_file::output_file(const std::filesystem::path& target)
    : target_(target), folder_(target.parent_path()) {
  if (folder_.empty()) folder_ = L".";
  // CREATE_NEW fails on a name in use, so another process's file is never
  // taken; a few tries with other names find a free one.
  HANDLE handle = INVALID_HANDLE_VALUE;
  std::wstring name;
  for (DWORD attempt = 0; handle == INVALID_HANDLE_VALUE; ++attempt) {
    wchar_t unique[32];
    std::swprintf(unique, std::size(unique), L".~csvmerge-%lx-%lx",
                  static_cast<unsigned long>(GetCurrentProcessId()),
                  static_cast<unsigned long>(GetTickCount() + attempt));
    name = (folder_ / unique).native();
    if (name.size() >= std::size(pending_path)) fail(ERROR_FILENAME_EXCED_RANGE);
    // Marked pending before it exists: a console event that lands after the
    // file is created, but before CreateFileW has returned, must remove it.
    wmemcpy(pending_path, name.c_str(), name.size() + 1);
    InterlockedExchange(&pending, 1);
    handle = CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      DWORD error = GetLastError();
      InterlockedExchange(&pending, 0);
      if ((error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) || attempt == 100) {
        fail(static_cast<int>(error));
      }
    }
  }
  fd_ = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
  if (fd_ < 0) {
    // The destructor does not run for an object left half-built.
    CloseHandle(handle);
    remove_pending_temporary_file();
    fail(ERROR_TOO_MANY_OPEN_FILES);
  }
  buffer_.reserve(buffer_size);
}

output_file::~output_file() {
  if (fd_ >= 0) _close(fd_);
  remove_pending_temporary_file();
}

// `error` is a Windows system error code here.
void output_file::fail(int error) const {
  throw_save_error(target_, static_cast<DWORD>(error), false);
}

void output_file::write_through(const char* data, std::size_t size) {
  while (size != 0) {
    DWORD n = 0;
    DWORD chunk = size < (1u << 30) ? static_cast<DWORD>(size) : (1u << 30);
    if (!WriteFile(handle_of(fd_), data, chunk, &n, nullptr)) fail(static_cast<int>(GetLastError()));
    data += n;
    size -= n;
  }
}

void output_file::commit() {
  write_through(buffer_.data(), buffer_.size());
  buffer_.clear();
  if (!FlushFileBuffers(handle_of(fd_))) fail(static_cast<int>(GetLastError()));
  const int fd = fd_;
  fd_ = -1;
  if (_close(fd) != 0) fail(ERROR_WRITE_FAULT);
  // Write-through: the call returns once the new name is on disk. A target
  // that another program holds open is not replaced, and the destructor
  // removes the temporary file.
  if (!MoveFileExW(pending_path, target_.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    throw_save_error(target_, GetLastError(), true);
  }
  InterlockedExchange(&pending, 0);
}

}  // namespace package
