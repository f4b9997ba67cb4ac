// POSIX implementation of output_file and spill_file (output_file_windows.cc
// is the Windows one). Both are unnamed temporary files (O_TMPFILE) in the
// workbook's folder where the system offers them. Elsewhere the spill file
// loses its name the moment it is made, and the output file keeps a hidden
// name until the rename. That name sits in a static array, so that
// remove_pending_temporary_file(), called from a signal handler, can unlink
// it without touching anything that is not async-signal-safe.
#include "zip/output_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "run_error.h"

namespace package {

namespace {

constexpr char temporary_name[] = ".~csvmerge-XXXXXX";

char pending_path[4096];
volatile sig_atomic_t pending = 0;

// A file without a name in `folder`, open for reading and writing with the
// mode a new file gets; -1 with errno set on failure.
int open_unnamed(const std::filesystem::path& folder) {
#ifdef O_TMPFILE
  return ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
#else
  (void)folder;
  errno = EOPNOTSUPP;
  return -1;
#endif
}

// The errors of a file system or a kernel that cannot make unnamed files,
// as opposed to a folder that cannot hold any file.
bool unnamed_unsupported(int error) {
  return error == EOPNOTSUPP || error == EISDIR || error == EINVAL || error == ENOSYS;
}

// Creates the hidden file ".~csvmerge-XXXXXX" in `folder`, marked pending
// before it exists: an interrupt that lands after mkstemp has created the
// file, but before it has returned, must still remove it. Returns the
// descriptor, or -1 with errno set and nothing pending.
int open_named(const std::filesystem::path& folder) {
  const std::string pattern = (folder / temporary_name).string();
  if (pattern.size() >= sizeof pending_path) {
    errno = ENAMETOOLONG;
    return -1;
  }
  std::memcpy(pending_path, pattern.c_str(), pattern.size() + 1);
  pending = 1;
  const int fd = ::mkostemp(pending_path, O_CLOEXEC);  // O_CREAT | O_EXCL, mode 0600
  if (fd < 0) pending = 0;
  return fd;
}

// Gives the unnamed file `fd` the name `path`; fails with EEXIST when the
// name is taken.
int link_unnamed(int fd, const char* path) {
  char self[64];
  std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
  if (::linkat(AT_FDCWD, self, AT_FDCWD, path, AT_SYMLINK_FOLLOW) == 0) return 0;
  // Without /proc, the file itself (which needs a privilege).
  if (errno != ENOENT) return -1;
  return ::linkat(fd, "", AT_FDCWD, path, AT_EMPTY_PATH);
}

// Six letters or digits that differ from one call to the next, for a name
// that no other file is likely to have.
void fill_unique(char* six) {
  static constexpr char symbols[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  static unsigned long long counter = 0;
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  unsigned long long x = static_cast<unsigned long long>(now.tv_nsec) ^
                         (static_cast<unsigned long long>(::getpid()) << 32) ^
                         (++counter * 0x9E3779B97F4A7C15ull);
  for (int i = 0; i < 6; ++i) {
    x ^= x >> 29;
    x *= 0xBF58476D1CE4E5B9ull;
    six[i] = symbols[x % (sizeof symbols - 1)];
  }
}

// "cannot save TARGET: REASON", the failure of every file call of a save.
[[noreturn]] void throw_save_error(const std::filesystem::path& target, int error) {
  throw save_error(target.string(), std::strerror(error));
}

}  // namespace

void remove_pending_temporary_file() noexcept {
  if (pending) {
    ::unlink(pending_path);
    pending = 0;
  }
}

spill_file::spill_file(const std::filesystem::path& folder, const std::filesystem::path& target)
    : target_(target) {
  fd_ = open_unnamed(folder);
  if (fd_ >= 0) return;
  if (!unnamed_unsupported(errno)) fail(errno);
  fd_ = open_named(folder);
  if (fd_ < 0) fail(errno);
  // Open, it needs no name: without one, nothing can be left behind.
  remove_pending_temporary_file();
}

spill_file::~spill_file() {
  if (fd_ >= 0) ::close(fd_);
}

void spill_file::fail(long error) const { throw_save_error(target_, static_cast<int>(error)); }

std::uint64_t spill_file::append(std::string_view data) {
  const std::uint64_t offset = end_.fetch_add(data.size());
  std::uint64_t at = offset;
  while (!data.empty()) {
    const ssize_t n = ::pwrite(fd_, data.data(), data.size(), static_cast<off_t>(at));
    if (n < 0) {
      if (errno == EINTR) continue;
      fail(errno);
    }
    data.remove_prefix(static_cast<std::size_t>(n));
    at += static_cast<std::uint64_t>(n);
  }
  return offset;
}

void spill_file::read(std::uint64_t offset, char* out, std::size_t size) const {
  while (size != 0) {
    const ssize_t n = ::pread(fd_, out, size, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) fail(n < 0 ? errno : EIO);
    out += n;
    size -= static_cast<std::size_t>(n);
    offset += static_cast<std::uint64_t>(n);
  }
}

output_file::output_file(const std::filesystem::path& target)
    : target_(target), folder_(target.parent_path()) {
  if (folder_.empty()) folder_ = ".";
  fd_ = open_unnamed(folder_);
  if (fd_ >= 0) {
    unnamed_ = true;
  } else {
    if (!unnamed_unsupported(errno)) fail(errno);
    fd_ = open_named(folder_);
    if (fd_ < 0) fail(errno);
    // mkstemp's 0600 would hide the workbook from others; give it the mode
    // a newly created file gets.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    if (::fchmod(fd_, 0666 & ~mask) != 0) {
      // The destructor does not run for an object left half-built.
      const int error = errno;
      ::close(fd_);
      remove_pending_temporary_file();
      fail(error);
    }
  }
  buffer_.reserve(buffer_size);
}

output_file::~output_file() {
  if (fd_ >= 0) ::close(fd_);
  remove_pending_temporary_file();
}

void output_file::fail(int error) const { throw_save_error(target_, error); }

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

void output_file::write_from(const spill_file& file, std::uint64_t offset, std::uint64_t size) {
  write_through(buffer_.data(), buffer_.size());
  buffer_.clear();
#ifdef __linux__
  // The kernel copies between the files without a pass through this
  // process; byte_sink's copy takes over where it cannot.
  auto from = static_cast<off64_t>(offset);
  while (size != 0) {
    const ssize_t n = ::copy_file_range(file.descriptor(), &from, fd_, nullptr, size, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n < 0 && errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP) {
        fail(errno);
      }
      break;
    }
    size -= static_cast<std::uint64_t>(n);
  }
  offset = static_cast<std::uint64_t>(from);
#endif
  byte_sink::write_from(file, offset, size);
}

