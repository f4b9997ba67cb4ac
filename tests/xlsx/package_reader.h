// Test helpers: read a saved package with libzip (never with our own code)
// and look at its files.
#pragma once

#include <stdlib.h>
#include <zip.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace xlsx_test {

// The entries of an archive, in central directory order: name and content.
using entries = std::vector<std::pair<std::string, std::string>>;

// Reads every entry of a zip archive held in memory; throws on any error
// libzip reports, consistency checks included.
inline entries read_zip(const std::string& archive) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(archive.data(), archive.size(), 0, &error);
  if (source == nullptr) throw std::runtime_error(zip_error_strerror(&error));
  zip_t* z = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
  if (z == nullptr) {
    std::string message = zip_error_strerror(&error);
    zip_source_free(source);
    throw std::runtime_error("libzip: " + message);
  }
  entries result;
  const zip_int64_t n = zip_get_num_entries(z, 0);
  for (zip_int64_t i = 0; i < n; ++i) {
    zip_stat_t st;
    if (zip_stat_index(z, i, 0, &st) != 0) throw std::runtime_error("libzip: stat");
    std::string content(st.size, '\0');
    zip_file_t* f = zip_fopen_index(z, i, 0);
    if (f == nullptr) throw std::runtime_error(std::string("libzip: ") + zip_strerror(z));
    zip_int64_t got = content.empty() ? 0 : zip_fread(f, content.data(), content.size());
    // A final read checks the CRC.
    char extra;
    zip_int64_t more = zip_fread(f, &extra, 1);
    zip_fclose(f);
    if (got != static_cast<zip_int64_t>(content.size()) || more != 0) {
      throw std::runtime_error(std::string("libzip: read ") + st.name);
    }
    result.emplace_back(st.name, std::move(content));
  }
  zip_close(z);
  return result;
}

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline entries read_package(const std::filesystem::path& path) {
  return read_zip(read_file(path));
}

// The content of one entry; throws if there is none.
inline const std::string& part(const entries& e, std::string_view name) {
  for (const auto& [n, content] : e) {
    if (n == name) return content;
  }
  throw std::runtime_error("no part " + std::string(name));
}

// A fresh folder under the system's temporary folder, removed at the end.
class temporary_folder {
 public:
  temporary_folder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "xlsx-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
    path_ = pattern;
  }
  ~temporary_folder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

  // The names in the folder, sorted.
  std::vector<std::string> names() const {
    std::vector<std::string> result;
    for (const auto& e : std::filesystem::directory_iterator(path_)) {
      result.push_back(e.path().filename().string());
    }
    std::sort(result.begin(), result.end());
    return result;
  }

 private:
  std::filesystem::path path_;
};

}  // namespace xlsx_test
