// A fresh folder of a test's own for the files it writes: made with mkdtemp
// under the system's temporary folder, so that concurrent runs never share
// one, and removed with everything in it at the end.
#pragma once

#include <stdlib.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace test_support {

class scratch_folder {
 public:
  // The folder is `name` inside a new private folder, so that a test may
  // choose the name it shows and set the permissions of the parent.
  explicit scratch_folder(std::string_view name = "scratch") {
    std::string pattern = (std::filesystem::temp_directory_path() / "csvmerge-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
    }
    base_ = pattern;
    path_ = base_ / name;
    std::filesystem::create_directory(path_);
  }
  ~scratch_folder() {
    std::error_code ec;
    std::filesystem::remove_all(base_, ec);
  }
  scratch_folder(const scratch_folder&) = delete;
  scratch_folder& operator=(const scratch_folder&) = delete;

  const std::filesystem::path& path() const { return path_; }

  // Writes a file below the folder, making its subfolders, with exact bytes.
  void write(const std::filesystem::path& relative, std::string_view bytes) const {
    const std::filesystem::path file = path_ / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.good()) throw std::runtime_error("cannot write " + file.string());
  }

  // The names of the folder's entries, sorted.
  std::vector<std::string> names() const { return names_in(path_); }
  static std::vector<std::string> names_in(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
      names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  std::filesystem::path base_;
  std::filesystem::path path_;
};

}  // namespace test_support
