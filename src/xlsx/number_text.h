// Number texts that need no round trip through a double.
#pragma once

#include <string_view>

namespace xlsx {

// Whether `text` is exactly what add_number writes for the double nearest
// to it, so that the text can be written as it is:
//   ['-'] ('0' | NONZERO {DIGIT}) '.' {DIGIT} NONZERO
// with at most 15 significant digits and, below 1, at most two zeros
// between the point and the first significant digit. Any decimal of 15
// significant digits comes back digit for digit from the double nearest
// to it, and no shorter decimal reads as that double, so these are its
// shortest digits; and written out in full they are never longer than in
// the exponent form (0.001 ties with 1e-03, where the full form is chosen;
// 0.0001 would be 1e-04).
bool is_shortest_number(std::string_view text);

}  // namespace xlsx
