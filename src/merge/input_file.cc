#include "merge/input_file.h"

#include <fcntl.h>

#include <cerrno>
#include <climits>
#include <string>
#include <system_error>

#include "run_error.h"

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace merge {

namespace {

#ifdef _WIN32
int open_for_reading(const std::filesystem::path& path) {
  return ::_wopen(path.c_str(), _O_RDONLY | _O_BINARY);
}
long read_some(int fd, char* buffer, std::size_t size) {
  return ::_read(fd, buffer, static_cast<unsigned>(size < INT_MAX ? size : INT_MAX));
}
void close_file(int fd) { ::_close(fd); }
#else
int open_for_reading(const std::filesystem::path& path) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  return fd;
}
long read_some(int fd, char* buffer, std::size_t size) {
  ssize_t n;
  do {
    n = ::read(fd, buffer, size);
  } while (n < 0 && errno == EINTR);
  return static_cast<long>(n);
}
void close_file(int fd) { ::close(fd); }
#endif

}  // namespace

input_file::input_file(const std::filesystem::path& path, std::string_view name)
    : name_(name) {
  fd_ = open_for_reading(path);
  if (fd_ < 0) fail("cannot open", errno);
}

input_file::~input_file() {
  if (fd_ >= 0) close_file(fd_);
}

std::size_t input_file::read(char* buffer, std::size_t size) {
  long n = read_some(fd_, buffer, size);
  if (n < 0) fail("cannot read", errno);
  return static_cast<std::size_t>(n);
}

void input_file::fail(std::string_view what, int error) const {
  std::string m(name_);
  m += ": ";
  m += what;
  m += ": ";
  m += std::generic_category().message(error);
  throw run_error(m);
}

}  // namespace merge
