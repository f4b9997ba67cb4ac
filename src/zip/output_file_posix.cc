// POSIX implementation of target_folder, output_file and spill_file
// (output_file_windows.cc is the Windows one). Every call goes through the
// descriptor of the target's folder, opened before the merge began.
//
// Both files are unnamed (O_TMPFILE) where the file system can make such
// files. Elsewhere each is a hidden file ".~csvmerge-XXXXXX": the spill
// file's loses its name as soon as it is sure to be its own, the output
// file's keeps it until the rename over the target. An unnamed output file
// takes such a name too when the target exists, since a link cannot replace
// a file and the rename can. So a kill, which runs no code, leaves at most
// one hidden file: a complete workbook when it lands between that link and
// the rename; the workbook so far when it lands during a save in a hidden
// file; an empty file when it lands between the creation of the spill
// file's and its removal.
//
// A later save removes such files, and never another running save's, by a
// lock (flock) that each save holds on its hidden file while it has one:
//  - the lock is taken before the name is sure to be the save's own: on an
//    unnamed file before it is linked, on a named one right after it is
//    made, and then the name is checked to be still the file's, since a
//    cleaner may have taken the file for abandoned in between;
//  - only the holder of a file's lock removes or renames its name, and a
//    cleaner removes a name only after it holds the lock and has checked
//    that the name is still the file it locked; so while anyone holds the
//    lock, the name stays that file's;
//  - the locks of a process go when it ends, however it ends: an unlocked
//    hidden file belongs to a save that is over, and is abandoned.
// Where the file system has no locks, no file can be told abandoned, and
// none is removed. A process runs one save at a time, so that file systems
// that turn flock into per-process record locks (NFS) cannot let a save's
// cleaner take a hidden file of its own process.
//
// The output file's hidden name sits in static storage, so that
// remove_pending_temporary_file(), called from a signal handler, can unlink
// it without touching anything that is not async-signal-safe.
#include "zip/output_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "run_error.h"

