// Which file a path leads to, whatever its spelling: through "./", "..", a
// symbolic link or another hard link, two paths to one file compare equal.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace merge {

struct file_identity {
  std::uint64_t device = 0;  // the device, or the volume's serial number on Windows
  std::uint64_t file = 0;    // the inode, or the file index on Windows
  bool operator==(const file_identity&) const = default;
};

// The identity of the file that `path` leads to (links followed); nullopt
// when nothing is there or the file cannot be asked.
std::optional<file_identity> identity_of(const std::filesystem::path& path);

}  // namespace merge
