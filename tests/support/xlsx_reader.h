// An independent reader of saved workbooks for tests, built on libzip and
// pugixml only: it shares no code with the writer it checks.
#pragma once

#include <pugixml.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace test_support {

struct read_cell {
  std::string type;   // "n" number, "b" boolean, "s" text (inline or shared), "str"
  std::string value;  // number as written, "0"/"1", or the text with _xHHHH_ decoded
  bool operator==(const read_cell&) const = default;
};

struct read_sheet {
  std::string title;
  // rows[r] holds the cells of row r+1 by column (1-based); rows without
  // cells stay empty. Only rows up to the last written one are present.
  std::vector<std::map<std::uint32_t, read_cell>> rows;
  // The number format of each cell with a value whose style has one other
  // than General, by row and column (1-based): its format code
  // ("yyyy-mm-dd"), or "builtin N" for a built-in one (N, such as 1 for "0").
  std::map<std::pair<std::uint32_t, std::uint32_t>, std::string> number_formats;
};

// Whether a number format code shows a date or a time: it holds a part of
// one (y, m, d, h, s) outside quoted text, escapes and [...] sections, or it
// is one of the built-in date and time formats (14 to 22, 45 to 47).
bool is_date_format(const std::string& code);

struct read_workbook {
  std::vector<read_sheet> sheets;
  std::map<std::string, std::string> parts;  // every zip entry's uncompressed bytes
};

// Reads a workbook; throws std::runtime_error when the package is unreadable.
read_workbook read_xlsx(const std::string& path);

// Calls `visit` for each <c> of a worksheet document with the place a
// reader gives it: a row without r is the one below the previous row, a
// cell without r the one right of the previous cell, a placeholder <c/>
// included. Returns the highest row number met, 0 for no rows.
std::uint32_t for_each_cell(const pugi::xml_node& worksheet,
                            const std::function<void(std::uint32_t row, std::uint32_t column,
                                                     pugi::xml_node cell)>& visit);

// What a spreadsheet reader does with the format's escape: every "_x" four
// hex digits "_" stands for that UTF-16 code unit, here written as UTF-8 (a
// surrogate unit in its three-byte form).
std::string decode_escapes(std::string_view s);

// "A" -> 1, "AB" -> 28; the column of a cell reference such as "AB12".
std::uint32_t column_of(const std::string& reference);

}  // namespace test_support
