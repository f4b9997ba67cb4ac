// POSIX implementation of output_file (output_file_windows.cc is the
// Windows one). The temporary file's name sits in a static array so
// that remove_pending_temporary_file(), called from a signal handler, can
// unlink it without touching anything that is not async-signal-safe.
#include "zip/output_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "run_error.h"

namespace package {

namespace {

constexpr char temporary_name[] = ".~csvmerge-XXXXXX";

char pending_path[4096];
volatile sig_atomic_t pending = 0;

}  // namespace

void remove_pending_temporary_file() noexcept {
  if (pending) {
    ::unlink(pending_path);
    pending = 0;
  }
}

output_file::output_file(const std::filesystem::path& target)
    : target_(target), folder_(target.parent_path()) {
  if (folder_.empty()) folder_ = ".";
  const std::string pattern = (folder_ / temporary_name).string();
  if (pattern.size() >= sizeof pending_path) fail(ENAMETOOLONG);
  std::memcpy(pending_path, pattern.c_str(), pattern.size() + 1);
  // Marked pending before it exists: an interrupt that lands after mkstemp
  // has created the file, but before it has returned, must still remove it.
  pending = 1;
  fd_ = ::mkstemp(pending_path);  // O_CREAT | O_EXCL, mode 0600
  if (fd_ < 0) {
    pending = 0;
    fail(errno);
  }
  // mkstemp's 0600 would hide the workbook from others; give it the mode a
  // newly created file gets.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  if (::fchmod(fd_, 0666 & ~mask) != 0) {
    // The destructor does not run for an object left half-built.
    const int error = errno;
    ::close(fd_);
    remove_pending_temporary_file();
    fail(error);
  }
  buffer_.reserve(buffer_size);
}

output_file::~output_file() {
  if (fd_ >= 0) ::close(fd_);
  remove_pending_temporary_file();
}

void output_file::fail(int error) const {
  throw run_error("cannot save " + printable(target_.string()) + ": " + std::strerror(error));
}

void output_file::write_through(const char* data, std::size_t size) {
  while (size != 0) {
    const ssize_t n = ::write(fd_, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail(errno);
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

void output_file::commit() {
  write_through(buffer_.data(), buffer_.size());
  buffer_.clear();
  if (::fsync(fd_) != 0) fail(errno);
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) fail(errno);
  if (::rename(pending_path, target_.c_str()) != 0) fail(errno);
  pending = 0;
  // The rename is durable only once the folder is flushed. The workbook is
  // in place by now, so a folder that cannot be flushed is no failure.
  const int folder = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    ::fsync(folder);
    ::close(folder);
  }
}

}  // namespace package
