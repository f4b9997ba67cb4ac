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

// Whether `path` ends in ".csv" in any letter case: what a user, or the
// merge of another tool, takes for a CSV file, though a folder's merge
// reads only the lower-case ".csv".
bool is_csv_name(std::string_view path);

// The local calendar time now. The platform's thread-safe conversion.
std::tm local_time_now();

// "YYYY-MM-DD HHMM" (zero-padded, 24-hour clock, no seconds).
std::string output_file_name(const std::tm& time);

// The characters that separate path parts; join_path adds the first one.
// Windows takes '/' as well as '\\'.
inline constexpr std::string_view posix_separators = "/";
inline constexpr std::string_view windows_separators = "\\/";
#ifdef _WIN32
inline constexpr std::string_view path_separators = windows_separators;
#else
inline constexpr std::string_view path_separators = posix_separators;
#endif

// `folder` and `name` joined by the first of `separators`, or directly when
// `folder` already ends in one of them. The folder is kept as typed.
std::string join_path(std::string_view folder, std::string_view name,
                      std::string_view separators = path_separators);

// A path from UTF-8 text, whatever the platform's narrow encoding. On
// Windows, bytes that are no UTF-8 become U+FFFD (they can name no file).
std::filesystem::path path_from_utf8(std::string_view utf8);

// A path's text as UTF-8. On Windows, an unpaired surrogate in a name
// becomes U+FFFD.
std::string utf8_from_path(const std::filesystem::path& path);

}  // namespace merge
