// The names that a merge reads and writes: which entries are CSV files, and
// what the saved workbook is called.
#pragma once

#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>

namespace merge {

struct split_name {
  std::string_view stem;
  std::string_view extension;  // from the last dot, or empty
};

// Splits an entry's name at its last dot. The dot starts the extension only
// when a character other than a dot stands before it: ".csv" and "..csv"
// have no extension, "report.final.csv" splits into "report.final" and ".csv".
split_name file_split(std::string_view name);

// The local calendar time now. The platform's thread-safe conversion.
std::tm local_time_now();

// "YYYY-MM-DD HHMM" (zero-padded, 24-hour clock, no seconds).
std::string output_file_name(const std::tm& time);

#ifdef _WIN32
inline constexpr char path_separator = '\\';
#else
inline constexpr char path_separator = '/';
#endif

// Whether `c` separates path parts on this platform ('/', and on Windows
// '\\' as well).
bool is_path_separator(char c);

// `folder` and `name` joined by path_separator, or directly when `folder` already ends
// in a separator. The folder is kept as typed.
std::string join_path(std::string_view folder, std::string_view name);

// A path from UTF-8 text, whatever the platform's narrow encoding.
std::filesystem::path path_from_utf8(std::string_view utf8);

// A path's text as UTF-8.
std::string utf8_from_path(const std::filesystem::path& path);

}  // namespace merge
