// The dates that --dates stores (merge/iso_dates.cc, xlsx/date_serial.cc):
// a text is taken for a date exactly when it has one of the ISO forms and
// valid calendar values, checked here apart, and its serial number lies in
// its day, after the whole second it names and before the next.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "merge/iso_dates.h"
#include "xlsx/date_serial.h"

namespace {

[[noreturn]] void fail(const char* what, std::string_view text) {
  std::fprintf(stderr, "%s: %.*s\n", what, static_cast<int>(text.size()), text.data());
  std::abort();
}

bool digits(std::string_view s, std::size_t at, std::size_t n) {
  if (at + n > s.size()) return false;
  for (std::size_t i = at; i < at + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
  }
  return true;
}

int number(std::string_view s, std::size_t at, std::size_t n) {
  int v = 0;
  for (std::size_t i = at; i < at + n; ++i) v = v * 10 + (s[i] - '0');
  return v;
}

// YYYY-MM-DD, then [T ]hh:mm, then :ss, then .digits, each part optional
// after the one before; the values of a real date and time of day.
bool iso_by_hand(std::string_view s) {
  if (s.size() < 10 || !digits(s, 0, 4) || s[4] != '-' || !digits(s, 5, 2) || s[7] != '-' ||
      !digits(s, 8, 2)) {
    return false;
  }
  std::size_t end = 10;
  int hour = 0, minute = 0, second = 0;
  if (s.size() > 10) {
    if ((s[10] != 'T' && s[10] != ' ') || !digits(s, 11, 2) || s.size() < 16 || s[13] != ':' ||
        !digits(s, 14, 2)) {
      return false;
    }
    hour = number(s, 11, 2);
    minute = number(s, 14, 2);
    end = 16;
    if (s.size() > 16) {
      if (s[16] != ':' || !digits(s, 17, 2)) return false;
      second = number(s, 17, 2);
      end = 19;
      if (s.size() > 19) {
        if (s[19] != '.' || s.size() == 20 || !digits(s, 20, s.size() - 20)) return false;
        end = s.size();
      }
    }
  }
  if (end != s.size()) return false;
  const int year = number(s, 0, 4), month = number(s, 5, 2), day = number(s, 8, 2);
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  const int month_days[] = {31, leap ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12 || day < 1 || day > month_days[month - 1]) return false;
  if (year < 1900 || (year == 1900 && month < 3)) return false;
  return hour <= 23 && minute <= 59 && second <= 59;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto time = merge::iso_date_time(text);
  if (time.has_value() != iso_by_hand(text)) fail(time ? "taken for a date" : "not taken", text);
  if (!time) return 0;
  if (!merge::may_be_iso_date(text)) fail("the inline test refuses a date", text);
  const double serial = xlsx::date_serial(*time);
  xlsx::calendar_time day = *time;
  day.hour = day.minute = day.second = 0;
  day.fraction = {};
  xlsx::calendar_time whole_second = *time;
  whole_second.fraction = {};
  const double midnight = xlsx::date_serial(day);
  const double second = xlsx::date_serial(whole_second);
  if (!(midnight >= 61 && midnight <= 2958465 && std::floor(midnight) == midnight)) {
    fail("a day's serial", text);
  }
  // The time lies in its day (a time a hair before midnight may round up to
  // it), from its whole second on, before the next second's.
  if (!(serial >= second && serial <= midnight + 1 && second >= midnight)) fail("a time's serial", text);
  if (time->second < 59 || time->minute < 59 || time->hour < 23) {
    xlsx::calendar_time next = whole_second;
    if (++next.second == 60) {
      next.second = 0;
      if (++next.minute == 60) {
        next.minute = 0;
        ++next.hour;
      }
    }
    if (serial > xlsx::date_serial(next)) fail("past the next second", text);
  }
  return 0;
}
