// The folder that a workbook is saved into, opened once, before the merge
// reads anything. On POSIX every file call of the save (the spill file's,
// the output file's, the final rename) goes through this one descriptor, so
// a folder renamed, or replaced by a symbolic link, while the merge runs
// cannot send the workbook elsewhere: it lands in the folder that was there
// when the merge began. On Windows the folder is held open without delete
// sharing, which keeps it from being renamed or removed until the save is
// over. The calls to the operating system live in output_file_posix.cc and
// output_file_windows.cc.
//
// Saves killed outright can leave a hidden file ".~csvmerge-…" in the
// folder (output_file.h says when); a save holds a lock on its own while it
// runs, and opening the folder for a save removes those that none holds.
#pragma once

#include <filesystem>
#include <string>

namespace package {

class target_folder {
 public:
  // Opens the folder of `target` (the current folder for a bare name) and
  // removes the hidden files that killed saves left there and no running
  // save holds. Throws run_error "cannot save TARGET: reason" when the
  // folder cannot be opened.
  explicit target_folder(const std::filesystem::path& target);
  // Opens `folder` only for a spill file, whose failures name `target`;
  // removes nothing.
  target_folder(const std::filesystem::path& folder, const std::filesystem::path& target);
  ~target_folder();
  target_folder(const target_folder&) = delete;
  target_folder& operator=(const target_folder&) = delete;

  const std::filesystem::path& target() const { return target_; }
  // The target in UTF-8, for messages.
  const std::string& shown_target() const { return shown_target_; }

#ifdef _WIN32
  // The folder's path, for names made in it.
  const std::filesystem::path& path() const { return path_; }
#else
  int descriptor() const { return fd_; }
  // The target's name within the folder.
  const char* target_name() const { return target_name_.c_str(); }
#endif

 private:
  void open(const std::filesystem::path& folder);
  // Never fails: a file that cannot be removed stays.
  void remove_abandoned() const;

  std::filesystem::path target_;
  std::string shown_target_;
#ifdef _WIN32
  std::filesystem::path path_;
  void* handle_ = nullptr;
#else
  std::string target_name_;
  int fd_ = -1;
#endif
};

}  // namespace package
