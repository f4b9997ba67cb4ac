// The cell writers are the hot path: each appends a handful of short
// pieces to the stream's buffer, which is reserved once per sheet, so no
// cell allocates. Numbers and references are formatted with to_chars.
#include "xlsx/worksheet.h"

#include <cassert>
#include <charconv>
#include <cmath>

#include "xlsx/xml_text.h"

namespace xlsx {

namespace {

constexpr std::string_view sheet_head =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
    "<sheetData>";
constexpr std::string_view sheet_tail = "</sheetData></worksheet>";

// Column letters A..XFD of a column numbered from 0 (bijective base 26).
std::size_t column_letters(char* out, std::uint32_t column) {
  char reversed[3];
  std::size_t n = 0;
  for (std::uint32_t c = column + 1; c != 0; c = (c - 1) / 26) {
    reversed[n++] = static_cast<char>('A' + (c - 1) % 26);
  }
  for (std::size_t i = 0; i < n; ++i) out[i] = reversed[n - 1 - i];
  return n;
}

}  // namespace

worksheet::worksheet(std::string title, std::string key)
    : title_(std::move(title)), key_(std::move(key)) {
  stream_.buffer() += sheet_head;
}

status worksheet::begin_row() {
  if (in_row_) end_row();
  if (rows_ >= max_rows) return status::too_many_rows;
  if (!live_) {
    stream_.buffer().reserve(deflate_stream::threshold + 1024);
    live_ = true;
  }
  ++rows_;
  row_digits_size_ = static_cast<std::uint8_t>(
      std::to_chars(row_digits_, row_digits_ + sizeof row_digits_, rows_).ptr - row_digits_);
  in_row_ = true;
  row_written_ = false;
  columns_ = 0;
  return status::ok;
}

void worksheet::open_cell(std::string& out, std::string_view type) {
  const std::string_view row(row_digits_, row_digits_size_);
  if (!row_written_) {
    out += "<row r=\"";
    out += row;
    out += "\">";
    row_written_ = true;
  }
  char letters[3];
  out += "<c r=\"";
  out.append(letters, column_letters(letters, columns_));
  out += row;
  out += '"';
  out += type;
  out += '>';
  ++columns_;
}

status worksheet::add_empty() {
  if (!in_row_) {
    if (status s = begin_row(); s != status::ok) return s;
  }
  if (columns_ >= max_columns) return status::too_many_columns;
  ++columns_;
  return status::ok;
}

status worksheet::add_number(double value) {
  if (!in_row_) {
    if (status s = begin_row(); s != status::ok) return s;
  }
  if (columns_ >= max_columns) return status::too_many_columns;
  char digits[32];
  // Shortest text that reads back as the same double; -0.0 gives "-0".
  const std::size_t n = std::to_chars(digits, digits + sizeof digits, value).ptr - digits;
  std::string& out = stream_.buffer();
  if (!std::isfinite(value)) {
    // Outside the contract, and no number any reader takes: kept as text
    // ("inf", "-inf", "nan") rather than a corrupt file.
    open_cell(out, " t=\"inlineStr\"");
    out += "<is><t>";
    out.append(digits, n);
    out += "</t></is></c>";
  } else {
    open_cell(out, {});
    out += "<v>";
    out.append(digits, n);
    out += "</v></c>";
  }
  stream_.written();
  return status::ok;
}

status worksheet::add_boolean(bool value) {
  if (!in_row_) {
    if (status s = begin_row(); s != status::ok) return s;
  }
  if (columns_ >= max_columns) return status::too_many_columns;
  std::string& out = stream_.buffer();
  open_cell(out, " t=\"b\"");
  out += value ? "<v>1</v></c>" : "<v>0</v></c>";
  stream_.written();
  return status::ok;
}

status worksheet::add_text(std::string_view utf8) {
  if (!in_row_) {
    if (status s = begin_row(); s != status::ok) return s;
  }
  if (columns_ >= max_columns) return status::too_many_columns;
  const text_scan scan = scan_text(utf8);
  if (scan.result != status::ok) return scan.result;
  std::string& out = stream_.buffer();
  open_cell(out, " t=\"inlineStr\"");
  out += scan.outer_space ? "<is><t xml:space=\"preserve\">" : "<is><t>";
  if (scan.plain) {
    out += utf8;
  } else {
    append_escaped_text(out, utf8);
  }
  out += "</t></is></c>";
  stream_.written();
  return status::ok;
}

void worksheet::end_row() {
  if (!in_row_) return;
  if (row_written_) {
    stream_.buffer() += "</row>";
    stream_.written();
  }
  in_row_ = false;
}

void worksheet::suspend() {
  if (in_row_) end_row();
  stream_.suspend();
  live_ = false;
}

zip_entry_data worksheet::part_data(std::string& tail_storage) const {
  assert(!live_);
  return stream_.finished_with(sheet_tail, tail_storage);
}

}  // namespace xlsx
