// A streaming writer of Office Open XML spreadsheet workbooks (.xlsx).
//
// Rows go to the worksheet whose writer add_worksheet handed out, and are
// deflated as they come, on a second thread, into an unnamed temporary file
// (spill_file.h), so memory does not grow with the workbook. A sheet's first
// rows wait in its buffer until the column widths are fitted to them.
// Nothing shows in any folder before save(), and a workbook dropped unsaved
// leaves no trace; what a process killed outright can leave is said in
// output_file.h and spill_file.h, and the next save into that folder
// removes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "xlsx/date_serial.h"
#include "xlsx/status.h"

namespace xlsx {

class worksheet;

// How the worksheets added from now on are laid out.
struct sheet_layout {
  // The first row is a header: its cells are bold, it stays in place while
  // the rows below it scroll, and it carries filter buttons over every
  // column that holds a cell, filtering every row; its columns are widened
  // for the button.
  bool header = false;
  // The rows a sheet takes before begin_row refuses the next one
  // (too_many_rows): max_rows, or fewer for a test.
  std::uint32_t row_limit = max_rows;
};

// The rows of one worksheet: a handle, cheap to copy, that stays valid while
// its workbook lives and the sheet is not removed.
class sheet_writer {
 public:
  // The title the workbook gave the sheet.
  const std::string& title() const;
  // Whether the sheet holds as many rows as it may (sheet_layout::row_limit),
  // and that limit.
  bool full() const;
  std::uint32_t row_limit() const;
  // The date cells added so far.
  std::uint64_t date_cells() const;

  // Between begin_row and end_row, each add_* call fills the next column;
  // add_empty leaves a column without a cell. Integers of 12 to 15 digits
  // are shown with every digit; longer ones keep the default format, whose
  // rounded exponent form shows no digit that is not there. Texts with a
  // line break are wrapped, and their row is made tall enough for their
  // lines (up to the format's 409 points, about 27 lines); every other cell
  // has the default format and every other row the default height; a
  // text that starts like a formula (formula_text.h) has the quote prefix,
  // which keeps it a text when it is edited.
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
  // The date (and time of day, when it has one) `time`, which
  // is_serial_date accepts: its serial number, shown as yyyy-mm-dd or
  // yyyy-mm-dd hh:mm:ss. The format shows whole seconds, rounded as the
  // reader rounds them; the value keeps the fraction.
  [[nodiscard]] status add_date(const calendar_time& time);
  void end_row();

 private:
  friend class workbook;
  explicit sheet_writer(worksheet& sheet) : sheet_(&sheet) {}

  worksheet* sheet_;
};

class workbook {
 public:
  // A new workbook holds the starting sheet, titled "Sheet". Its compressed
  // parts wait in the folder of `target`, the path it is meant to be saved
  // to (in the system's temporary folder when `target` is empty). That
  // folder is opened here, once, and the hidden files that killed saves
  // left there are removed. Throws run_error "cannot save TARGET: reason"
  // when no file can be made there. `compressing_threads` start beside the
  // caller's (by default one per processor that the process may use beyond
  // the first); the workbook's bytes are the same with any number.
  explicit workbook(const std::filesystem::path& target = {},
                    std::optional<std::size_t> compressing_threads = std::nullopt);
  // A workbook that is only checked: its cells are taken or refused as in
  // any other, but nothing is compressed or kept, no file is made, and it
  // cannot be saved.
  struct check_only_t {};
  static constexpr check_only_t check_only{};
  explicit workbook(check_only_t);
  ~workbook();
  workbook(const workbook&) = delete;
  workbook& operator=(const workbook&) = delete;

  // The writer of the starting sheet. Requires that it was not removed.
  sheet_writer starting_sheet();

  // Lays out the sheets added after the call as `layout` says; the
  // starting sheet and those before keep theirs.
  void set_layout(const sheet_layout& layout);

  // Adds a worksheet after all others and returns its writer. The title is
  // made valid: forbidden characters []:*?/\ become '_', outer apostrophes
  // are dropped, an empty title becomes "Sheet", one longer than 31
  // characters is cut in the middle (sheet_title.h), and a title in use
  // (ignoring case) gets the first free suffix " (2)", " (3)", ..., its
  // base cut in the middle again to leave room for it. "History" is always
  // in use. The writer's title() is the title used. Amortised constant time,
  // however many titles collide.
  // The sheets are meant to be filled one after the other: adding one hands
  // the rows of the sheet added before it to the compressor and frees its
  // buffer, which a later row there takes again.
  sheet_writer add_worksheet(std::string_view title);

  // Removes the first worksheet whose title is `title`, whose writers are
  // then no longer valid; nothing if none is.
  void remove_worksheet(std::string_view title);

  // Writes the package to a temporary file beside `path`, flushes it to disk
  // and renames it over `path`; never for a workbook that is only checked.
  // When `path` is the target that the workbook was made for, all of it
  // happens in the folder opened then, even if a folder of that name has
  // replaced it since; any other path's folder is opened now.
  // Throws run_error naming the path when the workbook has no worksheet or
  // the file system fails; no temporary file remains then, and an existing
  // file at `path` is untouched.
  void save(const std::filesystem::path& path);

  // Writes the same package to standard output instead, as it is made; for
  // a pipe or a redirection. Throws run_error as save() does, and for a
  // failed write ("cannot write the workbook to standard output: REASON"),
  // when part of the package may have gone out already.
  void save_to_standard_output();

 private:
  struct impl;
  std::unique_ptr<impl> impl_;
};

// Async-signal-safe: removes the temporary file of a save under way, if any,
// for an interrupt handler that ends the program at once.
void remove_pending_temporary_file() noexcept;

}  // namespace xlsx
