// What every table generator shares around its own reading of its data (the
// Unicode Character Database, the C library's charmaps): its command line,
// the reading of a code point, the writing of the source file, and a
// failure told in one line. Included by make_unicode_tables, the name
// table's make_unicode_names and make_code_pages.
#pragma once

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iostream>
#include <stdexcept>
#include <string>
#include <string_view>

namespace unicode::generator {

// The code point that `text` gives in hex digits, blanks around them
// allowed. Throws std::runtime_error naming `where` when it is none.
inline char32_t parse_code_point(std::string_view text, const std::string& where) {
  const std::size_t first = text.find_first_not_of(" \t\r");
  const std::string_view digits =
      first == std::string_view::npos
          ? std::string_view()
          : text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
  std::uint32_t value = 0;
  const char* end = digits.data() + digits.size();
  const auto [stop, error] = std::from_chars(digits.data(), end, value, 16);
  if (digits.empty() || error != std::errc() || stop != end || value > 0x10FFFF)
    throw std::runtime_error(where + ": bad code point '" + std::string(digits) + "'");
  return value;
}

// Writes `text` to `path` under a temporary name and renames it, so that a
// failed run leaves no half table behind for the next build to take as
// current. Throws std::runtime_error when it cannot.
inline void write_source(const std::string& path, const std::string& text) {
  const std::string temporary = path + ".tmp";
  {
    std::ofstream file(temporary, std::ios::binary);
    file << text;
    if (!file.flush()) throw std::runtime_error(temporary + ": cannot write");
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0)
    throw std::runtime_error(path + ": cannot write");
}

// The main of generator `name`, run as `name DATA_FOLDER OUTPUT.cc`: writes
// the source that `make` returns for the folder. Returns the exit status: 0
// when written, 1 when `make` or the writing threw, 2 for a wrong command
// line.
inline int run(const char* name, int argc, char** argv,
               const std::function<std::string(const std::string& data_folder)>& make) {
  if (argc != 3) {
    std::cerr << "usage: " << name << " DATA_FOLDER OUTPUT.cc\n";
    return 2;
  }
  try {
    write_source(argv[2], make(argv[1]));
  } catch (const std::exception& e) {
    std::cerr << name << ": " << e.what() << '\n';
    return 1;
  }
  return 0;
}

}  // namespace unicode::generator
