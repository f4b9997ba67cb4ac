// A streaming writer of Office Open XML spreadsheet workbooks (.xlsx).
//
// Rows go into the last added worksheet and are deflated as they come, on a
// second thread, so until the save only compressed XML is held. A sheet's
// first rows wait in its buffer until the column widths are fitted to them.
// Nothing touches the disk before save(); a workbook dropped unsaved leaves
// no trace.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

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

// One line for messages: "a sheet holds at most 1048576 rows", ...
const char* describe(status s);

class workbook {
 public:
  // A new workbook holds the starting sheet, titled "Sheet".
  workbook();
  ~workbook();
  workbook(const workbook&) = delete;
  workbook& operator=(const workbook&) = delete;

  // Adds a worksheet after all others and makes it the one that rows go to.
  // The title is made valid: forbidden characters []:*?/\ become '_', outer
  // apostrophes are dropped, an empty title becomes "Sheet", it is cut to 31
  // characters, and a title in use (ignoring case) gets the first free
  // suffix " (2)", " (3)", ... within 31 characters. "History" is always in
  // use. Returns the title used. Amortised constant time, however many
  // titles collide.
  std::string add_worksheet(std::string_view title);

  // Rows of the current worksheet. Between begin_row and end_row, each add_*
  // call fills the next column; add_empty leaves a column without a cell.
  // Integers of 12 digits and more are shown with every digit, texts with
  // a line break wrapped; every other cell has the default format.
  [[nodiscard]] status begin_row();
  [[nodiscard]] status add_empty();
  [[nodiscard]] status add_number(double value);  // finite values only
  // The integer whose decimal digits are `digits`: no sign, no leading
  // zero (unless it is "0"), at most 16 digits. Stored as a number, like
  // add_number of the same value, but the digits need no formatting.
  // Meant for integers up to 2^53, which a double holds exactly.
  [[nodiscard]] status add_integer(bool negative, std::string_view digits);
  // The number of `text`, which is_shortest_number accepts (number_text.h):
  // stored as add_number of the double nearest to it stores that double,
  // written from the text without converting it either way.
  [[nodiscard]] status add_shortest_number(std::string_view text);
  [[nodiscard]] status add_boolean(bool value);
  // UTF-8; lone surrogates in their three-byte form are refused.
  [[nodiscard]] status add_text(std::string_view utf8);
  void end_row();

  // Removes the first worksheet whose title is `title`; nothing if none is.
  void remove_worksheet(std::string_view title);

  // Writes the package to a temporary file beside `path`, flushes it to disk
  // and renames it over `path`. Throws run_error naming the path when the
  // workbook has no worksheet or the file system fails; no temporary file
  // remains then, and an existing file at `path` is untouched.
  void save(const std::filesystem::path& path);

 private:
  struct impl;
  std::unique_ptr<impl> impl_;
};

// Async-signal-safe: removes the temporary file of a save under way, if any.
// For an interrupt handler that ends the program at once.
void remove_pending_temporary_file() noexcept;

}  // namespace xlsx
