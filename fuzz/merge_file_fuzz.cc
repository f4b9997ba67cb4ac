// The whole merge of one file: the input is written as x.csv into a folder of
// its own, merge_folder runs over it (as the dialogue does, in ASCII, and
// for input beyond ASCII as the command line does too: in UTF-8, and with a
// code page as the fallback; the command line's other options are tried on
// the same file as well), and the saved workbook is read back by the
// independent reader of tests/support. A failed attempt must be a
// run_error with a cause that the input shows, and must leave the folder
// holding x.csv alone. A saved workbook must hold one worksheet "x" with one
// row per record of the plain reading (csv_model.h), and every cell that a
// field's conversion determines cheaply must read back as that field says.
#include <dirent.h>
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "csv_model.h"
#include "literal/convert.h"
#include "literal/field_value.h"
#include "merge/csv_reader.h"
#include "merge/merge_folder.h"
#include "run_error.h"
#include "unicode/code_pages.h"
#include "unicode/utf8.h"
#include "unicode/utf8_validator.h"
#include "xlsx/workbook.h"
#include "xlsx_reader.h"

namespace {

namespace fs = std::filesystem;

// One folder for the whole run, below CSVMERGE_FUZZ_TMP when it is set
// (fuzz/run.sh sets it and removes it afterwards: libFuzzer ends the process
// without running exit handlers), else on a memory file system where there
// is one, since every save flushes its file to disk, which a disk makes slow.
const fs::path& work_folder() {
  static const fs::path folder = [] {
    const char* base = std::getenv("CSVMERGE_FUZZ_TMP");
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = base                         ? base
                          : fs::is_directory("/dev/shm") ? "/dev/shm"
                          : tmp                          ? tmp
                                                         : "/tmp";
    pattern += "/csvmerge-fuzz-XXXXXX";
    if (!::mkdtemp(pattern.data())) {
      std::perror("mkdtemp");
      std::abort();
    }
    return fs::path(pattern);
  }();
  return folder;
}

std::set<std::string> entries(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  std::abort();
}

// UTF-16 code units of a UTF-8 text, as a cell's length limit counts them.
std::size_t utf16_units(std::string_view s) {
  std::size_t units = 0;
  for (char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    if ((c & 0xC0) != 0x80) units += c >= 0xF0 ? 2 : 1;
  }
  return units;
}

bool has_surrogate(std::string_view s) {
  for (std::size_t i = 0; i + 1 < s.size(); ++i)
    if (static_cast<unsigned char>(s[i]) == 0xED && static_cast<unsigned char>(s[i + 1]) >= 0xA0)
      return true;
  return false;
}

std::string latin1_to_utf8(std::string_view bytes) {
  std::string out;
  for (char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x80) {
      out += ch;
    } else {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// Whether no cell can hold what the field converts to, so that the attempt
// may fail on it: a conversion that throws, a kind that is refused, or a
// text that is too long or holds a lone surrogate.
bool may_fail(std::string_view field) {
  std::optional<literal::field_value> v;
  try {
    v = literal::convert_field(field);
  } catch (const run_error&) {
    return true;
  }
  std::string text;
  if (!v) {
    text = field;
  } else if (const auto* t = std::get_if<literal::text_value>(&v->v)) {
    text = t->utf8;
  } else if (const auto* b = std::get_if<literal::bytes_value>(&v->v)) {
    text = latin1_to_utf8(b->bytes);
  } else {
    return std::holds_alternative<literal::complex_value>(v->v) ||
           std::holds_alternative<literal::ellipsis_value>(v->v) ||
           std::holds_alternative<literal::container_value>(v->v);
  }
  return utf16_units(text) > xlsx::max_text_length || has_surrogate(text);
}

// The cells that a field may become: none of `choices` means no cell; a
// number is compared as a double, since the writer chooses its digits.
struct expected_cell {
  std::vector<test_support::read_cell> choices;
  std::optional<double> number;
};

expected_cell expect(std::string_view field) {
  const std::optional<literal::field_value> v = literal::convert_field(field);
  auto text_cell = [](const std::string& t) {
    // An empty text may be written as an empty cell or left out.
    return expected_cell{{{"s", t}}, std::nullopt};
  };
  if (!v) return text_cell(std::string(field));
  return std::visit(
      [&](const auto& x) -> expected_cell {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, literal::integer_value>) {
          // Base 2, 8 and 16 literals keep hexadecimal digits until now.
          const std::string digits = (x.negative ? "-" : "") + literal::decimal_digits(x);
          // Beyond 2^53 a number would round, so the digits may be a text.
          return {{{"n", digits}, {"s", digits}}, std::nullopt};
        } else if constexpr (std::is_same_v<T, double>) {
          if (std::isinf(x)) return {{{"s", x < 0 ? "-inf" : "inf"}}, std::nullopt};
          return {{}, x};
        } else if constexpr (std::is_same_v<T, bool>) {
          return {{{"b", x ? "1" : "0"}}, std::nullopt};
        } else if constexpr (std::is_same_v<T, literal::none_value>) {
          return {{}, std::nullopt};
        } else if constexpr (std::is_same_v<T, literal::text_value>) {
          return text_cell(x.utf8);
        } else if constexpr (std::is_same_v<T, literal::bytes_value>) {
          return text_cell(latin1_to_utf8(x.bytes));
        } else {
          fail("a value that no cell can hold was saved: " + literal::dump(*v));
        }
      },
      v->v);
}

void check_workbook(const std::string& outpath, const std::vector<fuzz::record>& records) {
  test_support::read_workbook book;
  try {
    book = test_support::read_xlsx(outpath);
  } catch (const std::exception& e) {
    fail(std::string("the saved workbook cannot be read back: ") + e.what());
  }
  if (book.sheets.size() != 1 || book.sheets[0].title != "x") fail("not one worksheet titled x");
  const test_support::read_sheet& sheet = book.sheets[0];
  if (sheet.rows.size() != records.size()) {
    fail("the worksheet holds " + std::to_string(sheet.rows.size()) + " rows for " +
         std::to_string(records.size()) + " records");
  }
  for (std::size_t r = 0; r < records.size(); ++r) {
    const auto& row = sheet.rows[r];
    if (!row.empty() && row.rbegin()->first > records[r].size()) {
      fail("row " + std::to_string(r + 1) + " has a cell beyond its record's fields");
    }
    for (std::size_t f = 0; f < records[r].size(); ++f) {
      const expected_cell want = expect(records[r][f]);
      const auto cell = row.find(static_cast<std::uint32_t>(f + 1));
      bool ok;
      if (want.number) {
        ok = cell != row.end() && cell->second.type == "n" &&
             std::strtod(cell->second.value.c_str(), nullptr) == *want.number &&
             std::signbit(std::strtod(cell->second.value.c_str(), nullptr)) ==
                 std::signbit(*want.number);
      } else if (cell == row.end()) {
        // An empty text may be left out as well as written.
        ok = want.choices.empty() || (want.choices.size() == 1 && want.choices[0].value.empty());
      } else {
        ok = false;
        for (const auto& c : want.choices) ok = ok || c == cell->second;
      }
      if (!ok) {
        fail("row " + std::to_string(r + 1) + ", field " + std::to_string(f + 1) + " [" +
             fuzz::show_bytes(records[r][f]) + "] reads back as " +
             (cell == row.end() ? "no cell"
                                : cell->second.type + " [" + fuzz::show_bytes(cell->second.value) + "]"));
      }
    }
  }
}

// Merges the folder with `options` and holds the outcome against `records`,
// the plain reading of the input with each field as the encoding decodes
// it: a failure must have a cause in them, or be `undecodable` (the input
// holds bytes that the encoding refuses); a saved workbook must hold them.
// Leaves the folder holding x.csv alone.
void merge_and_check(const fs::path& folder, const merge::merge_options& options,
                     const std::vector<fuzz::record>& records, bool undecodable) {
  std::string outpath;
  try {
    outpath = merge::merge_folder(folder.string(), options);
  } catch (const run_error& e) {
    const std::string message = e.what();
    if (message.find('\n') != std::string::npos || message.find("x.csv") == std::string::npos) {
      fail("a message that does not name the file in one line: " + fuzz::show_bytes(message));
    }
    if (entries(folder) != std::set<std::string>{"x.csv"}) fail("a failed attempt left files behind");
    bool cause = undecodable;
    for (const fuzz::record& r : records) {
      if (cause) break;
      if (r.size() > merge::max_record_fields) cause = true;
      std::size_t record_length = 0;
      for (const std::string& field : r) record_length += field.size();
      if (record_length > merge::max_record_length) cause = true;
      for (const std::string& field : r) {
        if (field.size() > merge::max_field_length || may_fail(field)) {
          cause = true;
          break;
        }
      }
    }
    if (!cause) fail("the attempt failed without a cause in the input: " + fuzz::show_bytes(message));
    return;
  }

  if (undecodable) fail("a file with bytes that its encoding cannot read was merged");
  const fs::path saved(outpath);
  if (saved.parent_path() != folder ||
      entries(folder) != std::set<std::string>{"x.csv", saved.filename().string()}) {
    fail("the folder does not hold x.csv and the workbook alone after a merge");
  }
  check_workbook(outpath, records);
  fs::remove(saved);
}

// The fields of `records` with each byte read in `page`; `undefined` is set
// when a byte is one that the page leaves undefined.
std::vector<fuzz::record> in_code_page(std::vector<fuzz::record> records, unicode::code_page page,
                                       bool& undefined) {
  const auto upper = unicode::code_page_upper_half(page);
  for (fuzz::record& r : records) {
    for (std::string& field : r) {
      std::string text;
      for (const char ch : field) {
        const auto c = static_cast<unsigned char>(ch);
        const char32_t code = c < 0x80 ? c : upper[c - 0x80];
        if (c >= 0x80 && code == 0) undefined = true;
        unicode::append_utf8(text, code);
      }
      field = text;
    }
  }
  return records;
}

// The same file merged with the command line's ways of reading it, chosen
// by the input's first byte: the delimiter found by the file's sep= line or
// by its first records, numbers with a decimal comma or thousands commas,
// plain typing, trimmed blanks. Their readings are checked on their own
// (csv_reader_fuzz, typing_rules_fuzz); here the merge must fail with a
// one-line message that names the file, leaving nothing behind, or save a
// workbook that reads back with the one worksheet "x".
void check_command_line_merge(const fs::path& folder, std::string_view input) {
  const unsigned char choice = input.empty() ? 0 : static_cast<unsigned char>(input[0]);
  merge::merge_request request;
  request.folder = folder.string();
  request.options.output_path = (folder / "out.xlsx").string();
  request.options.find_delimiter =
      choice & 1 ? merge::delimiter_search::automatic : merge::delimiter_search::sep_line;
  request.options.typing.numbers = static_cast<merge::number_style>((choice >> 1) % 3);
  request.options.typing.plain = (choice & 8) != 0;
  request.options.typing.trim = (choice & 16) != 0;
  request.options.keep_text = (choice & 32) != 0;
  request.options.encoding = choice & 64 ? merge::input_encoding::utf_8 : merge::input_encoding::ascii;
  const auto one_line = [](std::string_view line) {
    if (line.find('\n') != std::string::npos || line.find("x.csv") == std::string::npos) {
      fail("a warning or notice that is not one line naming the file: " + fuzz::show_bytes(line));
    }
  };
  request.options.warning = one_line;
  request.options.notice = one_line;
  try {
    merge::run_merge(request);
  } catch (const run_error& e) {
    const std::string message = e.what();
    if (message.find('\n') != std::string::npos || message.find("x.csv") == std::string::npos) {
      fail("a message that does not name the file in one line: " + fuzz::show_bytes(message));
    }
    if (entries(folder) != std::set<std::string>{"x.csv"}) fail("a failed attempt left files behind");
    return;
  }
  test_support::read_workbook book;
  try {
    book = test_support::read_xlsx((folder / "out.xlsx").string());
  } catch (const std::exception& e) {
    fail(std::string("the saved workbook cannot be read back: ") + e.what());
  }
  if (book.sheets.size() != 1 || book.sheets[0].title != "x") fail("not one worksheet titled x");
  fs::remove(folder / "out.xlsx");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fs::path& folder = work_folder();
  for (const auto& e : fs::directory_iterator(folder)) fs::remove_all(e.path());
  {
    std::ofstream file(folder / "x.csv", std::ios::binary);
    file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  check_command_line_merge(folder, input);

  // The dialogue's merge: ASCII, which a byte beyond it fails.
  const fuzz::csv_reading model = fuzz::read_csv_model(input);
  merge_and_check(folder, {}, model.records, model.not_ascii);
  // A UTF-16 mark starts UTF-16, which the reader's target covers; in ASCII,
  // the other encodings read alike.
  if (!model.not_ascii || input.starts_with("\xFF\xFE") || input.starts_with("\xFE\xFF")) return 0;

  // The command line's: UTF-8 after a mark, or a code page where the file
  // is not UTF-8 and that page is the fallback. One page a run, drawn from
  // the input.
  const bool marked = input.starts_with("\xEF\xBB\xBF");
  const std::string_view text = marked ? input.substr(3) : input;
  unicode::utf8_validator validator;
  const bool utf8 = validator.feed(text) && validator.finish();
  const std::vector<fuzz::record> utf8_records = fuzz::read_csv_model(text, true).records;
  merge::merge_options options;
  options.encoding = merge::input_encoding::automatic;
  merge_and_check(folder, options, utf8_records, !utf8);

  std::uint64_t hash = 14695981039346656037u;  // FNV-1a
  for (char c : input) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211u;
  const auto page = static_cast<unicode::code_page>(hash % unicode::code_page_count);
  options.fallback_encoding = merge::code_page_encoding(page);
  bool told = false;
  options.read_as = [&](std::string_view file, std::string_view) {
    if (file.find("x.csv") == std::string_view::npos) fail("the fallback names another file");
    told = true;
  };
  // A file with a mark is read by it, and falls back to nothing.
  const bool falls_back = !utf8 && !marked;
  bool undefined = false;
  const std::vector<fuzz::record> page_records =
      in_code_page(fuzz::read_csv_model(input, true).records, page, undefined);
  if (falls_back) {
    merge_and_check(folder, options, page_records, undefined);
  } else {
    merge_and_check(folder, options, utf8_records, !utf8);
  }
  if (told != falls_back) fail(falls_back ? "a fallback was not told" : "a fallback was told for UTF-8");
  return 0;
}
