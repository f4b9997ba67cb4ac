// What every part of the workbook writer shares with its callers: the
// limits of a sheet and the outcome of a row or cell operation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace xlsx {

inline constexpr std::uint32_t max_rows = 1048576;
inline constexpr std::uint32_t max_columns = 16384;
inline constexpr std::size_t max_text_length = 32767;  // UTF-16 code units

// The outcome of one row or cell operation. Anything but ok leaves the
// worksheet as it was before the call.
enum class status {
  ok,
  too_many_rows,       // the sheet already holds max_rows rows
  too_many_columns,    // the row already holds max_columns cells
  text_too_long,       // more than max_text_length characters
  unpaired_surrogate,  // a lone surrogate cannot be stored
  invalid_utf8,        // bytes that are no UTF-8 at all
};

// One line for messages, with the limit that was reached:
// "a sheet holds at most 1048576 rows", ...
const char* describe(status s);

// "a sheet holds at most N rows", describe(too_many_rows) for `rows`.
std::string rows_limit_text(std::uint32_t rows);

}  // namespace xlsx
