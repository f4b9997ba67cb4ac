// The workbook file being saved: a temporary file in the target's folder
// that takes the target's place once complete. On Linux it has no name
// until then; where the file system cannot make an unnamed file (vfat,
// exfat, most FUSE, CIFS and NFS mounts), and on other POSIX systems, it is
// the hidden ".~csvmerge-XXXXXX" from the start, and an unnamed one takes
// that name too when the target exists, for the rename that replaces it.
// On Windows it is ".~csvmerge-PROCESS-TICKS", marked for deletion until
// the rename. Each is removed by the save that fails, by an interrupt, and,
// after a kill, by the next save into the folder (target_folder.h). All
// calls to the operating system live in output_file_posix.cc and
// output_file_windows.cc, one of which the build compiles.
#pragma once

#include <string>
#include <string_view>

#include "zip/target_folder.h"
#include "zip/zip_writer.h"

namespace package {

class output_file final : public byte_sink {
 public:
  // Creates the temporary file in `folder`, which must outlive the file.
  // Throws run_error naming the target on failure.
  explicit output_file(const target_folder& folder);
  // Unless committed: closes and removes the temporary file.
  ~output_file();
  output_file(const output_file&) = delete;
  output_file& operator=(const output_file&) = delete;

  // Writes reach the file in pieces of this size, or larger when one write
  // is larger.
  static constexpr std::size_t buffer_size = 256 * 1024;

  // Buffered; throws run_error naming the target on failure.
  void write(std::string_view data) override {
    if (buffer_.size() + data.size() > buffer_size) {
      write_through(buffer_.data(), buffer_.size());
      buffer_.clear();
      if (data.size() >= buffer_size) {
        write_through(data.data(), data.size());
        return;
      }
    }
    buffer_ += data;
  }
  void write_from(const spill_file& file, std::uint64_t offset, std::uint64_t size) override;

  // Writes out the buffer, flushes the file to disk, gives it the target's
  // name (replacing what was there), closes it and flushes the folder.
  // Throws run_error on failure, and the destructor then removes the
  // temporary file.
  void commit();

 private:
  [[noreturn]] void fail(int error) const;
  void write_through(const char* data, std::size_t size);

  const target_folder& folder_;
  int fd_ = -1;
#ifndef _WIN32
  bool unnamed_ = false;       // has no name in the folder until commit()
  char hidden_name_[32] = {};  // its hidden name, while it has one
#endif
  std::string buffer_;
};

// Async-signal-safe: removes the named temporary file of a save under way,
// if any. For an interrupt handler that ends the program at once.
void remove_pending_temporary_file() noexcept;

}  // namespace package
