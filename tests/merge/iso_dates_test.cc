// The ISO dates that --dates stores as dates (src/merge/iso_dates.cc), and
// the texts that look like one but stay texts.
#include "merge/iso_dates.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// "Y-M-D h:m:s.f" of a date, "Y-M-D" without a time, "" for no date.
std::string shown(std::string_view text) {
  const auto t = merge::iso_date_time(text);
  if (!t) return "";
  std::string s;
  for (const int part : {t->year, t->month, t->day}) {
    if (!s.empty()) s += '-';
    s += std::to_string(part);
  }
  if (t->has_time) {
    s += ' ';
    s += std::to_string(t->hour);
    for (const int part : {t->minute, t->second}) {
      s += ':';
      s += std::to_string(part);
    }
    if (!t->fraction.empty()) {
      s += '.';
      s += t->fraction;
    }
  }
  return s;
}

TEST(IsoDates, TheFormsAndTheirValues) {
  const struct {
    std::string_view text;
    std::string_view shown;  // "" for a text that stays a text
  } cases[] = {
      {"2024-03-01", "2024-3-1"},
      {"2024-03-01 14:05", "2024-3-1 14:5:0"},
      {"2024-03-01T14:05", "2024-3-1 14:5:0"},
      {"2024-03-01T14:05:09", "2024-3-1 14:5:9"},
      {"2024-03-01 14:05:09.5", "2024-3-1 14:5:9.5"},
      {"2024-03-01T23:59:59.999999999999", "2024-3-1 23:59:59.999999999999"},
      {"2024-03-01 00:00", "2024-3-1 0:0:0"},
      {"1900-03-01", "1900-3-1"},
      {"9999-12-31T23:59:59", "9999-12-31 23:59:59"},
      {"2024-02-29", "2024-2-29"},
      // Calendar values that are no day or no time of day.
      {"2023-02-29", ""},
      {"2024-04-31", ""},
      {"2024-13-01", ""},
      {"2024-00-10", ""},
      {"2024-01-00", ""},
      {"2024-01-01 24:00", ""},
      {"2024-01-01 23:60", ""},
      {"2024-01-01 23:59:60", ""},
      // Before the first serial date.
      {"1900-02-28", ""},
      {"1899-12-31", ""},
      {"0999-01-01", ""},
      // Other forms, never guessed.
      {"2024-3-1", ""},
      {"2024-03-1", ""},
      {"24-03-01", ""},
      {"20240301", ""},
      {"2024/03/01", ""},
      {"01.03.2024", ""},
      {"03/01/2024", ""},
      {"MAR 3", ""},
      {"2024-W09-5", ""},
      {"2024-061", ""},
      {"+2024-03-01", ""},
      {"-2024-03-01", ""},
      {"12024-03-01", ""},
      {"2024-03", ""},
      {"2024", ""},
      {"02134", ""},
      {"2024-03-01t14:05", ""},
      {"2024-03-01  14:05", ""},
      {"2024-03-01_14:05", ""},
      {"2024-03-01 14", ""},
      {"2024-03-01 14:5", ""},
      {"2024-03-01 1:05", ""},
      {"2024-03-01 14:05:9", ""},
      {"2024-03-01 14:05.5", ""},
      {"2024-03-01 14:05:09.", ""},
      {"2024-03-01 14:05:09,5", ""},
      {"2024-03-01 14:05:09.5x", ""},
      {"2024-03-01 14:05:09Z", ""},
      {"2024-03-01T14:05:09+01:00", ""},
      {"2024-03-01 14:05:09 ", ""},
      {" 2024-03-01", ""},
      {"2024-03-01 ", ""},
      {"2024-03-01\n", ""},
      {"2O24-03-01", ""},
      {"2024-0x-01", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
    EXPECT_EQ(shown(c.text), c.shown);
    // The inline test lets every date through.
    if (!c.shown.empty()) {
      EXPECT_TRUE(merge::may_be_iso_date(c.text));
    }
  }
}

}  // namespace
