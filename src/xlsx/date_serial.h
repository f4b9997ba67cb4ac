// Dates as a workbook holds them: a serial number, the days since
// 1899-12-30 with the time of day as the fraction of a day, shown as a date
// by the cell's number format.
//
// Spreadsheets count a 29 February 1900 that never was (a bug kept for
// compatibility), so their serial numbers are one day off before 1900-03-01
// (serial 61); dates are taken from there on, to 9999-12-31, the last date
// the format holds (serial 2958465).
#pragma once

#include <string_view>

namespace xlsx {

// A date and a time of day as the calendar writes them, without a zone.
struct calendar_time {
  int year = 0;
  int month = 0;   // 1 to 12
  int day = 0;     // 1 to the month's days
  int hour = 0;    // 0 to 23
  int minute = 0;  // 0 to 59
  int second = 0;  // 0 to 59
  // The decimal digits of the fraction of the second ("5" for .5), any
  // number of them; empty for none.
  std::string_view fraction = {};
  bool has_time = false;  // a time of day was given, 00:00 and on
};

// Whether `time` is a real day from 1900-03-01 to 9999-12-31 (29 February
// only in leap years) and a valid time of day, its fraction digits only.
bool is_serial_date(const calendar_time& time);

// The serial number of `time`, which is_serial_date accepts: the double
// nearest to its exact value, however many digits the fraction has, so that
// a reader gets the time to the finest a double holds: about a
// microsecond for dates of this century, 40 microseconds at worst, in the
// last years before 9999.
double date_serial(const calendar_time& time);

}  // namespace xlsx
