// The workbook file being saved: a temporary file beside the target,
// renamed over it once complete. All calls to the operating system live in
// output_file_posix.cc and output_file_windows.cc, one of which the build
// compiles.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "zip/zip_writer.h"

namespace package {

class output_file final : public byte_sink {
 public:
  // Creates the temporary file ".~csvmerge-XXXXXX" in the target's folder.
  // Throws run_error naming `target` on failure.
  explicit output_file(const std::filesystem::path& target);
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

  // Writes out the buffer, flushes the file to disk, closes it, renames it
  // over the target and flushes the folder. Throws run_error on failure,
  // and the destructor then removes the temporary file.
  void commit();

 private:
  [[noreturn]] void fail(int error) const;
  void write_through(const char* data, std::size_t size);

  std::filesystem::path target_;
  std::filesystem::path folder_;
  int fd_ = -1;
  std::string buffer_;
};

// Async-signal-safe: removes the temporary file of a save under way, if any.
// For an interrupt handler that ends the program at once.
void remove_pending_temporary_file() noexcept;

}  // namespace package
