// Where the compressed pieces of the growing parts wait for the save: an
// unnamed temporary file, so that memory does not grow with the workbook,
// nothing shows in any folder while the merge runs, and nothing is left
// when the process ends, however it ends. Where the file system cannot make
// an unnamed file, it is a hidden one that loses its name the moment it is
// made: a kill in that instant leaves it, empty, for the next save into the
// folder to remove (target_folder.h). The calls to the operating system
// live beside the output file's, in output_file_posix.cc and
// output_file_windows.cc.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "zip/target_folder.h"

namespace package {

class spill_file {
 public:
  // Creates the file in `folder`, which should be the workbook's, so that
  // its pieces stay on the disk that will hold them and never in a
  // temporary folder that lives in memory. Throws run_error "cannot save
  // TARGET: reason" on failure, naming the folder's target.
  explicit spill_file(const target_folder& folder);
  // The same in the folder at `folder` ("." for the current one), naming
  // `target`.
  spill_file(const std::filesystem::path& folder, const std::filesystem::path& target)
      : spill_file(target_folder(folder, target)) {}
  // A spill file that keeps nothing, for a workbook that is only checked:
  // it makes no file, its streams drop their pieces uncompressed, and
  // nothing may be appended or read.
  spill_file() = default;
  // Closes the file, which the system then deletes.
  ~spill_file();
  spill_file(const spill_file&) = delete;
  spill_file& operator=(const spill_file&) = delete;

  // Thread-safe: writes `data` after everything appended so far and returns
  // its offset. Throws run_error naming the target on failure.
  std::uint64_t append(std::string_view data);

  // Reads `size` bytes at `offset`, all of which append() has written.
  // Throws run_error naming the target on failure.
  void read(std::uint64_t offset, char* out, std::size_t size) const;

  bool keeps_nothing() const {
#ifdef _WIN32
    return handle_ == nullptr;
#else
    return fd_ < 0;
#endif
  }

  // The bytes appended so far.
  std::uint64_t size() const { return end_.load(); }

#ifndef _WIN32
  int descriptor() const { return fd_; }
#endif

 private:
  [[noreturn]] void fail(long error) const;

  std::string shown_target_;  // for messages
  std::atomic<std::uint64_t> end_ = 0;
#ifdef _WIN32
  void* handle_ = nullptr;
#else
  int fd_ = -1;
#endif
};

}  // namespace package
