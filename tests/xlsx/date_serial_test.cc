// Date serial numbers (src/xlsx/date_serial.cc): which calendar values are
// dates a workbook holds, their serial numbers, and that a time of day with
// any fraction of a second becomes the double nearest to its exact value.
#include "xlsx/date_serial.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>

namespace {

using xlsx::calendar_time;

calendar_time at(int year, int month, int day) { return {.year = year, .month = month, .day = day}; }

calendar_time at(int year, int month, int day, int hour, int minute, int second,
                 std::string_view fraction = {}) {
  return {.year = year, .month = month, .day = day, .hour = hour, .minute = minute,
          .second = second, .fraction = fraction, .has_time = true};
}

TEST(DateSerial, WhichValuesAreDates) {
  const struct {
    calendar_time time;
    bool valid;
  } cases[] = {
      {at(1900, 3, 1), true},
      {at(1900, 2, 28), false},  // serials before March 1900 are off by the day that never was
      {at(1900, 2, 29), false},
      {at(1899, 12, 31), false},
      {at(9999, 12, 31), true},
      {at(10000, 1, 1), false},
      {at(2024, 2, 29), true},   // leap years: by four,
      {at(2023, 2, 29), false},
      {at(2100, 2, 29), false},  // not by a hundred,
      {at(2000, 2, 29), true},   // but by four hundred
      {at(2024, 4, 30), true},
      {at(2024, 4, 31), false},
      {at(2024, 12, 31), true},
      {at(2024, 13, 1), false},
      {at(2024, 0, 1), false},
      {at(2024, 1, 0), false},
      {at(2024, 1, 1, 0, 0, 0), true},
      {at(2024, 1, 1, 23, 59, 59), true},
      {at(2024, 1, 1, 24, 0, 0), false},
      {at(2024, 1, 1, 23, 60, 0), false},
      {at(2024, 1, 1, 23, 59, 60), false},  // no leap second
      {at(2024, 1, 1, -1, 0, 0), false},
      {at(2024, 1, 1, 12, 0, 0, "999999999999999999999999"), true},
      {at(2024, 1, 1, 12, 0, 0, "5x"), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.time.year << "-" << c.time.month << "-" << c.time.day
                                    << " " << c.time.hour << ":" << c.time.minute << ":"
                                    << c.time.second << "." << c.time.fraction);
    EXPECT_EQ(xlsx::is_serial_date(c.time), c.valid);
  }
}

TEST(DateSerial, DaysSince1899December30) {
  const struct {
    calendar_time time;
    double serial;
  } cases[] = {
      {at(1900, 3, 1), 61},
      {at(1900, 12, 31), 366},
      {at(1904, 1, 1), 1462},
      {at(1970, 1, 1), 25569},
      {at(2000, 1, 1), 36526},
      {at(2024, 3, 1), 45352},
      {at(9999, 12, 31), 2958465},
      {at(2024, 3, 1, 0, 0, 0), 45352},
      {at(2024, 3, 1, 12, 0, 0), 45352.5},
      {at(2024, 3, 1, 6, 0, 0), 45352.25},
      {at(2024, 3, 1, 18, 0, 0, "0000"), 45352.75},
      {at(2024, 3, 1, 0, 0, 0, "0"), 45352},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.time.year << "-" << c.time.month << "-" << c.time.day);
    EXPECT_EQ(xlsx::date_serial(c.time), c.serial);
  }
}

// The exact serial, the seconds since 1899-12-30 and their fraction
// divided by 86400, written out in decimal by schoolbook division, digit by
// digit, to more digits than any halfway point between two doubles has
// (those are dyadic: at most some 50 decimals), with a last 1 when the
// division goes on beyond: from_chars rounds that decimal correctly, so it
// gives the double nearest to the exact value.
double nearest_by_decimal(const calendar_time& t) {
  const auto days = static_cast<std::uint64_t>(
      xlsx::date_serial(calendar_time{.year = t.year, .month = t.month, .day = t.day}));
  const std::string whole = std::to_string(days * 86400 + t.hour * 3600 + t.minute * 60 + t.second);
  std::string digits = whole + std::string(t.fraction) + std::string(80, '0');
  std::string quotient;
  std::uint64_t remainder = 0;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i == whole.size()) quotient += '.';
    remainder = remainder * 10 + static_cast<std::uint64_t>(digits[i] - '0');
    quotient += static_cast<char>('0' + remainder / 86400);
    remainder %= 86400;
  }
  if (remainder != 0) quotient += '1';
  double value = 0;
  const auto [end, error] = std::from_chars(quotient.data(), quotient.data() + quotient.size(), value);
  EXPECT_TRUE(error == std::errc() && end == quotient.data() + quotient.size()) << quotient;
  return value;
}

