#include "merge/iso_dates.h"

namespace merge {

namespace {

// The number of the `n` digits at `at`, or -1 when one of them is no digit.
int digits_at(std::string_view text, std::size_t at, std::size_t n) {
  int value = 0;
  for (std::size_t i = at; i < at + n; ++i) {
    if (text[i] < '0' || text[i] > '9') return -1;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

}  // namespace

// date -> YYYY '-' MM '-' DD [('T' | ' ') hh ':' mm [':' ss ['.' digit+]]]
std::optional<xlsx::calendar_time> iso_date_time(std::string_view text) {
  if (text.size() < 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  xlsx::calendar_time t;
  t.year = digits_at(text, 0, 4);
  t.month = digits_at(text, 5, 2);
  t.day = digits_at(text, 8, 2);
  if (text.size() > 10) {
    if ((text[10] != 'T' && text[10] != ' ') || text.size() < 16 || text[13] != ':') {
      return std::nullopt;
    }
    t.has_time = true;
    t.hour = digits_at(text, 11, 2);
    t.minute = digits_at(text, 14, 2);
    if (text.size() > 16) {
      if (text[16] != ':' || text.size() < 19) return std::nullopt;
      t.second = digits_at(text, 17, 2);
      if (text.size() > 19) {
        if (text[19] != '.' || text.size() == 20) return std::nullopt;
        t.fraction = text.substr(20);  // is_serial_date takes digits only
      }
    }
  }
  // A part that was no digits is -1, which no valid date has.
  if (!xlsx::is_serial_date(t)) return std::nullopt;
  return t;
}

}  // namespace merge
