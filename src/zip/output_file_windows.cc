// Windows implementation of target_folder, output_file and spill_file
// (output_file_posix.cc is the POSIX one). Every path reaches the system as
// UTF-16. The target's folder is held open from before the merge until the
// save is over, without delete sharing, so that it cannot be renamed or
// removed, and so not replaced, meanwhile. Both files are marked for
// deletion from the moment they exist, so that a process ended in any way
// leaves neither behind: the spill file for good, the output file until the
// mark is cleared just before its rename. So a kill, which runs no code,
// leaves at most one ".~csvmerge-PROCESS-TICKS": empty when it lands
// between the output file's creation and its mark, the complete workbook
// between the clearing of the mark and the rename.
//
// A save holds its files open from their creation (CREATE_NEW makes and
// opens a file in one step) until they are gone or renamed, sharing them
// for deletion alone. A later save removes the hidden files that no process
// holds: opened without sharing, which fails while any other handle is
// open, and deleted on close. The output file is opened with
// FILE_SHARE_DELETE so that the console control handler, which runs on a
// thread of its own, can delete it in that last moment too, and the rename
// can happen while it is open.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cwchar>
#include <cwctype>
#include <iterator>
#include <string>
#include <string_view>

#include "run_error.h"
#include "unicode/utf16.h"
#include "zip/output_file.h"
#include "zip/target_folder.h"

