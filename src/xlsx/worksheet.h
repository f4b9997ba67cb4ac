// One worksheet part (xl/worksheets/sheetN.xml), written row by row into
// its deflate stream.
//
// Rows and cells carry no references: a reader places a row below the one
// before and a cell right of the one before. So every row is written, also
// one without cells (<row/>), and a column left empty before a later cell of
// its row takes a placeholder <c/>.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "xlsx/deflate_stream.h"
#include "xlsx/shared_strings.h"
#include "xlsx/workbook.h"

namespace xlsx {

class worksheet {
 public:
  // Texts go to `strings` while it has room; both it and `worker` must
  // outlive the worksheet.
  worksheet(std::string title, std::string key, shared_strings& strings, deflate_worker& worker);

  const std::string& title() const { return title_; }
  const std::string& key() const { return key_; }  // title_key(title)

  // As workbook's operations of the same names. Misuse cannot corrupt the
  // part: begin_row ends an open row, a cell outside a row begins one, and
  // end_row outside a row does nothing.
  status begin_row();
  status add_empty();
  status add_number(double value);
  status add_integer(bool negative, std::string_view digits);
  status add_boolean(bool value);
  status add_text(std::string_view utf8);
  void end_row();

  // Ends an open row, hands the XML to the deflate worker and frees the
  // buffer until the next row.
  void suspend();

  // The part's entry data, complete with its closing tags (compressed
  // into tail_storage). Requires a suspended worksheet and an idle worker.
  zip_entry_data part_data(std::string& tail_storage) const;

 private:
  // Checks that a cell may be added, beginning a row if none is open.
  status check_cell();
  // Starts a cell in the next column: the row element if this is the
  // row's first cell, placeholders for the empty columns before it, then
  // `open` (such as "<c t=\"b\">").
  void open_cell(std::string& out, std::string_view open);

  std::string title_;
  std::string key_;
  shared_strings& strings_;
  deflate_stream stream_;
  bool live_ = false;        // the stream's buffer is set up for writing
  bool in_row_ = false;
  bool row_written_ = false;  // the <row> element has been opened
  std::uint32_t rows_ = 0;
  std::uint32_t columns_ = 0;  // of the current row, empty ones included
  std::uint32_t empty_ = 0;    // empty columns not yet written
};

}  // namespace xlsx
