// The project's own reader (libzip and pugixml, sharing no code with the
// writer) as an adapter of the reader matrix: prints every sheet and cell of
// a workbook in the dump format of dump_format.js.
// Usage: xlsx_dump BOOK.xlsx
#include <cstdio>
#include <exception>
#include <iostream>
#include <string>
#include <string_view>

#include "xlsx_reader.h"

namespace {

// As escape_text in dump_format.js, on UTF-8 bytes.
std::string escaped(std::string_view s) {
  static constexpr char hex[] = "0123456789abcdef";
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c < 0x20 || c == 0x7F) {
      out += "\\x";
      out += hex[c >> 4];
      out += hex[c & 0xF];
    } else if (s.substr(i, 3) == "\xEF\xBF\xBE" || s.substr(i, 3) == "\xEF\xBF\xBF") {
      out += s[i + 2] == '\xBE' ? "\\uFFFE" : "\\uFFFF";
      i += 2;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string column_letters(std::uint32_t column) {
  std::string letters;
  for (; column > 0; column = (column - 1) / 26) {
    letters.insert(letters.begin(), static_cast<char>('A' + (column - 1) % 26));
  }
  return letters;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: xlsx_dump BOOK.xlsx\n";
    return 2;
  }
  try {
    const test_support::read_workbook book = test_support::read_xlsx(argv[1]);
    std::string out;
    for (std::size_t i = 0; i < book.sheets.size(); ++i) {
      out += escaped(book.sheets[i].title) + "\t\tsheet\t" + std::to_string(i + 1) + "\n";
    }
    for (const auto& sheet : book.sheets) {
      const std::string title = escaped(sheet.title);
      for (std::size_t r = 0; r < sheet.rows.size(); ++r) {
        for (const auto& [column, cell] : sheet.rows[r]) {
          std::string type = cell.type;
          std::string value = cell.value;
          if (type == "b") value = value == "1" ? "true" : value == "0" ? "false" : value;
          // A number whose format shows a date is a date cell.
          const auto format = sheet.number_formats.find({static_cast<std::uint32_t>(r + 1), column});
          if (type == "n" && format != sheet.number_formats.end() &&
              test_support::is_date_format(format->second)) {
            type = "d";
          }
          // A formula's cached text ("str") is no type of the dump: it shows
          // up as a malformed line, which the comparer reports.
          out += title + "\t" + column_letters(column) + std::to_string(r + 1) + "\t" + type +
                 "\t" + escaped(value) + "\n";
        }
      }
      std::fwrite(out.data(), 1, out.size(), stdout);
      out.clear();
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
  } catch (const std::exception& e) {
    std::cerr << "xlsx_dump: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