void output_file::commit() {
  write_through(buffer_.data(), buffer_.size());
  buffer_.clear();
  if (::fsync(fd_) != 0) fail(errno);
  if (unnamed_) {
    // Straight to the target's name where it is free: the workbook appears
    // complete, in one step.
    if (link_unnamed(fd_, target_.c_str()) != 0) {
      if (errno != EEXIST) fail(errno);
      // The name is taken: a hidden name first, then the rename below
      // replaces the target in one step. A kill between the two leaves the
      // hidden name; an interrupt removes it.
      const std::string pattern = (folder_ / temporary_name).string();
      if (pattern.size() >= sizeof pending_path) fail(ENAMETOOLONG);
      for (int attempt = 0;; ++attempt) {
        std::memcpy(pending_path, pattern.c_str(), pattern.size() + 1);
        fill_unique(pending_path + pattern.size() - 6);
        pending = 1;
        if (link_unnamed(fd_, pending_path) == 0) break;
        const int error = errno;
        pending = 0;
        if (error != EEXIST || attempt == 100) fail(error);
      }
    }
    // Flushed already, and perhaps in place: closing cannot fail the save.
    ::close(fd_);
    fd_ = -1;
  } else {
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) fail(errno);
  }
  if (pending) {
    if (::rename(pending_path, target_.c_str()) != 0) fail(errno);
    pending = 0;
  }
  // The new name is durable only once the folder is flushed. The workbook
  // is in place by now, so a folder that cannot be flushed is no failure.
  const int folder = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    ::fsync(folder);
    ::close(folder);
  }
}

}  // namespace package
