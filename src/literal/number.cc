#include "literal/number.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdint>
#include <limits>
#include <vector>

#include "literal/char_class.h"

namespace literal {
namespace {

constexpr std::uint64_t chunk = 10'000'000'000'000'000'000ULL;  // 10^19
constexpr int chunk_digits = 19;

// floor((2^128 - 1) / chunk) - 2^64, for division by the invariant `chunk`
// with multiplications only (Moeller and Granlund, "Improved division by
// invariant integers"). chunk has its top bit set, as the method needs.
constexpr std::uint64_t chunk_reciprocal = static_cast<std::uint64_t>(
    ((static_cast<unsigned __int128>(~chunk) << 64) | ~std::uint64_t{0}) / chunk);

// (high:low) / chunk for high < chunk; the remainder goes to `remainder`.
inline std::uint64_t divide_by_chunk(std::uint64_t high, std::uint64_t low,
                                     std::uint64_t& remainder) {
  unsigned __int128 q = static_cast<unsigned __int128>(chunk_reciprocal) * high;
  q += (static_cast<unsigned __int128>(high + 1) << 64) | low;
  std::uint64_t q1 = static_cast<std::uint64_t>(q >> 64);
  const std::uint64_t q0 = static_cast<std::uint64_t>(q);
  std::uint64_t r = low - q1 * chunk;
  // The first correction is frequent and random: branch-free, as a
  // mispredicted branch costs more than the division.
  const std::uint64_t mask = -static_cast<std::uint64_t>(r > q0);
  q1 += mask;
  r += mask & chunk;
  if (r >= chunk) [[unlikely]] {
    ++q1;
    r -= chunk;
  }
  remainder = r;
  return q1;
}

std::string strip_underscores(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text)
    if (c != '_') out += c;
  return out;
}

// The decimal digits of `s` without leading zeros; "0" when all are zeros.
std::string without_leading_zeros(std::string s) {
  const std::size_t first = s.find_first_not_of('0');
  if (first == std::string::npos) return "0";
  s.erase(0, first);
  return s;
}

}  // namespace

std::string integer_digits(std::string_view digits, int base) {
  if (base == 10) return without_leading_zeros(strip_underscores(digits));
  const int bits = base == 2 ? 1 : base == 8 ? 3 : 4;
  // Most literals fit in 64 bits: one machine word and one formatting,
  // without the limbs. A digit that would push bits out falls through.
  {
    std::uint64_t value = 0;
    bool fits = true;
    for (char c : digits) {
      if (c == '_') continue;
      if (value >> (64 - bits) != 0) {
        fits = false;
        break;
      }
      value = (value << bits) | static_cast<std::uint64_t>(hex_digit_value(c));
    }
    if (fits) {
      char buffer[20];  // 2^64 - 1 has 20 digits
      return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
    }
  }
  // Little-endian 64-bit limbs, filled from the least significant digit.
  std::vector<std::uint64_t> limbs(digits.size() * bits / 64 + 2, 0);
  std::size_t offset = 0;
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
    if (*it == '_') continue;
    const std::uint64_t d = static_cast<std::uint64_t>(hex_digit_value(*it));
    const std::size_t limb = offset / 64, shift = offset % 64;
    limbs[limb] |= d << shift;
    if (shift + bits > 64) limbs[limb + 1] |= d >> (64 - shift);  // an octal digit across limbs
    offset += bits;
  }
  while (!limbs.empty() && limbs.back() == 0) limbs.pop_back();
  if (limbs.empty()) return "0";
  // Repeated division by 10^19 yields the decimal digits 19 at a time, least
  // significant first. Each sweep runs four divisions in a wavefront (the
  // second divides the first's quotient limb by limb, and so on): their
  // remainder chains are independent, so the processor overlaps them.
  constexpr int ways = 4;
  std::vector<std::uint64_t> chunks;
  while (!limbs.empty()) {
    std::uint64_t remainders[ways] = {};
    for (std::size_t i = limbs.size(); i-- > 0;) {
      std::uint64_t x = limbs[i];
      for (int w = 0; w < ways; ++w) x = divide_by_chunk(remainders[w], x, remainders[w]);
      limbs[i] = x;
    }
    chunks.insert(chunks.end(), remainders, remainders + ways);
    while (!limbs.empty() && limbs.back() == 0) limbs.pop_back();
  }
  while (chunks.size() > 1 && chunks.back() == 0) chunks.pop_back();
  std::string out = std::to_string(chunks.back());
  char buffer[chunk_digits];
  for (std::size_t i = chunks.size() - 1; i-- > 0;) {
    std::uint64_t value = chunks[i];
    for (int k = chunk_digits - 1; k >= 0; --k) {
      buffer[k] = static_cast<char>('0' + value % 10);
      value /= 10;
    }
    out.append(buffer, chunk_digits);
  }
  return out;
}

