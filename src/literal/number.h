// The values of number tokens.
#pragma once

#include <string>
#include <string_view>

namespace literal {

// The decimal digits of an integer token written in `base` (2, 8, 10 or 16),
// without its prefix and with or without underscores; no leading zeros, "0"
// for zero. Binary, octal and hexadecimal digits are converted through 64-bit
// limbs, so a field-sized literal takes seconds at most.
std::string integer_digits(std::string_view digits, int base);

// The double nearest to a float token (digits, point, exponent, underscores;
// no sign, no j), correctly rounded. Too large gives +infinity, too small 0.
double float_value(std::string_view text);

// The double nearest to a decimal integer given by its digits; +infinity when
// too large.
double integer_to_double(std::string_view digits);

}  // namespace literal
