// make_unicode_tables: writes the character width and case folding tables
// (see unicode_tables.h) as a C++ source file, from the Unicode Character
// Database.
//
//   make_unicode_tables UCD_FOLDER OUTPUT.cc
//
// Widths: EastAsianWidth.txt gives the wide (W) and fullwidth (F) characters
// two columns; UnicodeData.txt gives the combining marks (Mn, Me) and the
// format characters (Cf) none. Everything else takes one.
// Case folding: the common (C) and full (F) mappings of CaseFolding.txt,
// without the Turkic (T) and simple (S) ones.
// Runs on the build host; a cross build passes a prebuilt copy.
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "unicode/gen/generator.h"
#include "unicode/gen/unicode_tables.h"

namespace {

namespace tables = unicode::tables;
using unicode::generator::parse_code_point;

constexpr char32_t code_point_count = 0x110000;

struct failure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::string_view strip(std::string_view s) {
  const auto first = s.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

// The fields of a data line, split at ';' and stripped of blanks.
std::vector<std::string_view> fields_of(std::string_view line) {
  std::vector<std::string_view> fields;
  for (std::size_t start = 0;;) {
    const std::size_t end = line.find(';', start);
    fields.push_back(strip(line.substr(start, end - start)));
    if (end == std::string_view::npos) return fields;
    start = end + 1;
  }
}

std::string hex(char32_t c) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(c));
  return text;
}

// "0041" or "0041..005A".
std::pair<char32_t, char32_t> code_range_of(std::string_view text, const std::string& where) {
  const std::size_t dots = text.find("..");
  if (dots == std::string_view::npos) {
    const char32_t c = parse_code_point(text, where);
    return {c, c};
  }
  const char32_t first = parse_code_point(text.substr(0, dots), where);
  const char32_t last = parse_code_point(text.substr(dots + 2), where);
  if (last < first) throw failure(where + ": range ends before it starts");
  return {first, last};
}

// Calls f(fields, where) for each data line of a database file: the part
// before '#', unless blank. `missing`, when given, gets the fields of the
// "# @missing:" lines, which state the values of the code points the file
// does not list.
void read_data(const std::string& path,
               const std::function<void(const std::vector<std::string_view>&,
                                        const std::string&)>& f,
               const std::function<void(const std::vector<std::string_view>&,
                                        const std::string&)>& missing = nullptr) {
  std::ifstream in(path);
  if (!in) throw failure(path + ": cannot open");
  constexpr std::string_view missing_tag = "# @missing:";
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    const std::string where = path + ":" + std::to_string(number);
    const std::string_view text = line;
    if (text.starts_with(missing_tag)) {
      if (missing) missing(fields_of(text.substr(missing_tag.size())), where);
      continue;
    }
    const std::string_view data = strip(text.substr(0, text.find('#')));
    if (!data.empty()) f(fields_of(data), where);
  }
}

void set_columns(std::vector<std::uint8_t>& columns, std::pair<char32_t, char32_t> range,
                 std::uint8_t n) {
  for (char32_t c = range.first; c <= range.second; ++c) columns[c] = n;
}

