#include "merge/input_file.h"

#include <fcntl.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <string>
#include <system_error>

#include "run_error.h"

#ifdef _WIN32
#include <io.h>
#include <sys/stat.h>
#include <sys/types.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace merge {

namespace {

#ifdef _WIN32
int open_for_reading(const std::filesystem::path& path) {
  return ::_wopen(path.c_str(), _O_RDONLY | _O_BINARY);
}
int open_waiting(const std::filesystem::path& path) { return open_for_reading(path); }
// Bytes as they come, without the text mode's CR LF to LF and its end at Ctrl+Z.
int standard_input_descriptor() {
  ::_setmode(0, _O_BINARY);
  return 0;
}
long read_some(int fd, char* buffer, std::size_t size) {
  return ::_read(fd, buffer, static_cast<unsigned>(size < INT_MAX ? size : INT_MAX));
}
void close_file(int fd) { ::_close(fd); }
bool is_regular(int fd) {
  struct _stat64 st;
  return ::_fstat64(fd, &st) == 0 && (st.st_mode & _S_IFMT) == _S_IFREG;
}
long long seek(int fd, long long offset, int whence) { return ::_lseeki64(fd, offset, whence); }
// No entry of a Windows folder makes the open wait.
const char* special_kind(const std::filesystem::path&, int) { return nullptr; }
void make_blocking(int) {}
#else
// Opening a named pipe for reading waits for a writer, possibly forever, so
// the file is opened without waiting and its kind checked before any read.
int open_for_reading(const std::filesystem::path& path) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// What an entry that is neither a regular file nor a folder is, for the
// message that refuses it; nullptr for a regular file or a folder (whose
// read fails on its own) and when the kind cannot be told. `fd` is the open
// entry, or -1 when opening failed (a socket cannot be opened at all).
const char* special_kind(const std::filesystem::path& path, int fd) {
  struct stat st;
  if ((fd >= 0 ? ::fstat(fd, &st) : ::stat(path.c_str(), &st)) != 0) return nullptr;
  if (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) return nullptr;
  if (S_ISFIFO(st.st_mode)) return "a named pipe";
  if (S_ISCHR(st.st_mode)) return "a character device";
  if (S_ISBLK(st.st_mode)) return "a block device";
  if (S_ISSOCK(st.st_mode)) return "a socket";
  return "a special file";
}

// Opened the usual way: a named pipe waits for its writer, as it does for
// any program that reads it.
int open_waiting(const std::filesystem::path& path) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  } while (fd < 0 && errno == EINTR);
  return fd;
}
int standard_input_descriptor() { return STDIN_FILENO; }

// Reads wait for data again, as they do on a file opened the usual way.
void make_blocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK); }
long read_some(int fd, char* buffer, std::size_t size) {
  ssize_t n;
  do {
    n = ::read(fd, buffer, size);
  } while (n < 0 && errno == EINTR);
  return static_cast<long>(n);
}
void close_file(int fd) { ::close(fd); }
bool is_regular(int fd) {
  struct stat st;
  return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}
long long seek(int fd, long long offset, int whence) { return ::lseek(fd, offset, whence); }
#endif

}  // namespace

input_file::input_file(const std::filesystem::path& path, std::string_view name,
                       std::string_view shown_path, kinds allowed)
    : name_(name), shown_path_(shown_path) {
  fd_ = open_for_reading(path);
  int error = errno;
  if (const char* kind = special_kind(path, fd_)) {
    if (fd_ >= 0) close_file(fd_);  // no destructor runs after a throwing constructor
    fd_ = -1;
    if (allowed == kinds::regular) {
      const field_place whole_file{.file = name_, .path = shown_path_};
      throw_at(&whole_file, std::string("cannot read: it is ") + kind + ", not a regular file");
    }
    fd_ = open_waiting(path);
    error = errno;
  }
  if (fd_ < 0) fail("cannot open", error);
  make_blocking(fd_);
}

input_file::input_file(standard_input_t, std::string_view name, std::string_view shown_path)
    : fd_(standard_input_descriptor()), owned_(false), name_(name), shown_path_(shown_path) {}

input_file::~input_file() {
  if (fd_ >= 0 && owned_) close_file(fd_);
}

std::size_t input_file::read(char* buffer, std::size_t size) {
  long n = read_some(fd_, buffer, size);
  if (n < 0) fail("cannot read", errno);
  return static_cast<std::size_t>(n);
}

bool input_file::remember_start() {
  // Only a regular file reads the same bytes again; a seek may work on a
  // device that gives others.
  if (!is_regular(fd_)) return false;
  start_ = seek(fd_, 0, SEEK_CUR);
  return start_ >= 0;
}

void input_file::rewind() {
  if (seek(fd_, start_, SEEK_SET) < 0) fail("cannot read", errno);
}

void input_file::fail(std::string_view what, int error) const {
  const field_place whole_file{.file = name_, .path = shown_path_};
  throw_at(&whole_file, std::string(what) + ": " + std::generic_category().message(error));
}

}  // namespace merge
