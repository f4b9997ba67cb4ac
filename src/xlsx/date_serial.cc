// The serial number is exact arithmetic on integers up to the one rounding
// to a double. With up to 18 digits of fraction the time is N / M with
// M = 86400 * 10^k, which fits in 128 bits and is divided out bit by bit,
// as long division does, to the 53 bits of a double and a rounding bit.
// The digits beyond can still tip the rounding up, where the first 18 fall
// just short of the point halfway to the next double: that point is a
// dyadic fraction, so its seconds are a decimal of at most some 40 digits,
// which the whole fraction is compared with digit by digit.
#include "xlsx/date_serial.h"

#include <bit>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <string_view>

namespace xlsx {

namespace {

using u128 = unsigned __int128;

constexpr int seconds_per_day = 86400;
// Fraction digits that the division takes: 10^18 times the largest serial's
// seconds fits in 128 bits with room to spare.
constexpr std::size_t exact_fraction_digits = 18;

bool leap(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int days_in_month(int year, int month) {
  static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && leap(year) ? 29 : days[month - 1];
}

// Days from 1970-01-01 to the date, in the proleptic Gregorian calendar
// (the civil-from-days algorithm run backwards, eras of 400 years).
std::int64_t days_from_civil(int year, int month, int day) {
  const int y = month <= 2 ? year - 1 : year;
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int year_of_era = y - era * 400;
  const int day_of_year = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const int day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return static_cast<std::int64_t>(era) * 146097 + day_of_era - 719468;
}

// Serial 0 is 1899-12-30: 25569 days before 1970-01-01.
constexpr std::int64_t serial_of_1970 = 25569;

// The double nearest to n / d, halfway cases to even. Requires n >= d, as
// every serial here is at least 61.
double nearest(u128 n, u128 d) {
  assert(n >= d && d != 0);
  const u128 quotient = n / d;
  u128 remainder = n % d;
  // 53 bits of the result and one to round with.
  int bits = std::bit_width(static_cast<std::uint64_t>(quotient));
  int exponent = 0;
  std::uint64_t mantissa = static_cast<std::uint64_t>(quotient);
  while (bits < 54) {
    remainder <<= 1;
    mantissa <<= 1;
    if (remainder >= d) {
      remainder -= d;
      mantissa |= 1;
    }
    ++bits;
    --exponent;
  }
  const bool round_bit = (mantissa & 1) != 0;
  mantissa >>= 1;
  ++exponent;
  if (round_bit && (remainder != 0 || (mantissa & 1) != 0)) ++mantissa;  // may reach 2^53: exact
  return std::ldexp(static_cast<double>(mantissa), exponent);
}

// Where `seconds` and then the decimal `fraction` of a second lie from the
// point halfway between the serial `x` and the next double: negative below
// it, zero on it, positive above it.
int from_halfway(double x, std::int64_t seconds, std::string_view fraction) {
  int exponent = 0;
  const double significand = std::frexp(x, &exponent);  // x = significand * 2^exponent
  // x = m * 2^(exponent - 53) with m of 53 bits; the halfway point is
  // (2m + 1) * 2^(exponent - 54) days, (2m + 1) * 675 / 2^(47 - exponent)
  // seconds, as 86400 = 675 * 2^7.
  const auto m = static_cast<std::uint64_t>(std::ldexp(significand, 53));
  const int shift = 47 - exponent;
  assert(shift > 0 && shift < 64);
  const u128 numerator = (static_cast<u128>(m) * 2 + 1) * 675;
  const u128 mask = (static_cast<u128>(1) << shift) - 1;
  const auto whole = static_cast<std::int64_t>(numerator >> shift);
  if (seconds != whole) return seconds > whole ? 1 : -1;
  u128 rest = numerator & mask;
  for (const char c : fraction) {
    // The halfway point's next digit; once they are all out, zeros.
    rest *= 10;
    const auto digit = static_cast<char>('0' + static_cast<int>(rest >> shift));
    rest &= mask;
    if (c != digit) return c > digit ? 1 : -1;
  }
  return rest == 0 ? 0 : -1;  // below where the halfway point has digits left
}

}  // namespace

bool is_serial_date(const calendar_time& t) {
  if (t.year < 1900 || t.year > 9999 || t.month < 1 || t.month > 12 || t.day < 1 ||
      t.day > days_in_month(t.year, t.month)) {
    return false;
  }
  if (t.year == 1900 && t.month < 3) return false;
  if (t.hour < 0 || t.hour > 23 || t.minute < 0 || t.minute > 59 || t.second < 0 ||
      t.second > 59) {
    return false;
  }
  for (char c : t.fraction) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

double date_serial(const calendar_time& t) {
  assert(is_serial_date(t));
  const std::int64_t days = days_from_civil(t.year, t.month, t.day) + serial_of_1970;
  const std::int64_t seconds = (days * 24 + t.hour) * 3600 + t.minute * 60 + t.second;
  const std::string_view exact = t.fraction.substr(0, exact_fraction_digits);
  if (exact.find_first_not_of('0') == std::string_view::npos && t.hour == 0 && t.minute == 0 &&
      t.second == 0 && t.fraction.size() <= exact.size()) {
    return static_cast<double>(days);
  }
  u128 n = static_cast<u128>(seconds);
  u128 d = seconds_per_day;
  for (const char c : exact) {
    n = n * 10 + static_cast<unsigned>(c - '0');
    d *= 10;
  }
  const double x = nearest(n, d);
  if (t.fraction.size() <= exact.size()) return x;
  // The digits beyond the exact ones lift the time by less than a unit of
  // the last exact digit: at most past the next halfway point, or onto it,
  // where the double of the even significand is the nearest.
  const int where = from_halfway(x, seconds, t.fraction);
  int exponent = 0;
  const bool odd = (static_cast<std::uint64_t>(std::ldexp(std::frexp(x, &exponent), 53)) & 1) != 0;
  return where > 0 || (where == 0 && odd) ? std::nextafter(x, 1e300) : x;
}

}  // namespace xlsx
