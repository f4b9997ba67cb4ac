#include "xlsx/number_text.h"

#include <cstddef>

namespace xlsx {

namespace {

// A double carries 15 significant decimal digits through a round trip.
constexpr std::size_t max_significant = 15;
// Below 1, more zeros after the point make the exponent form shorter.
constexpr std::size_t max_leading_zeros = 2;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool is_shortest_number(std::string_view text) {
  const std::size_t n = text.size();
  std::size_t i = n != 0 && text[0] == '-' ? 1 : 0;
  const std::size_t whole = i;
  while (i < n && is_digit(text[i])) ++i;
  const std::size_t whole_digits = i - whole;
  if (whole_digits == 0 || i == n || text[i] != '.') return false;
  if (whole_digits > 1 && text[whole] == '0') return false;  // 01.5
  const std::size_t fraction = ++i;
  while (i < n && is_digit(text[i])) ++i;
  // Digits to the end, the last of them not a superfluous zero.
  if (i != n || i == fraction || text[n - 1] == '0') return false;
  if (text[whole] != '0') return whole_digits + (n - fraction) <= max_significant;
  std::size_t first = fraction;
  while (text[first] == '0') ++first;  // stops: the last digit is not 0
  return first - fraction <= max_leading_zeros && n - first <= max_significant;
}

}  // namespace xlsx