std::vector<std::uint8_t> read_columns(const std::string& folder) {
  std::vector<std::uint8_t> columns(code_point_count, 1);
  const auto wide = [](std::string_view value) { return value == "W" || value == "F"; };
  // The blocks whose unassigned code points are wide, as the file's header
  // states; newer files also say so in @missing lines, read below.
  for (const auto& range : {std::pair<char32_t, char32_t>{0x3400, 0x4DBF}, {0x4E00, 0x9FFF},
                           {0xF900, 0xFAFF}, {0x20000, 0x2FFFD}, {0x30000, 0x3FFFD}}) {
    set_columns(columns, range, 2);
  }
  read_data(
      folder + "/EastAsianWidth.txt",
      [&](const auto& fields, const std::string& where) {
        if (fields.size() < 2) throw failure(where + ": too few fields");
        set_columns(columns, code_range_of(fields[0], where), wide(fields[1]) ? 2 : 1);
      },
      [&](const auto& fields, const std::string& where) {
        // Only the wide defaults: the one for all code points is narrow.
        if (fields.size() < 2) throw failure(where + ": too few fields");
        if (wide(fields[1])) set_columns(columns, code_range_of(fields[0], where), 2);
      });

  // Zero width comes last: a combining mark takes no column of its own even
  // where it is East Asian wide (the kana voiced sound marks).
  char32_t range_start = 0;
  read_data(folder + "/UnicodeData.txt", [&](const auto& fields, const std::string& where) {
    if (fields.size() < 3) throw failure(where + ": too few fields");
    const char32_t c = parse_code_point(fields[0], where);
    // <..., First> and <..., Last> lines bound a range of one category.
    if (fields[1].ends_with(", First>")) {
      range_start = c;
      return;
    }
    const char32_t first = fields[1].ends_with(", Last>") ? range_start : c;
    const std::string_view category = fields[2];
    // The soft hyphen is a format character that terminals draw as a hyphen.
    if ((category == "Mn" || category == "Me" || category == "Cf") && c != 0xAD) {
      set_columns(columns, {first, c}, 0);
    }
  });

  // A file that was read wrongly shows in characters whose width is known.
  const std::pair<char32_t, std::uint8_t> known[] = {
      {U'A', 1}, {0xE9, 1},    {0x300, 0},  {0x200B, 0}, {0xAD, 1},
      {0x4E00, 2}, {0xFF21, 2}, {0xFF71, 1}, {0x1F680, 2}, {0x3099, 0}};
  for (const auto& [c, n] : known) {
    if (columns[c] != n) throw failure(hex(c) + " came out with an unexpected width");
  }
  return columns;
}

std::vector<tables::width_range> width_ranges_of(const std::vector<std::uint8_t>& columns) {
  std::vector<tables::width_range> ranges;
  for (char32_t c = 0; c < code_point_count; ++c) {
    if (columns[c] == 1) continue;
    if (!ranges.empty() && ranges.back().last + 1 == c && ranges.back().columns == columns[c]) {
      ranges.back().last = c;
    } else {
      ranges.push_back({c, c, columns[c]});
    }
  }
  return ranges;
}

std::vector<tables::case_fold> read_case_folds(const std::string& folder) {
  std::map<char32_t, tables::case_fold> folds;
  read_data(folder + "/CaseFolding.txt", [&](const auto& fields, const std::string& where) {
    if (fields.size() < 3) throw failure(where + ": too few fields");
    if (fields[1] != "C" && fields[1] != "F") return;
    tables::case_fold fold{parse_code_point(fields[0], where), 0, {}};
    std::istringstream codes{std::string(fields[2])};
    for (std::string code; codes >> code;) {
      if (fold.length == tables::max_folded_length) throw failure(where + ": folds to too many");
      fold.folded[fold.length++] = parse_code_point(code, where);
    }
    if (fold.length == 0 || !folds.emplace(fold.code, fold).second)
      throw failure(where + ": no mapping, or a second one");
  });
  if (folds.size() < 1000) throw failure("CaseFolding.txt: too few mappings");
  std::vector<tables::case_fold> sorted;
  for (const auto& entry : folds) sorted.push_back(entry.second);
  return sorted;
}

// The source file of both tables.
std::string tables_source(const std::vector<tables::width_range>& widths,
                          const std::vector<tables::case_fold>& folds) {
  std::ostringstream out;
  out << "// Generated by make_unicode_tables from the Unicode Character Database. Do not edit.\n"
      << "#include \"unicode/gen/unicode_tables.h\"\n\n"
      << "namespace unicode::tables {\n\n"
      << "const width_range width_ranges[] = {\n";
  for (const auto& r : widths)
    out << "    {" << hex(r.first) << ", " << hex(r.last) << ", " << int{r.columns} << "},\n";
  out << "};\nconst std::size_t width_range_count = " << widths.size() << ";\n\n"
      << "const case_fold case_folds[] = {\n";
  for (const auto& f : folds) {
    out << "    {" << hex(f.code) << ", " << int{f.length} << ", {";
    for (std::size_t i = 0; i < f.length; ++i) out << (i ? ", " : "") << hex(f.folded[i]);
    out << "}},\n";
  }
  out << "};\nconst std::size_t case_fold_count = " << folds.size() << ";\n\n"
      << "}  // namespace unicode::tables\n";
  return out.str();
}

}  // namespace

int main(int argc, char** argv) {
  return unicode::generator::run("make_unicode_tables", argc, argv, [](const std::string& folder) {
    return tables_source(width_ranges_of(read_columns(folder)), read_case_folds(folder));
  });
}
