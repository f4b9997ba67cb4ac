// The values of number tokens.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace literal {

// The decimal digits of an integer token written in `base` (2, 8, 10 or 16),
// without its prefix and with or without underscores; no leading zeros, "0"
// for zero. Binary, octal and hexadecimal digits are converted through 64-bit
// limbs, so a field-sized literal takes seconds at most.
std::string integer_digits(std::string_view digits, int base);

// The hexadecimal digits (lower case, no leading zeros, "0" for zero) of an
// integer token written in base 2, 8 or 16, without its prefix and with or
// without underscores. Linear in the length, unlike the decimal form.
std::string hex_digits(std::string_view digits, int base);

// The number of bits of the integer whose digits hex_digits gave; 0 for zero.
std::uint64_t hex_bit_length(std::string_view hex);

// A lower bound on the decimal length of an integer of `bits` bits, from its
// least value 2^(bits-1); the true length is at most two more.
std::uint64_t min_decimal_length(std::uint64_t bits);

// The double nearest to a float token (digits, point, exponent, underscores;
// no sign, no j), correctly rounded. Too large gives +infinity, too small 0.
double float_value(std::string_view text);

// The double nearest to a decimal integer given by its digits; +infinity when
// too large.
double integer_to_double(std::string_view digits);

// The same for an integer given by the digits that hex_digits gave.
double hex_to_double(std::string_view hex);

}  // namespace literal