namespace package {

namespace {


// Room for the longest path the wide functions take.
wchar_t pending_path[32768];
volatile LONG pending = 0;

HANDLE handle_of(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

constexpr wchar_t hidden_prefix[] = L".~csvmerge-";
constexpr std::size_t hidden_prefix_length = std::size(hidden_prefix) - 1;

// Whether `name` is one of the hidden names that create_unique makes:
// ".~csvmerge-" (and "spill-" for a spill file), then two runs of hex
// digits joined by '-'.
bool is_hidden_name(std::wstring_view name) {
  if (!name.starts_with(hidden_prefix)) return false;
  name.remove_prefix(hidden_prefix_length);
  if (name.starts_with(L"spill-")) name.remove_prefix(6);
  const auto hex_run = [&name] {
    std::size_t n = 0;
    while (n < name.size() && std::iswxdigit(name[n])) ++n;
    name.remove_prefix(n);
    return n != 0;
  };
  if (!hex_run() || !name.starts_with(L'-')) return false;
  name.remove_prefix(1);
  return hex_run() && name.empty();
}

// Marks the open file `handle` to be deleted when its last handle closes,
// or clears the mark.
bool mark_for_deletion(HANDLE handle, bool mark) {
  FILE_DISPOSITION_INFO info{};
  info.DeleteFile = mark ? TRUE : FALSE;
  return SetFileInformationByHandle(handle, FileDispositionInfo, &info, sizeof info) != 0;
}

// Creates a new file in `folder` with a name unlike any other's, trying a
// few when the first is taken: "PREFIX-PROCESS-TICKS". The caller is told
// the name through `before_create` just before each try.
template <typename before_create>
HANDLE create_unique(const std::filesystem::path& folder, const wchar_t* prefix, DWORD access,
                     DWORD share, DWORD flags, DWORD& error, before_create&& before) {
  for (DWORD attempt = 0;; ++attempt) {
    wchar_t unique[48];
    std::swprintf(unique, std::size(unique), L"%ls-%lx-%lx", prefix,
                  static_cast<unsigned long>(GetCurrentProcessId()),
                  static_cast<unsigned long>(GetTickCount() + attempt));
    const std::wstring name = (folder / unique).native();
    if (name.size() >= std::size(pending_path)) {
      error = ERROR_FILENAME_EXCED_RANGE;
      return INVALID_HANDLE_VALUE;
    }
    before(name);
    HANDLE handle = CreateFileW(name.c_str(), access, share, nullptr, CREATE_NEW, flags, nullptr);
    if (handle != INVALID_HANDLE_VALUE) return handle;
    error = GetLastError();
    if ((error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) || attempt == 100) {
      return INVALID_HANDLE_VALUE;
    }
  }
}

// The system's text for an error, on one line.
std::string system_message(DWORD error) {
  wchar_t* text = nullptr;
  DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                               FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string message = n != 0 ? unicode::utf8_from_wide(std::wstring_view(text, n))
                               : "system error " + std::to_string(error);
  if (text) LocalFree(text);
  for (char& c : message) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  while (!message.empty() && (message.back() == ' ' || message.back() == '.')) message.pop_back();
  return message;
}

// "cannot save TARGET: REASON". A workbook open in a spreadsheet program
// cannot be replaced, and the system says only "access denied" or "sharing
// violation" then: name the likely cause.
[[noreturn]] void throw_save_error(const std::string& shown_target, DWORD error, bool replacing) {
  std::string reason;
  if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION) {
    reason = "the file is open in another program";
  } else {
    reason = system_message(error);
    if (replacing && error == ERROR_ACCESS_DENIED) reason += " (is the file open in another program?)";
  }
  throw save_error(shown_target, reason);
}

}  // namespace

void remove_pending_temporary_file() noexcept {
  if (InterlockedExchange(&pending, 0)) DeleteFileW(pending_path);
}

target_folder::target_folder(const std::filesystem::path& target)
    : target_(target), shown_target_(unicode::utf8_from_wide(target.native())) {
  const std::filesystem::path folder = target.parent_path();
  open(folder.empty() ? L"." : folder);
  remove_abandoned();
}

target_folder::target_folder(const std::filesystem::path& folder, const std::filesystem::path& target)
    : target_(target), shown_target_(unicode::utf8_from_wide(target.native())) {
  open(folder);
}

target_folder::~target_folder() { CloseHandle(static_cast<HANDLE>(handle_)); }

void target_folder::open(const std::filesystem::path& folder) {
  path_ = folder;
  // No FILE_SHARE_DELETE: while this handle is open, the folder cannot be
  // renamed or removed. Files are still made, renamed and deleted in it.
  HANDLE handle = CreateFileW(folder.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) throw_save_error(shown_target_, GetLastError(), false);
  handle_ = handle;
}

void target_folder::remove_abandoned() const {
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileExW((path_ / L".~csvmerge-*").c_str(), FindExInfoBasic, &found,
                                   FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    if ((found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0 ||
        !is_hidden_name(found.cFileName)) {
      continue;
    }
    // Opened only when no other handle is open, and then deleted on close.
    HANDLE file = CreateFileW((path_ / found.cFileName).c_str(), DELETE, 0, nullptr, OPEN_EXISTING,
                              FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

spill_file::spill_file(const target_folder& folder) : shown_target_(folder.shown_target()) {
  // Deleted by the system once closed, also when the process is killed.
  DWORD error = 0;
  HANDLE handle = create_unique(
      folder.path(), L".~csvmerge-spill", GENERIC_READ | GENERIC_WRITE | DELETE, FILE_SHARE_DELETE,
      FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, error,
      [](const std::wstring&) {});
  if (handle == INVALID_HANDLE_VALUE) fail(error);
  handle_ = handle;
}

spill_file::~spill_file() {
  if (handle_ != nullptr) CloseHandle(static_cast<HANDLE>(handle_));
}

// `error` is a Windows system error code here.
void spill_file::fail(long error) const {
  throw_save_error(shown_target_, static_cast<DWORD>(error), false);
}

std::uint64_t spill_file::append(std::string_view data) {
  const std::uint64_t offset = end_.fetch_add(data.size());
  std::uint64_t at = offset;
  while (!data.empty()) {
    OVERLAPPED where{};
    where.Offset = static_cast<DWORD>(at);
    where.OffsetHigh = static_cast<DWORD>(at >> 32);
    DWORD n = 0;
    const DWORD chunk = data.size() < (1u << 30) ? static_cast<DWORD>(data.size()) : (1u << 30);
    if (!WriteFile(static_cast<HANDLE>(handle_), data.data(), chunk, &n, &where)) {
      fail(static_cast<long>(GetLastError()));
    }
    data.remove_prefix(n);
    at += n;
  }
  return offset;
}

void spill_file::read(std::uint64_t offset, char* out, std::size_t size) const {
  while (size != 0) {
    OVERLAPPED where{};
    where.Offset = static_cast<DWORD>(offset);
    where.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD n = 0;
    const DWORD chunk = size < (1u << 30) ? static_cast<DWORD>(size) : (1u << 30);
    if (!ReadFile(static_cast<HANDLE>(handle_), out, chunk, &n, &where)) {
      fail(static_cast<long>(GetLastError()));
    }
    if (n == 0) fail(ERROR_HANDLE_EOF);
    out += n;
    size -= n;
    offset += n;
  }
}

output_file::output_file(const target_folder& folder) : folder_(folder) {
  // Before the file exists: a constructor that throws leaves its object
  // without a destructor to remove the file.
  buffer_.reserve(buffer_size);
  // CREATE_NEW fails on a name in use, so another process's file is never
  // taken. Marked pending before it exists: a console event that lands
  // after the file is created, but before CreateFileW has returned, must
  // remove it.
  DWORD error = 0;
  HANDLE handle = create_unique(folder.path(), L".~csvmerge", GENERIC_WRITE | DELETE, FILE_SHARE_DELETE,
                                FILE_ATTRIBUTE_NORMAL, error, [](const std::wstring& name) {
                                  wmemcpy(pending_path, name.c_str(), name.size() + 1);
                                  InterlockedExchange(&pending, 1);
                                });
  if (handle == INVALID_HANDLE_VALUE) {
    InterlockedExchange(&pending, 0);
    fail(static_cast<int>(error));
  }
  // A kill, which runs no handler, still leaves nothing behind.
  if (!mark_for_deletion(handle, true)) {
    error = GetLastError();
    CloseHandle(handle);
    remove_pending_temporary_file();
    fail(static_cast<int>(error));
  }
  fd_ = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
  if (fd_ < 0) {
    // The destructor does not run for an object left half-built.
    CloseHandle(handle);
    remove_pending_temporary_file();
    fail(ERROR_TOO_MANY_OPEN_FILES);
  }
}

output_file::~output_file() {
  if (fd_ >= 0) _close(fd_);
  remove_pending_temporary_file();
}

void output_file::write_from(const spill_file& file, std::uint64_t offset, std::uint64_t size) {
  byte_sink::write_from(file, offset, size);
}

// `error` is a Windows system error code here.
void output_file::fail(int error) const {
  throw_save_error(folder_.shown_target(), static_cast<DWORD>(error), false);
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
  // Kept from here on, unless the rename below fails: then the destructor
  // deletes it by its name.
  if (!mark_for_deletion(handle_of(fd_), false)) fail(static_cast<int>(GetLastError()));
  // Renamed while still open, so that no later save can take it for
  // abandoned in between. Write-through: the call returns once the new name
  // is on disk. A target that another program holds open is not replaced,
  // and the destructor removes the temporary file.
  if (!MoveFileExW(pending_path, folder_.target().c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    throw_save_error(folder_.shown_target(), GetLastError(), true);
  }
  InterlockedExchange(&pending, 0);
  // Flushed already, and in place: closing cannot fail the save.
  _close(fd_);
  fd_ = -1;
}

}  // namespace package
