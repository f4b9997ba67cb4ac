/*
 * Maps each status to a one-line message, returned as a pointer that the caller must not free.
 */
#include "xlsx/status.h"

#include <string>

namespace xlsx {

// Takes the limit as a parameter because describe knows only max_rows, while a sheet's row_limit
// may be lower.
std::string rows_limit_text(std::uint32_t rows) {
  return "a sheet holds at most " + std::to_string(rows) + " rows";
}

const char* describe(status s) {
  // The limits are spelled from their constants, each text made once.
  switch (s) {
    case status::ok:
      return "ok";
    case status::too_many_rows: {
      // Static, so the returned pointer outlives the call; a local string would leave it dangling.
      static const std::string text = rows_limit_text(max_rows);
      return text.c_str();
    }
    case status::too_many_columns: {
      static const std::string text =
          "a row holds at most " + std::to_string(max_columns) + " cells";
      return text.c_str();
    }
    case status::text_too_long: {
      static const std::string text =
          "a cell holds at most " + std::to_string(max_text_length) + " characters of text";
      return text.c_str();
    }
    case status::unpaired_surrogate:
      return "a text holds a lone surrogate, which no cell can hold";
    case status::invalid_utf8:
      return "a text is not valid UTF-8";
  }
  // Reached only by a value that is no enumerator, such as a cast integer.
  return "unknown status";
}

}  // namespace xlsx
