// The dates that --dates stores as dates: the ISO 8601 forms of a calendar
// date, and of a date and a time of day without a zone, and no others.
//
//   2024-03-01             a date
//   2024-03-01 14:05       a date and a time, T or a space between them
//   2024-03-01T14:05:09    with seconds
//   2024-03-01 14:05:09.5  with a fraction of a second, any number of digits
//
// Four digits of year and two of every other part, the fraction after a
// point; the values must be a real day from 1900-03-01 on
// (xlsx/date_serial.h) and a time from 00:00 to 23:59:59. Nothing else is
// ever taken for a date: no other order, separator or month name, no week
// or ordinal date, no zone, no 24:00 or leap second, no blanks around.
#pragma once

#include <optional>
#include <string_view>

#include "xlsx/date_serial.h"

namespace merge {

// The date and time that the whole of `text` writes in one of the forms
// above, or nothing. The fraction refers to `text`.
std::optional<xlsx::calendar_time> iso_date_time(std::string_view text);

// The test that most texts fail, made inline: four digits and a hyphen.
inline bool may_be_iso_date(std::string_view text) {
  return text.size() >= 10 && text[4] == '-' && text[0] >= '0' && text[0] <= '9';
}

}  // namespace merge
