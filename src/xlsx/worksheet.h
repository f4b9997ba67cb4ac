// One worksheet part (xl/worksheets/sheetN.xml), written row by row into
// its deflate stream.
//
// Every row and cell carries its reference (<row r="7">, <c r="C7">): many
// readers place cells by nothing else. An empty cell is left out; a row
// without cells is still written as <row r="N"/>.
//
// Column widths are fitted to the first rows (column_widths.h). Since <cols>
// stands before <sheetData>, those rows' XML is held in the stream's buffer
// until they are measured; then the part's head with <cols> goes in front of
// them and the sheet streams on without measuring. An integer of 12 to 15
// digits gets the whole number style, a text with a line break the wrapped
// text style (package_parts.h), a text that starts like a formula the quote
// prefix, a date its date format; other cells have no style (cell_formats.h).
//
// A sheet with a header row (sheet_layout) has its first row bold, frozen
// by a pane in the head, and a filter over its columns: the <autoFilter>
// stands after <sheetData>, in the tail, which is written at the save, when
// the rows and columns it covers are known.
//
// A row holding a text of several lines gets a height for them (ht and
// customHeight on <row>). The worksheet holds a row's cells in a buffer of
// its own, so that their height is known when the row's start tag is
// written, at the row's end: the tag, then the cells go into the stream.
// (One copy of each row costs less than counting the lines of every text
// before its row begins: bench/RESULTS.md.) A row so holds its XML until it
// ends, but no more than max_held_row_pieces pieces of it, which bounds the
// memory of a hostile row: a row longer than that writes its start tag then,
// with the height of the lines so far, and streams on. The pieces are still
// cut where the stream's buffer would have filled up had the cells gone
// straight in, so that the same rows give the same pieces.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "xlsx/cell_formats.h"
#include "xlsx/column_widths.h"
#include "xlsx/date_serial.h"
#include "xlsx/shared_strings.h"
#include "xlsx/status.h"
#include "zip/deflate_policy.h"
#include "zip/deflate_stream.h"

namespace xlsx {

// Writes the letters of a column (1 is "A", 28 is "AB", max_columns is
// "XFD") to `out`, which has room for three, and returns how many.
std::size_t column_letters(std::uint32_t column, char* out);

class worksheet {
 public:
  // Widths are fitted to this many first rows, or to fewer when their XML
  // fills a deflate piece first. A thousand rows hold the longest values a
  // first look meets, and those of a typical export (ten to twenty columns)
  // fit in one piece, which the stream buffers anyway: holding them costs
  // no memory and, past them, no time.
  static constexpr std::uint32_t measured_rows = 1000;

  // A piece at least one part in text_rich_share of which is text inline
  // in its cells (texts that the shared strings did not take, compressed
  // nowhere else) is text-rich: its codec takes more time for that text.
  static constexpr std::size_t text_rich_share = 2;

  // A row holds at most this many pieces of its XML before its start tag
  // is written (see above): 8 MiB, where a record's texts may take 64 MiB
  // and their XML five times that.
  static constexpr std::size_t max_held_row_pieces = 8;

  // Texts go to `strings` while it has room, cells' formats to `formats`;
  // they, `worker` and `spill` must outlive the worksheet. With `header`,
  // the first row is the header row; begin_row refuses a row past
  // `row_limit` (at most max_rows).
  worksheet(std::string title, std::string key, shared_strings& strings, cell_formats& formats,
            package::deflate_worker& worker, package::spill_file& spill, bool header = false,
            std::uint32_t row_limit = max_rows);

  const std::string& title() const { return title_; }
  const std::string& key() const { return key_; }  // title_key(title)

  // As sheet_writer's operations of the same names. A row reaches the stream
  // at end_row, its start tag with the height of its tallest text (row_start_tag)
  // and then its cells. Misuse cannot corrupt the part: begin_row ends an
  // open row, a cell outside a row begins one, and end_row outside a row
  // does nothing.
  status begin_row();
  status add_empty();
  status add_number(double value);
  status add_integer(bool negative, std::string_view digits);
  status add_shortest_number(std::string_view text);
  status add_boolean(bool value);
  status add_text(std::string_view utf8);
  status add_date(const calendar_time& time);
  void end_row();

  bool full() const { return rows_ >= row_limit_; }
  std::uint32_t row_limit() const { return row_limit_; }
  std::uint64_t date_cells() const { return date_cells_; }

  // The range of the header's filter, "A1:D9" (or "$A$1:$D$9", `absolute`),
  // from A1 to the last row and the last column that holds a cell; empty
  // without a header or without cells. Requires a suspended worksheet.
  std::string filter_range(bool absolute = false) const;

  // Ends an open row, ends the measuring if it still goes on, hands the
  // XML to the deflate worker and frees the buffer until the next row.
  void suspend();

