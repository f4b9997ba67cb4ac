/*
 * Stateless helpers that take names apart, test them and build them. Names are handled as bytes of
 * text, and only the last two functions, chosen by platform, convert between UTF-8 and
 * std::filesystem::path. Reading the clock is separate from formatting, so a name can be made for
 * a given time.
 */
#include "merge/file_names.h"

#include <cstddef>

#ifdef _WIN32
#include "unicode/utf16.h"
#endif

namespace merge {

split_name file_split(std::string_view name) {
  std::size_t dot = name.rfind('.');
  // In "..csv" the last dot is at 1 and the first other character at 2, so nothing is split; for
  // dots alone the search gives npos, which also passes.
  if (dot == std::string_view::npos || name.find_first_not_of('.') >= dot) {
    return {name, {}};
  }
  return {name.substr(0, dot), name.substr(dot)};
}

bool is_csv_name(std::string_view path) {
  constexpr std::string_view extension = ".csv";
  if (path.size() < extension.size()) return false;
  const std::string_view end = path.substr(path.size() - extension.size());
  for (std::size_t i = 0; i < extension.size(); ++i) {
    // Folds ASCII letters only, whatever the locale.
    const char c = end[i] >= 'A' && end[i] <= 'Z' ? static_cast<char>(end[i] - 'A' + 'a') : end[i];
    if (c != extension[i]) return false;
  }
  return true;
}

std::tm local_time_now() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &now);
#else
  localtime_r(&now, &local);
#endif
  return local;
}

std::string output_file_name(const std::tm& time) {
  char text[64];
  // The count excludes the terminating null.
  std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%d %H%M", &time);
  return std::string(text, n);
}

std::string join_path(std::string_view folder, std::string_view name,
                      std::string_view separators) {
  std::string joined(folder);
  // The empty test must come first, since back() needs a character; an empty folder still gets a
  // separator.
  if (folder.empty() || separators.find(folder.back()) == std::string_view::npos) {
    joined += separators.front();
  }
  joined += name;
  return joined;
}

#ifdef _WIN32
// The wide names of Windows, through the one UTF-8/UTF-16 conversion that
// never throws (the library's own throws on ill-formed text).
std::filesystem::path path_from_utf8(std::string_view utf8) {
  return std::filesystem::path(unicode::wide_from_utf8(utf8));
}

std::string utf8_from_path(const std::filesystem::path& path) {
  return unicode::utf8_from_wide(path.native());
}
#else
std::filesystem::path path_from_utf8(std::string_view utf8) {
  // The char8_t type marks the bytes as UTF-8 for path.
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string utf8_from_path(const std::filesystem::path& path) {
  std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}
#endif

}  // namespace merge