namespace package {

namespace {

constexpr char hidden_prefix[] = ".~csvmerge-";
constexpr std::size_t hidden_prefix_length = sizeof hidden_prefix - 1;
constexpr std::size_t hidden_name_length = hidden_prefix_length + 6;

// The hidden name of the save under way, for an interrupt to remove. The
// name and the folder are written before `pending` is set, and read after.
static_assert(std::atomic<int>::is_always_lock_free, "an interrupt reads it");
std::atomic<int> pending{0};
int pending_folder = -1;
char pending_name[hidden_name_length + 1];

void mark_pending(int folder, const char* name) {
  std::memcpy(pending_name, name, hidden_name_length + 1);
  pending_folder = folder;
  pending.store(1, std::memory_order_release);
}

// Whether `name` is one of the hidden names that this tool makes: the
// prefix and six letters or digits.
bool is_hidden_name(const char* name) {
  if (std::strncmp(name, hidden_prefix, hidden_prefix_length) != 0) return false;
  std::size_t i = hidden_prefix_length;
  for (; name[i] != '\0'; ++i) {
    const char c = name[i];
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  }
  return i == hidden_name_length;
}

// A new hidden name in `name` (room for hidden_name_length + 1): six letters
// or digits that differ from one call to the next, for a name that no other
// file is likely to have.
void make_hidden_name(char* name) {
  static constexpr char symbols[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  static unsigned long long counter = 0;
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  unsigned long long x = static_cast<unsigned long long>(now.tv_nsec) ^
                         (static_cast<unsigned long long>(::getpid()) << 32) ^
                         (++counter * 0x9E3779B97F4A7C15ull);
  std::memcpy(name, hidden_prefix, hidden_prefix_length);
  for (std::size_t i = hidden_prefix_length; i < hidden_name_length; ++i) {
    x ^= x >> 29;
    x *= 0xBF58476D1CE4E5B9ull;
    name[i] = symbols[x % (sizeof symbols - 1)];
  }
  name[hidden_name_length] = '\0';
}

enum class lock_result { taken, held_elsewhere, unavailable };

// Takes the lock on `fd` without waiting.
lock_result try_lock(int fd) {
  int result;
  do {
    result = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  if (result == 0) return lock_result::taken;
  return errno == EWOULDBLOCK ? lock_result::held_elsewhere : lock_result::unavailable;
}

// Whether `name` in `folder` is the file open as `fd`.
bool names_file(int folder, const char* name, int fd) {
  struct stat by_name, by_fd;
  return ::fstatat(folder, name, &by_name, AT_SYMLINK_NOFOLLOW) == 0 && ::fstat(fd, &by_fd) == 0 &&
         by_name.st_dev == by_fd.st_dev && by_name.st_ino == by_fd.st_ino;
}

// A file without a name in `folder`, open for reading and writing with
// `mode` less the umask; -1 with errno set on failure.
int open_unnamed(int folder, mode_t mode) {
#ifdef O_TMPFILE
  return ::openat(folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
#else
  (void)folder;
  (void)mode;
  errno = EOPNOTSUPP;
  return -1;
#endif
}

// The errors of a file system or a kernel that cannot make unnamed files,
// as opposed to a folder that cannot hold any file.
bool unnamed_unsupported(int error) {
  return error == EOPNOTSUPP || error == EISDIR || error == EINVAL || error == ENOSYS;
}

// Creates a hidden file in `folder` with `mode` less the umask, locked
// where the file system has locks, and writes its name to `name`. A file
// that a cleaner took between its creation and the lock (the lock is
// another's, or the name has gone) is given up for another name. Returns
// the descriptor, or -1 with errno set.
int create_hidden(int folder, mode_t mode, char* name) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    make_hidden_name(name);
    const int fd = ::openat(folder, name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return -1;
    }
    if (try_lock(fd) != lock_result::held_elsewhere && names_file(folder, name, fd)) return fd;
    ::close(fd);
  }
  errno = EEXIST;
  return -1;
}

#ifdef O_TMPFILE
// Gives the unnamed file `fd` the name `name` in `folder`; fails with EEXIST
// when the name is taken.
int link_unnamed(int fd, int folder, const char* name) {
  char self[64];
  std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
  if (::linkat(AT_FDCWD, self, folder, name, AT_SYMLINK_FOLLOW) == 0) return 0;
  // Without /proc, the file itself (which needs a privilege).
  if (errno != ENOENT) return -1;
  return ::linkat(fd, "", folder, name, AT_EMPTY_PATH);
}
#endif

// The failure of a file call of a save, naming its target.
[[noreturn]] void fail_save(const std::string& shown_target, int error) {
  throw save_error(shown_target, std::strerror(error));
}

}  // namespace

void remove_pending_temporary_file() noexcept {
  if (pending.exchange(0, std::memory_order_acquire) != 0) ::unlinkat(pending_folder, pending_name, 0);
}

target_folder::target_folder(const std::filesystem::path& target)
    : target_(target), shown_target_(target.string()), target_name_(target.filename().string()) {
  const std::filesystem::path folder = target.parent_path();
  open(folder.empty() ? "." : folder);
  remove_abandoned();
}

target_folder::target_folder(const std::filesystem::path& folder, const std::filesystem::path& target)
    : target_(target), shown_target_(target.string()) {
  open(folder);
}

target_folder::~target_folder() { ::close(fd_); }

void target_folder::open(const std::filesystem::path& folder) {
  fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
#ifdef O_PATH
  // A folder that its user may write but not list still takes the files;
  // only the flush of the folder and the search for abandoned files, which
  // need it open for reading, are left out.
  if (fd_ < 0 && errno == EACCES) fd_ = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
#endif
  if (fd_ < 0) fail_save(shown_target_, errno);
}

void target_folder::remove_abandoned() const {
  // A descriptor of its own, which the listing takes over and closes.
  const int listed = ::openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listed < 0) return;
  DIR* entries = ::fdopendir(listed);
  if (entries == nullptr) {
    ::close(listed);
    return;
  }
  while (const dirent* entry = ::readdir(entries)) {
    const char* name = entry->d_name;
    if (!is_hidden_name(name) || (entry->d_type != DT_REG && entry->d_type != DT_UNKNOWN)) continue;
    // A link is never followed and a named pipe never waited for. Opened
    // for writing, since some network file systems lock only such files.
    const int fd = ::openat(fd_, name, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st;
    // Held by this lock, the name stays this file's until it is removed.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && try_lock(fd) == lock_result::taken &&
        names_file(fd_, name, fd)) {
      ::unlinkat(fd_, name, 0);
    }
    ::close(fd);
  }
  ::closedir(entries);
}

spill_file::spill_file(const target_folder& folder) : shown_target_(folder.shown_target()) {
  fd_ = open_unnamed(folder.descriptor(), 0600);
  if (fd_ >= 0) return;
  if (!unnamed_unsupported(errno)) fail(errno);
  char name[hidden_name_length + 1];
  fd_ = create_hidden(folder.descriptor(), 0600, name);
  if (fd_ < 0) fail(errno);
  // Open, it needs no name: without one, nothing can be left behind. The
  // lock keeps the name this file's until then. A name that cannot be
  // removed is left to a later save.
  ::unlinkat(folder.descriptor(), name, 0);
}

spill_file::~spill_file() {
  if (fd_ >= 0) ::close(fd_);
}

void spill_file::fail(long error) const { fail_save(shown_target_, static_cast<int>(error)); }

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

output_file::output_file(const target_folder& folder) : folder_(folder) {
  static_assert(sizeof hidden_name_ > hidden_name_length);
  // Before the file exists: a constructor that throws leaves its object
  // without a destructor to remove the file.
  buffer_.reserve(buffer_size);
  // 0666 less the umask, the mode of any new file, for either kind: the
  // hidden file is made with it and needs no chmod. Where a file system
  // refuses chmod (vfat, exfat, some FUSE and network mounts), the mount
  // gives every file its mode, and a chmod could not have changed it.
  fd_ = open_unnamed(folder.descriptor(), 0666);
  if (fd_ >= 0) {
    unnamed_ = true;
  } else {
    if (!unnamed_unsupported(errno)) fail(errno);
    fd_ = create_hidden(folder.descriptor(), 0666, hidden_name_);
    if (fd_ < 0) fail(errno);
    // For an interrupt only now that the name is sure to be this file's: one
    // that lands before leaves the file to a later save, rather than risk
    // removing another file of that name.
    mark_pending(folder.descriptor(), hidden_name_);
  }
}

output_file::~output_file() {
  if (hidden_name_[0] != '\0') {
    // Removed while still locked, before the descriptor goes.
    pending.store(0, std::memory_order_relaxed);
    ::unlinkat(folder_.descriptor(), hidden_name_, 0);
  }
  if (fd_ >= 0) ::close(fd_);
}

void output_file::fail(int error) const { fail_save(folder_.shown_target(), error); }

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
  const int folder = folder_.descriptor();
#ifdef O_TMPFILE
  if (unnamed_) {
    // Straight to the target's name where it is free: the workbook appears
    // complete, in one step.
    if (link_unnamed(fd_, folder, folder_.target_name()) != 0) {
      if (errno != EEXIST) fail(errno);
      // The name is taken: a hidden name first, locked before it exists,
      // then the rename below replaces the target in one step.
      try_lock(fd_);
      char name[hidden_name_length + 1];
      for (int attempt = 0;; ++attempt) {
        make_hidden_name(name);
        if (link_unnamed(fd_, folder, name) == 0) break;
        if (errno != EEXIST || attempt == 100) fail(errno);
      }
      std::memcpy(hidden_name_, name, sizeof name);
      mark_pending(folder, hidden_name_);
    }
  }
#endif
  if (hidden_name_[0] != '\0') {
    // On failure the destructor removes the hidden name.
    if (::renameat(folder, hidden_name_, folder, folder_.target_name()) != 0) fail(errno);
    pending.store(0, std::memory_order_relaxed);
    hidden_name_[0] = '\0';
  }
  // Closed only now, so that the lock kept the hidden name this save's until
  // the rename. Flushed already, and in place: closing cannot fail the save.
  ::close(fd_);
  fd_ = -1;
  // The new name is durable only once the folder is flushed. The workbook
  // is in place by now, so a folder that cannot be flushed is no failure.
  ::fsync(folder);
}

}  // namespace package