TEST(DateSerial, NearestDoubleToTheExactTime) {
  const calendar_time cases[] = {
      at(2024, 3, 1, 14, 5, 0),
      at(2024, 3, 1, 14, 5, 9),
      at(2024, 3, 1, 14, 5, 9, "5"),
      at(2024, 3, 1, 14, 5, 9, "123"),
      at(2024, 3, 1, 14, 5, 9, "123456"),
      at(2024, 3, 1, 14, 5, 9, "123456789"),
      at(2024, 3, 1, 23, 59, 59, "999999999"),
      at(1900, 3, 1, 0, 0, 1),
      at(1900, 3, 1, 0, 0, 0, "000000000000000000001"),
      at(9999, 12, 31, 23, 59, 59, "999"),
      at(9999, 12, 31, 23, 59, 59, "99999999999999999999999999999"),
      at(2000, 1, 1, 0, 0, 0, "00000000000000000050000"),
      at(2024, 6, 30, 8, 30, 15, "0625"),
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(testing::Message() << t.year << "-" << t.month << "-" << t.day << " " << t.hour
                                    << ":" << t.minute << ":" << t.second << "." << t.fraction);
    EXPECT_EQ(xlsx::date_serial(t), nearest_by_decimal(t));
  }
  // Times on, just below and just above the point halfway between two
  // doubles, which only their digits past the eighteenth tell apart: the
  // halfway point's seconds, (2m + 1) * 675 / 2^(47 - e) for the double
  // m * 2^(e - 53), written out whole.
  for (const calendar_time& base : {at(2024, 3, 1, 14, 5, 9), at(1900, 3, 1, 0, 0, 1),
                                    at(9999, 12, 31, 23, 59, 58), at(2024, 3, 1, 14, 5, 10)}) {
    const double x = xlsx::date_serial(base);
    int e = 0;
    const auto m = static_cast<std::uint64_t>(std::ldexp(std::frexp(x, &e), 53));
    const int shift = 47 - e;
    const unsigned __int128 numerator = (static_cast<unsigned __int128>(m) * 2 + 1) * 675;
    const unsigned __int128 mask = (static_cast<unsigned __int128>(1) << shift) - 1;
    ASSERT_EQ(static_cast<std::int64_t>(numerator >> shift) % 60, base.second);
    std::string fraction;
    for (unsigned __int128 rest = numerator & mask; rest != 0; rest &= mask) {
      rest *= 10;
      fraction += static_cast<char>('0' + static_cast<int>(rest >> shift));
    }
    ASSERT_GT(fraction.size(), 18u);
    std::string below = fraction;
    below.back() = static_cast<char>(below.back() - 1);  // the last digit of a dyadic is 5
    for (const std::string& digits : {fraction, below, fraction + "1", fraction + "0000"}) {
      SCOPED_TRACE(digits);
      calendar_time t = base;
      t.fraction = digits;
      const double got = xlsx::date_serial(t);
      EXPECT_EQ(got, nearest_by_decimal(t));
      // On the point, the even one of the two; above it, the upper.
      if (digits.size() > fraction.size() && digits.back() == '1') {
        EXPECT_EQ(got, std::nextafter(x, 1e300));
      }
    }
  }
  // A fraction the double can hold apart from the whole second: 45352 and
  // a tenth of a second past 14:05:09 is no longer 14:05:09.
  EXPECT_GT(xlsx::date_serial(at(2024, 3, 1, 14, 5, 9, "1")),
            xlsx::date_serial(at(2024, 3, 1, 14, 5, 9)));
  EXPECT_GT(xlsx::date_serial(at(2024, 3, 1, 14, 5, 9, "000001")),
            xlsx::date_serial(at(2024, 3, 1, 14, 5, 9)));
}

// Every second of one day, and a millisecond past each, against the decimal.
TEST(DateSerial, EverySecondOfADay) {
  for (int s = 0; s < 86400; ++s) {
    const calendar_time whole = at(2024, 3, 1, s / 3600, s / 60 % 60, s % 60);
    const calendar_time past = at(2024, 3, 1, s / 3600, s / 60 % 60, s % 60, "001");
    ASSERT_EQ(xlsx::date_serial(whole), nearest_by_decimal(whole)) << s;
    ASSERT_EQ(xlsx::date_serial(past), nearest_by_decimal(past)) << s;
  }
}

}  // namespace
