// One worksheet part (xl/worksheets/sheetN.xml), written row by row into
// its deflate stream.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "xlsx/deflate_stream.h"
#include "xlsx/workbook.h"

namespace xlsx {

class worksheet {
 public:
  worksheet(std::string title, std::string key);

  const std::string& title() const { return title_; }
  const std::string& key() const { return key_; }  // title_key(title)

  // As workbook's operations of the same names. A row with no cell writes
  // nothing: every cell carries its reference, so later rows land right.
  // Misuse cannot corrupt the part: begin_row ends an open row, a cell
  // outside a row begins one, and end_row outside a row does nothing.
  status begin_row();
  status add_empty();
  status add_number(double value);
  status add_boolean(bool value);
  status add_text(std::string_view utf8);
  void end_row();

  // Ends an open row and frees the deflate state until the next row.
  void suspend();

  // The part's entry data, complete with its closing tags (compressed
  // into tail_storage). Requires a suspended worksheet.
  zip_entry_data part_data(std::string& tail_storage) const;

 private:
  // Starts a cell in the next column: the row element if this is the
  // row's first cell, then <c r="..."{type}>.
  void open_cell(std::string& out, std::string_view type);

  std::string title_;
  std::string key_;
  deflate_stream stream_;
  bool live_ = false;        // the stream's buffer is set up for writing
  bool in_row_ = false;
  bool row_written_ = false;  // the <row> element has been opened
  std::uint32_t rows_ = 0;
  std::uint32_t columns_ = 0;  // of the current row, empty ones included
  char row_digits_[8] = {};   // the current row number as text
  std::uint8_t row_digits_size_ = 0;
};

}  // namespace xlsx
