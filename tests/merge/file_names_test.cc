// File names (src/merge/file_names.cc): titles from names, the output file name, joined paths.
#include "merge/file_names.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace {

struct split_case {
  std::string_view name;
  std::string_view stem;
  std::string_view extension;
};

constexpr split_case split_cases[] = {
    {"a.csv", "a", ".csv"},
    {"report.final.csv", "report.final", ".csv"},
    {"data.csv.bak", "data.csv", ".bak"},
    {"data.CSV", "data", ".CSV"},
    {"Sheet.csv", "Sheet", ".csv"},
    {".csv", ".csv", ""},   // a dot with nothing before it starts no extension
    {"..csv", "..csv", ""},
    {"...", "...", ""},
    {"a..csv", "a.", ".csv"},
    {".hidden.csv", ".hidden", ".csv"},
    {"a.", "a", "."},
    {"x.csv.", "x.csv", "."},
    {"noext", "noext", ""},
    {"", "", ""},
    {"my data.csv", "my data", ".csv"},
};

TEST(FileSplit, Cases) {
  for (const auto& c : split_cases) {
    SCOPED_TRACE(c.name);
    merge::split_name split = merge::file_split(c.name);
    EXPECT_EQ(split.stem, c.stem);
    EXPECT_EQ(split.extension, c.extension);
  }
}

std::tm calendar(int year, int month, int day, int hour, int minute, int second) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  return t;
}

TEST(OutputFileName, PaddedDateHourAndMinute) {
  EXPECT_EQ(merge::output_file_name(calendar(2026, 1, 5, 7, 3, 59)), "2026-01-05 0703");
  EXPECT_EQ(merge::output_file_name(calendar(2026, 12, 31, 23, 59, 0)), "2026-12-31 2359");
  EXPECT_EQ(merge::output_file_name(calendar(2027, 10, 10, 0, 0, 0)), "2027-10-10 0000");
}

// Sets the process's time zone (a POSIX TZ value) for a scope, and puts
// back the one before.
class time_zone_scope {
 public:
  explicit time_zone_scope(const char* tz) {
    if (const char* old = std::getenv("TZ")) old_ = old;
    ::setenv("TZ", tz, 1);
    ::tzset();
  }
  ~time_zone_scope() {
    if (old_) {
      ::setenv("TZ", old_->c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }
  time_zone_scope(const time_zone_scope&) = delete;
  time_zone_scope& operator=(const time_zone_scope&) = delete;

 private:
  std::optional<std::string> old_;
};

// The clock now in the local time zone: its fields, read as if they were
// UTC, lie the zone's offset away from the clock. Zones far east and west
// of UTC give another date for most of the day, so a time in UTC, or in the
// wrong direction, fails.
TEST(OutputFileName, LocalTimeNowIsTheLocalTime) {
  const struct {
    const char* tz;      // POSIX counts hours west of UTC
    long east_seconds;   // the zone's offset
  } zones[] = {{"UTC0", 0}, {"EAST-14", 14 * 3600}, {"WEST+11", -11 * 3600}};
  for (const auto& z : zones) {
    SCOPED_TRACE(z.tz);
    const time_zone_scope zone(z.tz);
    const std::time_t before = std::time(nullptr);
    std::tm now = merge::local_time_now();
    const std::time_t after = std::time(nullptr);
    const std::time_t fields_as_utc = ::timegm(&now);
    EXPECT_GE(fields_as_utc, before + z.east_seconds);
    EXPECT_LE(fields_as_utc, after + z.east_seconds);
  }
}

struct join_case {
  std::string_view separators;
  std::string_view folder;
  std::string_view name;
  std::string_view joined;
};

// Both separator sets run on every platform.
constexpr join_case join_cases[] = {
    {merge::posix_separators, "/tmp/in", "n.xlsx", "/tmp/in/n.xlsx"},
    {merge::posix_separators, "/tmp/in/", "n.xlsx", "/tmp/in/n.xlsx"},
    {merge::posix_separators, "/", "n.xlsx", "/n.xlsx"},
    {merge::posix_separators, "rel", "n.xlsx", "rel/n.xlsx"},
    {merge::posix_separators, " spaced ", "n.xlsx", " spaced /n.xlsx"},  // kept as typed
    {merge::posix_separators, "back\\", "n.xlsx", "back\\/n.xlsx"},  // an ordinary character
    {merge::windows_separators, "C:\\in", "n.xlsx", "C:\\in\\n.xlsx"},
    {merge::windows_separators, "C:\\in\\", "n.xlsx", "C:\\in\\n.xlsx"},
    {merge::windows_separators, "C:/in/", "n.xlsx", "C:/in/n.xlsx"},
    {merge::windows_separators, "C:/in", "n.xlsx", "C:/in\\n.xlsx"},
    {merge::windows_separators, "C:\\", "n.xlsx", "C:\\n.xlsx"},
    {merge::windows_separators, "C:", "n.xlsx", "C:\\n.xlsx"},
    {merge::windows_separators, "\\\\server\\share", "n.xlsx", "\\\\server\\share\\n.xlsx"},
};

TEST(JoinPath, AddsASeparatorOnlyWhenMissing) {
  for (const auto& c : join_cases) {
    SCOPED_TRACE(std::string(c.folder) + " with separators " + std::string(c.separators));
    EXPECT_EQ(merge::join_path(c.folder, c.name, c.separators), c.joined);
  }
}

TEST(PathFromUtf8, KeepsNonAsciiNames) {
  const std::string_view name = "caf\xC3\xA9 \xE2\x82\xAC.csv";
  std::filesystem::path p = merge::path_from_utf8(name);
  // (compared as a bool: the packaged GoogleTest cannot print u8string)
  EXPECT_TRUE(p.u8string() == u8"caf\u00E9 \u20AC.csv");
  EXPECT_EQ(merge::utf8_from_path(p), name);
}

}  // namespace