  // The part's entry data, complete with its closing tags (compressed
  // into tail_storage). Requires a suspended worksheet and an idle worker.
  package::zip_entry_data part_data(std::string& tail_storage) const;

 private:
  // Checks that a cell may be added, beginning a row if none is open.
  status check_cell();
  // Room for a cell's reference, attributes and a short value: the
  // longest number has 24 characters.
  static constexpr std::size_t cell_head_room = 80;
  // Writes "<c", `attributes` (such as " t=\"s\"") and " r=\"REF\"" for
  // the next column to `head` and returns its length.
  [[gnu::always_inline]] inline std::size_t cell_reference(char* head,
                                                          std::string_view attributes);
  // Starts a cell in the next column: its head as cell_reference writes it,
  // then `rest` (such as "><is>").
  void open_cell(std::string& out, std::string_view attributes, std::string_view rest);
  // The kind of the piece of `size` bytes being handed on, by the share of
  // it that is text inline in its cells; the count starts again for the
  // next piece.
  package::piece_kind kind_of_piece(std::size_t size);
  // After each cell: notes where a piece fills up inside the row.
  void written() {
    if (row_.size() >= next_cut_) piece_filled_in_row();
  }
  void piece_filled_in_row();
  // Writes the current row's start tag with the height of its lines so
  // far and the pieces it holds; the rest of the row streams.
  void stop_holding_row();
  // Hands on the pieces that the row's cuts end, its start tag already in
  // the stream's buffer, and keeps the rest of the row.
  void hand_off_row_cuts();
  // After each append to the stream's buffer: a full buffer becomes a
  // piece, the measured rows getting their head first.
  void stream_written();
  // Hands on the stream's buffer as a piece, which must be full.
  void hand_off_piece();
  // Writes the current row's start tag to `out`, which has room for
  // row_tag_room, and returns its length: with the height of the row's
  // lines, or as an empty element for a row without cells.
  static constexpr std::size_t row_tag_room = 64;
  std::size_t row_start_tag(char* out) const;
  // Puts the part's head, with the measured columns' widths, in front of
  // the held rows and stops measuring.
  void end_measuring();
  // A whole cell with a short value: as open_cell(out, attributes, open),
  // then the value and "</v></c>".
  void value_cell(std::string& out, std::string_view attributes, std::string_view open,
                  std::string_view value);
  // A text cell, its attributes as a shared and as an inline text, from
  // the texts' format onwards; add_formatted_text for a text of a format
  // other than the default.
  [[gnu::always_inline]] inline void text_cell(std::string_view utf8, const text_scan& scan,
                                               std::string_view shared_attributes,
                                               std::string_view inline_attributes);
  [[gnu::noinline]] status add_formatted_text(std::string_view utf8, const text_scan& scan);
  // The attributes of a cell of format `bits` in the current row, whose own
  // format (bold in a header) is added: "" when that leaves the default.
  std::string_view style(format_bits bits) {
    bits |= row_bits_;
    return bits == 0 ? std::string_view() : formats_.attribute(bits);
  }

  std::string title_;
  std::string key_;
  shared_strings& strings_;
  cell_formats& formats_;
  package::deflate_stream stream_;
  std::size_t inline_text_ = 0;  // bytes of text inline in the cells of the piece being filled
  bool header_;
  std::uint32_t row_limit_;
  format_bits row_bits_ = 0;  // the format that every cell of the row adds
  std::uint64_t date_cells_ = 0;
  // With a header: the most columns up to a row's last cell, and the run
  // of empty columns that ended the current row so far, [first, end]:
  // columns_ once it is the row's end.
  std::uint32_t used_columns_ = 0;
  std::uint32_t empty_run_first_ = 1;
  std::uint32_t empty_run_end_ = 0;
  bool live_ = false;        // the stream's buffer is set up for writing
  bool measuring_ = true;    // the head is not written yet: widths are noted
  column_widths widths_;
  bool in_row_ = false;
  std::uint32_t rows_ = 0;
  std::uint32_t columns_ = 0;  // of the current row, empty ones included
  std::string row_;            // the current row's cells
  bool row_streams_ = false;   // the current row's start tag is written: see stop_holding_row
  std::size_t row_lines_ = 1;  // the most lines of a text in the current row
  // Where a piece fills up inside the current row: the size of row_ there,
  // and the bytes of inline text that the piece counts (see
  // piece_filled_in_row).
  struct row_cut {
    std::size_t at = 0;
    std::size_t text_bytes = 0;
  };
  std::vector<row_cut> row_cuts_;
  std::size_t next_cut_ = 0;        // the size of row_ at which a piece fills up
  std::size_t row_text_bytes_ = 0;  // inline text of the row not yet counted for a piece
  char row_digits_[8];         // the current row's number, as text
  std::size_t row_digits_size_ = 0;
};

}  // namespace xlsx
