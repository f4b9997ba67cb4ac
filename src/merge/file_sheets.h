// The worksheets that one file fills: one, or with split_rows as many as
// its records need. A sheet that is full goes on in the next, added right
// after it and titled like it by the numbering rule of titles in use
// ("big", "big (2)", "big (3)"); with a header, each such continuation starts
// with the file's first record again, so that every sheet has its header.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "merge/cell_adapter.h"
#include "xlsx/workbook.h"

namespace merge {

// The rows a sheet takes: xlsx::max_rows, or for a test the number that the
// environment variable CSVMERGE_TEST_SHEET_ROWS gives, from 1 up to
// xlsx::max_rows, so that a small file shows what a large one does. Read
// once.
std::uint32_t sheet_row_limit();

class file_sheets {
 public:
  // Adds the file's first sheet, titled `title` as add_worksheet titles it.
  // With `split`, a full sheet goes on in the next; with
  // `repeat_first_record` as well, the next starts with the first record.
  file_sheets(xlsx::workbook& book, std::string_view title, bool split,
              bool repeat_first_record);

  // The sheet that takes the next record.
  xlsx::sheet_writer current() const { return sheet_; }

  // Whether the next record needs the next sheet: splitting, and the
  // current sheet holds all the rows it may.
  bool full() const { return split_ && sheet_.full(); }

  // Adds the next sheet and makes it the current one.
  xlsx::sheet_writer next();

  // The first record, as the continuations repeat it: kept by
  // keep_first_record while wants_first_record().
  struct record {
    std::vector<std::string> texts;       // the fields' texts, owned
    std::vector<converted_field> fields;  // as converted, their texts in `texts`
    std::vector<char> failed;             // a check: which fields failed
    std::uint64_t line = 0;
  };
  bool wants_first_record() const { return repeat_first_record_ && !kept_; }
  void keep_first_record(std::span<const converted_field> fields, std::span<const char> failed,
                         std::uint64_t line);
  // The record to start a continuation with; nullptr when there is none.
  const record* first_record() const { return kept_ ? &first_ : nullptr; }

  // The date cells of all the file's sheets.
  std::uint64_t date_cells() const { return earlier_date_cells_ + sheet_.date_cells(); }

 private:
  xlsx::workbook& book_;
  std::string title_;
  bool split_;
  bool repeat_first_record_;
  xlsx::sheet_writer sheet_;
  std::uint64_t earlier_date_cells_ = 0;
  bool kept_ = false;
  record first_;
};

}  // namespace merge
