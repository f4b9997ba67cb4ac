// The cell writers are the hot path: each appends a handful of short
// pieces to the row's buffer, which is reused from row to row, so that a
// cell allocates only in a row longer than any before it. Doubles are
// formatted with to_chars; integers arrive as digits and texts mostly
// become shared string indices. A cell's reference is its column's letters
// and the row's digits, formatted once per row. While the first rows are
// measured, each cell also notes its width; after them a cell pays one test
// of a flag for it.
#include "xlsx/worksheet.h"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstring>

#include "xlsx/formula_text.h"
#include "xlsx/number_text.h"
#include "xlsx/package_parts.h"
#include "xlsx/xml_text.h"

namespace xlsx {

// Literals as string_view, so that choosing one costs no strlen.
using namespace std::string_view_literals;

namespace {

constexpr std::string_view sheet_head =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
constexpr std::string_view sheet_data = "<sheetData>";
constexpr std::string_view sheet_tail = "</sheetData></worksheet>";
constexpr std::string_view start_tag_open = "<row r=\"";
// The header row stays in place while the rows below it scroll.
constexpr std::string_view frozen_first_row =
    "<sheetViews><sheetView workbookViewId=\"0\"><pane ySplit=\"1\" topLeftCell=\"A2\" "
    "activePane=\"bottomLeft\" state=\"frozen\"/>"
    "<selection pane=\"bottomLeft\" activeCell=\"A2\" sqref=\"A2\"/></sheetView></sheetViews>";

// The cells' s attributes below spell out these indices.
static_assert(whole_number_style == "1" && wrapped_text_style == "2");

// Integers of this many digits and more show in the exponent form under
// the General format, so they get the whole number style; up to the 15
// significant digits that a spreadsheet is sure to show. Beyond them the
// style may show a wrong last digit (4111111111111111 as 4111111111111110),
// where General's rounded exponent form is honest.
constexpr std::size_t long_integer_digits = 12;
constexpr std::size_t whole_integer_digits_max = 15;

// Copies `n` bytes, at most 32, by fixed-size moves that the compiler
// inlines, two overlapping ones where `n` is not their size: a cell's parts
// are a few bytes each, too short to be worth a call to memcpy. A merge of
// the bench's mixed corpus (`valgrind --tool=callgrind csvmerge -q -o
// x.xlsx mixed`) counts 10.163 billion instructions, and 10.250 (0.9% more)
// with one memcpy of `n` bytes here.
inline void copy_short(char* to, const char* from, std::size_t n) {
  assert(n <= 32);
  if (n >= 16) {
    std::memcpy(to, from, 16);
    std::memcpy(to + n - 16, from + n - 16, 16);
  } else if (n >= 8) {
    std::memcpy(to, from, 8);
    std::memcpy(to + n - 8, from + n - 8, 8);
  } else if (n >= 4) {
    std::memcpy(to, from, 4);
    std::memcpy(to + n - 4, from + n - 4, 4);
  } else if (n != 0) {
    to[0] = from[0];
    to[n / 2] = from[n / 2];
    to[n - 1] = from[n - 1];
  }
}

}  // namespace

std::size_t column_letters(std::uint32_t column, char* out) {
  assert(column >= 1 && column <= max_columns);
  // Bijective base 26: A..Z, AA..ZZ, AAA..XFD.
  if (column <= 26) {
    out[0] = static_cast<char>('A' + column - 1);
    return 1;
  }
  if (column <= 26 + 26 * 26) {
    column -= 27;
    out[0] = static_cast<char>('A' + column / 26);
    out[1] = static_cast<char>('A' + column % 26);
    return 2;
  }
  column -= 27 + 26 * 26;
  out[0] = static_cast<char>('A' + column / (26 * 26));
  out[1] = static_cast<char>('A' + column / 26 % 26);
  out[2] = static_cast<char>('A' + column % 26);
  return 3;
}

worksheet::worksheet(std::string title, std::string key, shared_strings& strings,
                     cell_formats& formats, package::deflate_worker& worker,
                     package::spill_file& spill, bool header, std::uint32_t row_limit)
    : title_(std::move(title)),
      key_(std::move(key)),
      strings_(strings),
      formats_(formats),
      stream_(worker, spill, [this](std::size_t size) { return kind_of_piece(size); }),
      header_(header),
      row_limit_(std::min(row_limit, max_rows)) {}

package::piece_kind worksheet::kind_of_piece(std::size_t size) {
  const bool text_rich = inline_text_ * text_rich_share >= size;
  inline_text_ = 0;
  return text_rich ? package::piece_kind::text_rich_sheet : package::piece_kind::sheet;
}

void worksheet::end_measuring() {
  std::string head(sheet_head);
  if (header_) head += frozen_first_row;
  widths_.append_cols(head);
  widths_.clear();
  head += sheet_data;
  stream_.buffer().insert(0, head);
  measuring_ = false;
}

void worksheet::hand_off_piece() {
  if (measuring_) end_measuring();
  assert(stream_.buffer().size() >= package::deflate_stream::threshold);
  stream_.written();
}

void worksheet::stream_written() {
  if (stream_.buffer().size() >= package::deflate_stream::threshold) hand_off_piece();
}

void worksheet::piece_filled_in_row() {
  // The row's pieces go on at its end with the inline text counts they had
  // when the cells went straight into the stream: there a piece that filled
  // up inside a row waited for the row's height until the row ended or
  // filled the next piece too, every later piece of the row went on at
  // once, and inline text counted for the piece that went on next after
  // it. The same rows so give the same pieces, with the same codecs.
  if (measuring_) end_measuring();  // the widths are those of the cells so far
  if (row_streams_) {
    // The row's start tag is out: each piece goes on as it fills.
    stream_.buffer().append(row_);
    row_.clear();
    inline_text_ += row_text_bytes_;
    row_text_bytes_ = 0;
    hand_off_piece();
    next_cut_ = package::deflate_stream::threshold;
    return;
  }
  row_cuts_.push_back({row_.size(), 0});
  if (row_cuts_.size() >= 2) {
    row_cuts_[row_cuts_.size() == 2 ? 0 : row_cuts_.size() - 1].text_bytes = row_text_bytes_;
    row_text_bytes_ = 0;
  }
  next_cut_ = row_.size() + package::deflate_stream::threshold;
  if (row_cuts_.size() == max_held_row_pieces) stop_holding_row();
}

void worksheet::stop_holding_row() {
  char tag[row_tag_room];
  stream_.buffer().append(tag, row_start_tag(tag));
  hand_off_row_cuts();
  // The last cut was the row's end so far: nothing of the row is held now,
  // and the stream's buffer is empty.
  row_.clear();
  row_streams_ = true;
  next_cut_ = package::deflate_stream::threshold;
}

void worksheet::hand_off_row_cuts() {
  if (row_cuts_.size() == 1) {
    row_cuts_[0].text_bytes = row_text_bytes_;
    row_text_bytes_ = 0;
  }
  std::size_t from = 0;
  for (const row_cut& cut : row_cuts_) {
    stream_.buffer().append(row_, from, cut.at - from);
    inline_text_ += cut.text_bytes;
    hand_off_piece();
    from = cut.at;
  }
  row_cuts_.clear();
  row_.erase(0, from);
}

status worksheet::begin_row() {
  if (in_row_) end_row();
  if (rows_ >= row_limit_) return status::too_many_rows;
  if (measuring_ && rows_ == measured_rows) {
    end_measuring();
    stream_.written();
  }
  if (!live_) {
    stream_.buffer().reserve(package::deflate_stream::threshold + 1024);
    live_ = true;
  }
  ++rows_;
  row_digits_size_ = std::to_chars(row_digits_, row_digits_ + sizeof row_digits_, rows_).ptr - row_digits_;
  in_row_ = true;
  row_lines_ = 1;
  columns_ = 0;
  if (header_) {
    row_bits_ = rows_ == 1 ? format::bold : 0;
    widths_.widen_for_filter_button(rows_ == 1);
    empty_run_first_ = 1;
    empty_run_end_ = 0;
  }
  // A piece fills up at the first cell after which the stream's buffer
  // would hold a piece's worth with the row's start tag, less its height.
  const std::size_t before = stream_.buffer().size() + start_tag_open.size() + row_digits_size_ + 2;
  const std::size_t threshold = package::deflate_stream::threshold;
  next_cut_ = before >= threshold ? 0 : threshold - before;
  return status::ok;
}

status worksheet::check_cell() {
  if (!in_row_) {
    if (status s = begin_row(); s != status::ok) return s;
  }
  if (columns_ >= max_columns) return status::too_many_columns;
  return status::ok;
}

inline std::size_t worksheet::cell_reference(char* head, std::string_view attributes) {
  ++columns_;
  // The reference comes last: after the previous row's cell of the same
  // column, the whole head up to the row's last digit repeats, which
  // deflate keeps in one match.
  head[0] = '<';
  head[1] = 'c';
  std::size_t n = 2;
  assert(n + attributes.size() + 4 + 3 + sizeof row_digits_ + 1 <= cell_head_room);  // 3: "XFD"
  copy_short(head + n, attributes.data(), attributes.size());
  n += attributes.size();
  std::memcpy(head + n, " r=\"", 4);
  n += 4;
  n += column_letters(columns_, head + n);
  std::memcpy(head + n, row_digits_, sizeof row_digits_);  // the digits and room to spare
  n += row_digits_size_;
  head[n++] = '"';
  return n;
}

// Cells are put together in a small buffer and appended at once: one
// append per cell instead of five or seven.

void worksheet::open_cell(std::string& out, std::string_view attributes, std::string_view rest) {
  char head[cell_head_room];
  const std::size_t n = cell_reference(head, attributes);
  assert(rest.size() <= sizeof head - n);
  std::memcpy(head + n, rest.data(), rest.size());
  out.append(head, n + rest.size());
}

void worksheet::value_cell(std::string& out, std::string_view attributes, std::string_view open,
                           std::string_view value) {
  constexpr std::string_view close = "</v></c>";
  char head[cell_head_room];
  std::size_t n = cell_reference(head, attributes);
  assert(open.size() + value.size() + close.size() <= sizeof head - n);
  copy_short(head + n, open.data(), open.size());
  n += open.size();
  copy_short(head + n, value.data(), value.size());
  n += value.size();
  std::memcpy(head + n, close.data(), close.size());
  out.append(head, n + close.size());
}

status worksheet::add_empty() {
  if (status s = check_cell(); s != status::ok) return s;
  // Nothing is written: the next cell's reference skips the column.
  if (empty_run_end_ != columns_) empty_run_first_ = columns_ + 1;
  ++columns_;
  empty_run_end_ = columns_;
  return status::ok;
}

status worksheet::add_number(double value) {
  if (status s = check_cell(); s != status::ok) return s;
  char digits[32];
  // Shortest text that reads back as the same double; -0.0 gives "-0".
  const std::size_t n = std::to_chars(digits, digits + sizeof digits, value).ptr - digits;
  std::string& out = row_;
  if (!std::isfinite(value)) {
    // Outside the contract, and no number any reader takes: kept as text
    // ("inf", "-inf", "nan") rather than a corrupt file.
    open_cell(out, row_bits_ ? formats_.inline_text_attributes(row_bits_) : " t=\"inlineStr\""sv,
              "><is><t>");
    out.append(digits, n);
    out += "</t></is></c>";
  } else {
    if (row_bits_ != 0) [[unlikely]] {
      value_cell(out, style(0), "><v>", {digits, n});
    } else {
      value_cell(out, "", "><v>", {digits, n});
    }
  }
  if (measuring_) widths_.note(columns_, general_number_width(std::string_view(digits, n)));
  written();
  return status::ok;
}

status worksheet::add_integer(bool negative, std::string_view digits) {
  assert(!digits.empty() && digits.size() <= 16);
  assert(digits.size() == 1 || digits[0] != '0');
  if (status s = check_cell(); s != status::ok) return s;
  std::string& out = row_;
  const bool minus = negative && digits != "0";
  // The digits as they are: a reader takes them for the same double that
  // add_number would write in its shortest form.
  const bool whole = digits.size() >= long_integer_digits && digits.size() <= whole_integer_digits_max;
  // Each call with its attributes known, which the copies inline.
  if (row_bits_ != 0) [[unlikely]] {
    value_cell(out, style(whole ? format::whole_number : 0), minus ? "><v>-"sv : "><v>"sv, digits);
  } else if (whole) {
    value_cell(out, " s=\"1\"", minus ? "><v>-"sv : "><v>"sv, digits);
  } else {
    value_cell(out, "", minus ? "><v>-"sv : "><v>"sv, digits);
  }
  if (measuring_) {
    widths_.note(columns_, whole ? digits.size() + minus : general_number_width(digits) + minus);
  }
  written();
  return status::ok;
}

status worksheet::add_shortest_number(std::string_view text) {
  assert(is_shortest_number(text));
  if (status s = check_cell(); s != status::ok) return s;
  // The text is what add_number would format: no double in between.
  if (row_bits_ != 0) [[unlikely]] {
    value_cell(row_, style(0), "><v>", text);
  } else {
    value_cell(row_, "", "><v>", text);
  }
  if (measuring_) widths_.note(columns_, general_number_width(text));
  written();
  return status::ok;
}

status worksheet::add_boolean(bool value) {
  if (status s = check_cell(); s != status::ok) return s;
  std::string& out = row_;
  if (row_bits_ != 0) [[unlikely]] {
    open_cell(out, formats_.boolean_attributes(row_bits_),
              value ? "><v>1</v></c>"sv : "><v>0</v></c>"sv);
  } else {
    open_cell(out, " t=\"b\"", value ? "><v>1</v></c>"sv : "><v>0</v></c>"sv);
  }
  if (measuring_) widths_.note(columns_, value ? 4 : 5);  // TRUE, FALSE
  written();
  return status::ok;
}

status worksheet::add_text(std::string_view utf8) {
  if (status s = check_cell(); s != status::ok) return s;
  const text_scan scan = scan_text(utf8);
  if (scan.result != status::ok) return scan.result;
  // One test for the rare texts that take a format, so that the others'
  // attributes stay constants.
  if (scan.line_break || row_bits_ != 0 || formula_like(utf8)) [[unlikely]] {
    return add_formatted_text(utf8, scan);
  }
  text_cell(utf8, scan, " t=\"s\""sv, " t=\"inlineStr\""sv);
  return status::ok;
}

status worksheet::add_formatted_text(std::string_view utf8, const text_scan& scan) {
  if (scan.line_break) row_lines_ = std::max(row_lines_, text_lines(utf8));
  // The style belongs to the cell, so a shared text has it too.
  const format_bits bits = row_bits_ | (scan.line_break ? format::wrapped : 0) |
                           (formula_like(utf8) ? format::quote_prefix : 0);
  text_cell(utf8, scan, formats_.shared_text_attributes(bits),
            formats_.inline_text_attributes(bits));
  return status::ok;
}

inline void worksheet::text_cell(std::string_view utf8, const text_scan& scan,
                                 std::string_view shared_attributes,
                                 std::string_view inline_attributes) {
  std::string& out = row_;
  if (const std::optional<std::uint32_t> index = strings_.index_of(utf8, scan)) {
    char digits[16];
    const std::size_t n = std::to_chars(digits, digits + sizeof digits, *index).ptr - digits;
    value_cell(out, shared_attributes, "><v>", {digits, n});
  } else {
    open_cell(out, inline_attributes, "><is>");
    append_t_element(out, utf8, scan);
    row_text_bytes_ += utf8.size();
    out += "</is></c>";
  }
  if (measuring_) {
    // An ASCII text of one line takes a character per byte.
    widths_.note(columns_, scan.ascii && !scan.line_break ? utf8.size() : text_width(utf8));
  }
  written();
}

status worksheet::add_date(const calendar_time& time) {
  assert(is_serial_date(time));
  if (status s = check_cell(); s != status::ok) return s;
  char digits[32];
  const std::size_t n =
      std::to_chars(digits, digits + sizeof digits, date_serial(time)).ptr - digits;
  value_cell(row_, style(time.has_time ? format::date_time : format::date), "><v>",
             {digits, n});
  ++date_cells_;
  if (measuring_) widths_.note(columns_, time.has_time ? 19 : 10);  // as the format shows it
  written();
  return status::ok;
}

std::size_t worksheet::row_start_tag(char* out) const {
  constexpr std::string_view height = "\" ht=\"", custom = "\" customHeight=\"1";
  std::size_t n = start_tag_open.size();
  std::memcpy(out, start_tag_open.data(), n);
  std::memcpy(out + n, row_digits_, sizeof row_digits_);  // the digits and room to spare
  n += row_digits_size_;
  if (row_.empty()) {
    // A row without cells is still written, so that every reader sees as
    // many rows as the sheet was given, trailing empty ones included.
    std::memcpy(out + n, "\"/>", 3);
    return n + 3;
  }
  if (row_lines_ > 1) {
    std::memcpy(out + n, height.data(), height.size());
    n += height.size();
    n = std::to_chars(out + n, out + row_tag_room, row_height_points(row_lines_)).ptr - out;
    std::memcpy(out + n, custom.data(), custom.size());
    n += custom.size();
  }
  out[n++] = '"';
  out[n++] = '>';
  return n;
}

void worksheet::end_row() {
  if (!in_row_) return;
  in_row_ = false;
  if (header_) {
    // The row's last cell, for the filter: the end of its columns, or
    // before the run of empty ones that ended it.
    const std::uint32_t used = empty_run_end_ == columns_ ? empty_run_first_ - 1 : columns_;
    if (used > used_columns_) used_columns_ = used;
  }
  if (row_streams_) {
    row_streams_ = false;
  } else {
    char tag[row_tag_room];
    stream_.buffer().append(tag, row_start_tag(tag));
    if (row_.empty()) {
      stream_written();
      return;
    }
    if (!row_cuts_.empty()) hand_off_row_cuts();
  }
  row_ += "</row>";
  stream_.buffer().append(row_);
  inline_text_ += row_text_bytes_;
  row_text_bytes_ = 0;
  // A row longer than a piece leaves no buffer of its size behind.
  if (row_.capacity() > package::deflate_stream::threshold) std::string().swap(row_);
  row_.clear();
  stream_written();
}

void worksheet::suspend() {
  if (in_row_) end_row();
  if (measuring_) end_measuring();
  stream_.suspend();
  row_ = std::string();
  live_ = false;
}

std::string worksheet::filter_range(bool absolute) const {
  assert(!live_);
  if (!header_ || used_columns_ == 0) return {};
  char letters[3];
  const std::string_view last(letters, column_letters(used_columns_, letters));
  const std::string rows = std::to_string(rows_);
  return absolute ? "$A$1:$" + std::string(last) + "$" + rows : "A1:" + std::string(last) + rows;
}

package::zip_entry_data worksheet::part_data(std::string& tail_storage) const {
  assert(!live_);
  const std::string filter = filter_range();
  if (filter.empty()) return stream_.finished_with(sheet_tail, tail_storage);
  // The filter covers the sheet's every row and every column that holds a
  // cell, which are known only now.
  return stream_.finished_with("</sheetData><autoFilter ref=\"" + filter + "\"/></worksheet>",
                               tail_storage);
}

}  // namespace xlsx
