// A compact text of one worksheet as the independent reader (tests/support)
// reads it back, so a merge test states a whole sheet in one string.
#pragma once

#include <charconv>
#include <cstdlib>
#include <string>

#include "xlsx_reader.h"

namespace merge_test {

// A number as the shortest text that reads back as the same double.
inline std::string canonical_number(const std::string& text) {
  double d = std::strtod(text.c_str(), nullptr);
  char buffer[64];
  auto r = std::to_chars(buffer, buffer + sizeof buffer, d);
  return std::string(buffer, r.ptr);
}

// One sheet's cells as "1[n 1|s a] 3[|b true]": rows by number, a missing
// cell as nothing between its bars, a text of either kind as "s". Rows
// without cells are left out, since a writer need not list them; the
// numbers of later rows still show them.
inline std::string dump(const test_support::read_sheet& s) {
  std::string out;
  for (std::size_t r = 0; r < s.rows.size(); ++r) {
    const auto& cells = s.rows[r];
    if (cells.empty()) continue;
    if (!out.empty()) out += ' ';
    out += std::to_string(r + 1) + "[";
    std::uint32_t column = 1;
    for (const auto& [c, cell] : cells) {
      for (; column < c; ++column) out += '|';
      if (cell.type == "n") {
        out += "n " + canonical_number(cell.value);
      } else if (cell.type == "b") {
        out += cell.value == "1" ? "b true" : "b false";
      } else if (cell.type == "s" || cell.type == "str") {
        out += "s " + cell.value;
      } else {
        out += cell.type + " " + cell.value;
      }
    }
    out += ']';
  }
  return out;
}

}  // namespace merge_test