std::string hex_digits(std::string_view digits, int base) {
  constexpr char hex[] = "0123456789abcdef";
  const int bits = base == 2 ? 1 : base == 8 ? 3 : 4;
  // Bits from the least significant digit on, four at a time out.
  std::string out;
  out.reserve(digits.size() * bits / 4 + 1);
  unsigned pending = 0;
  int pending_bits = 0;
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
    if (*it == '_') continue;
    pending |= static_cast<unsigned>(hex_digit_value(*it)) << pending_bits;
    pending_bits += bits;
    for (; pending_bits >= 4; pending_bits -= 4, pending >>= 4) out += hex[pending & 15];
  }
  if (pending_bits > 0) out += hex[pending & 15];
  while (out.size() > 1 && out.back() == '0') out.pop_back();
  if (out.empty()) out += '0';
  std::reverse(out.begin(), out.end());
  return out;
}

std::uint64_t hex_bit_length(std::string_view hex) {
  const int first = hex_digit_value(hex[0]);
  if (first == 0) return 0;
  const auto top_bits = static_cast<std::uint64_t>(std::bit_width(static_cast<unsigned>(first)));
  return 4 * (hex.size() - 1) + top_bits;
}

std::uint64_t min_decimal_length(std::uint64_t bits) {
  if (bits == 0) return 1;
  // 0.30102999 is just below log10(2), so this never overshoots
  // floor((bits - 1) * log10(2)) + 1, and for any field-sized number falls
  // short of it by one at most.
  return (bits - 1) * 30102999 / 100000000 + 1;
}

double float_value(std::string_view text) {
  const std::string s = strip_underscores(text);
  double value = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (ec != std::errc::result_out_of_range) return value;
  // from_chars leaves the value unset out of range; the decimal magnitude
  // tells overflow from underflow.
  const std::size_t e = std::min(s.find_first_of("eE"), s.size());
  const std::string_view mantissa(s.data(), e);
  std::int64_t exponent = 0;
  bool negative_exponent = false;
  for (std::size_t i = e + 1; i < s.size(); ++i) {
    if (s[i] == '-') negative_exponent = true;
    if (is_digit(s[i])) exponent = std::min<std::int64_t>(exponent * 10 + (s[i] - '0'), 1'000'000'000'000);
  }
  if (negative_exponent) exponent = -exponent;
  const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
  const std::size_t first = mantissa.find_first_of("123456789");
  if (first == std::string_view::npos) return 0.0;
  // The value lies in [10^(magnitude-1), 10^magnitude).
  const std::int64_t magnitude =
      first < point ? static_cast<std::int64_t>(point - first) : -static_cast<std::int64_t>(first - point - 1);
  return magnitude + exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
}

double integer_to_double(std::string_view digits) {
  double value = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (ec == std::errc::result_out_of_range) return std::numeric_limits<double>::infinity();
  return value;
}

double hex_to_double(std::string_view hex) {
  // 2^1024 and above is beyond every double; below, the decimal form is at
  // most 309 digits and quick to compute.
  if (hex_bit_length(hex) > 1024) return std::numeric_limits<double>::infinity();
  return integer_to_double(integer_digits(hex, 16));
}

}  // namespace literal
