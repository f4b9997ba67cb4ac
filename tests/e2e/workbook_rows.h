// The rows of a saved workbook as the end-to-end tests compare them.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "xlsx_reader.h"

namespace e2e {

using test_support::read_cell;

inline read_cell text_cell(std::string value) { return {"s", std::move(value)}; }
inline read_cell number_cell(std::string value) { return {"n", std::move(value)}; }
inline read_cell boolean_cell(bool value) { return {"b", value ? "1" : "0"}; }

// Each row of the one sheet of the workbook at `path` as its cells in
// column order, columns without a cell left out; the sheet's title first,
// so that a workbook of another shape never compares equal.
struct sheet_rows {
  std::string title;
  std::vector<std::vector<read_cell>> rows;
  bool operator==(const sheet_rows&) const = default;
};

inline sheet_rows only_sheet(const std::filesystem::path& path) {
  const auto book = test_support::read_xlsx(path.string());
  sheet_rows out;
  if (book.sheets.size() != 1) {
    out.title = std::to_string(book.sheets.size());
    out.title += " sheets";
    return out;
  }
  out.title = book.sheets[0].title;
  for (const auto& row : book.sheets[0].rows) {
    std::vector<read_cell> cells;
    for (const auto& [column, cell] : row) cells.push_back(cell);
    out.rows.push_back(std::move(cells));
  }
  return out;
}

// How a failed comparison shows the rows: "title [n '1', s 'a'] [...]".
inline void PrintTo(const sheet_rows& sheet, std::ostream* out) {
  *out << sheet.title;
  for (const auto& row : sheet.rows) *out << " " << testing::PrintToString(row);
}

}  // namespace e2e

namespace test_support {

// How a failed comparison shows a cell: "n '1'", "s 'a'".
inline void PrintTo(const read_cell& cell, std::ostream* out) {
  *out << cell.type << " " << testing::PrintToString(cell.value);
}

}  // namespace test_support
