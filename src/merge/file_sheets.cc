#include "merge/file_sheets.h"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace merge {

std::uint32_t sheet_row_limit() {
  static const std::uint32_t limit = [] {
    // A test seam, not an option: no user sets it, and without it every
    // sheet takes the format's rows.
    const char* text = std::getenv("CSVMERGE_TEST_SHEET_ROWS");
    std::uint32_t rows = 0;
    if (text != nullptr) {
      const char* end = text + std::strlen(text);
      const auto [at, error] = std::from_chars(text, end, rows);
      if (error != std::errc() || at != end) rows = 0;
    }
    return rows == 0 || rows > xlsx::max_rows ? xlsx::max_rows : rows;
  }();
  return limit;
}

file_sheets::file_sheets(xlsx::workbook& book, std::string_view title, bool split,
                         bool repeat_first_record)
    : book_(book),
      title_(title),
      split_(split),
      repeat_first_record_(split && repeat_first_record),
      sheet_(book.add_worksheet(title)) {}

xlsx::sheet_writer file_sheets::next() {
  earlier_date_cells_ += sheet_.date_cells();
  sheet_ = book_.add_worksheet(title_);
  return sheet_;
}

void file_sheets::keep_first_record(std::span<const converted_field> fields,
                                    std::span<const char> failed, std::uint64_t line) {
  first_.texts.reserve(fields.size());
  for (const converted_field& field : fields) first_.texts.emplace_back(field.text);
  // The views go to the texts once all of them are in place.
  first_.fields.assign(fields.begin(), fields.end());
  for (std::size_t i = 0; i < fields.size(); ++i) first_.fields[i].text = first_.texts[i];
  first_.failed.assign(failed.begin(), failed.end());
  first_.line = line;
  kept_ = true;
}

}  // namespace merge
