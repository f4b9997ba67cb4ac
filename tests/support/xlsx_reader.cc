/*
 * Unpacks the whole zip archive into a map from entry name to bytes, closes it, and only then
 * parses the XML parts out of that map. Shared strings, relationships and number formats are
 * loaded before the sheets, because cells point into them by index and sheets by id. One walker
 * settles the row and column of each cell, and a callback turns the cell into a type and a text
 * and files it there. A part that is missing or malformed ends the read with an exception, but the
 * shared strings and the styles may be absent.
 */
#include "xlsx_reader.h"

#include <pugixml.hpp>
#include <zip.h>

#include <cctype>
#include <stdexcept>
#include <string>

namespace test_support {

namespace {

// Escapes are decoded once, on the joined text. Only direct <t> and <r><t> children count, so
// phonetic runs (<rPh>) stay out of the result.
std::string text_of(const pugi::xml_node& node) {
  // Plain <t> or rich-text runs <r><t>.
  std::string text;
  if (auto t = node.child("t")) text += t.text().get();
  for (auto r : node.children("r")) text += r.child("t").text().get();
  return decode_escapes(text);
}

pugi::xml_document parse(const std::map<std::string, std::string>& parts, const std::string& name) {
  auto it = parts.find(name);
  if (it == parts.end()) throw std::runtime_error("missing part " + name);
  pugi::xml_document doc;
  // By default pugixml drops text nodes made only of whitespace; parse_ws_pcdata keeps them, so a
  // cell holding " " does not read as empty. load_buffer copies the bytes, so the document does
  // not depend on the map.
  auto result = doc.load_buffer(it->second.data(), it->second.size(), pugi::parse_default | pugi::parse_ws_pcdata);
  if (!result) throw std::runtime_error("malformed XML in " + name + ": " + result.description());
  return doc;
}

// The number format of each cell format (cellXfs) of the styles part, by
// index: "" for General.
std::vector<std::string> number_formats_of(const std::map<std::string, std::string>& parts) {
  std::vector<std::string> formats;
  // With no styles part the list is empty, and read_xlsx then records no number format for any
  // cell.
  if (!parts.count("xl/styles.xml")) return formats;
  auto styles = parse(parts, "xl/styles.xml");
  std::map<unsigned, std::string> codes;
  for (auto f : styles.child("styleSheet").child("numFmts").children("numFmt")) {
    codes[f.attribute("numFmtId").as_uint()] = f.attribute("formatCode").value();
  }
  for (auto xf : styles.child("styleSheet").child("cellXfs").children("xf")) {
    const unsigned id = xf.attribute("numFmtId").as_uint();
    // One entry is pushed per xf, whatever its id, so that positions match the s attribute of
    // cells. A declared code wins over the built-in name: id 14 without a numFmt gives "builtin
    // 14".
    formats.push_back(id == 0 ? "" : codes.count(id) ? codes[id] : "builtin " + std::to_string(id));
  }
  return formats;
}

}  // namespace

bool is_date_format(const std::string& code) {
  if (code.starts_with("builtin ")) {
    // The digits start after the eight characters of "builtin ".
    const unsigned id = static_cast<unsigned>(std::stoul(code.substr(8)));
    return (id >= 14 && id <= 22) || (id >= 45 && id <= 47);
  }
  bool quoted = false;
  bool bracket = false;
  // Scans with two states so that letters shown literally do not count: 0.0"days" and [Red]0 give
  // false, while [h]:mm gives true at its first m.
  for (std::size_t i = 0; i < code.size(); ++i) {
    const char c = code[i];
    if (quoted) {
      quoted = c != '"';
    } else if (bracket) {
      bracket = c != ']';
    } else if (c == '"') {
      quoted = true;
    } else if (c == '[') {
      bracket = true;
    } else if (c == '\\') {
      // Skips the escaped character; after a trailing backslash this just ends the loop.
      ++i;
    } else if (std::string_view("ymdhsYMDHS").find(c) != std::string_view::npos) {
      return true;
    }
  }
  return false;
}

std::string decode_escapes(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size();) {
    // The length test comes first, so a cut-off escape such as "_x00" is copied as it stands.
    if (s[i] == '_' && i + 6 < s.size() && s[i + 1] == 'x' && s[i + 6] == '_') {
      bool hex = true;
      // All four must be hex digits because stoul alone would also accept a sign, leading spaces
      // or fewer digits. The cast keeps bytes above 0x7F from reaching isxdigit as negative
      // values.
      for (std::size_t k = i + 2; k < i + 6; ++k) hex = hex && std::isxdigit(static_cast<unsigned char>(s[k]));
      if (hex) {
        // pugixml's own encoder, so that nothing here is shared with the writer.
        wchar_t unit = static_cast<wchar_t>(std::stoul(std::string(s.substr(i + 2, 4)), nullptr, 16));
        out += pugi::as_utf8(std::wstring(1, unit));
        // Steps over the whole escape, closing underscore included, so decoded output is not
        // scanned again: "_x005F_x0041_" gives "_x0041_", not "_A".
        i += 7;
        continue;
      }
    }
    out += s[i++];
  }
  return out;
}

std::uint32_t for_each_cell(const pugi::xml_node& worksheet,
                            const std::function<void(std::uint32_t row, std::uint32_t column,
                                                     pugi::xml_node cell)>& visit) {
  std::uint32_t next_row = 1;
  std::uint32_t last_row = 0;
  for (auto row : worksheet.child("worksheet").child("sheetData").children("row")) {
    // An explicit number also resets the count: after r="5", a row without r is row 6.
    const std::uint32_t r = row.attribute("r") ? row.attribute("r").as_uint() : next_row;
    next_row = r + 1;
    // Keeps the highest number rather than the last, since rows may come out of order.
    if (r > last_row) last_row = r;
    std::uint32_t next_col = 1;
    for (auto c : row.children("c")) {
      // Only the letters of the reference are used; the row comes from the enclosing <row>.
      const std::uint32_t col = c.attribute("r") ? column_of(c.attribute("r").value()) : next_col;
      next_col = col + 1;
      visit(r, col, c);
    }
  }
  return last_row;
}

// Base 26 with digits 1 to 26 and no zero: for "BC7", B gives 2, C gives 2 * 26 + 3 = 55, and the
// 7 stops the loop. A reference that does not start with a capital letter gives 0.
std::uint32_t column_of(const std::string& reference) {
  std::uint32_t col = 0;
  for (char c : reference) {
    if (c < 'A' || c > 'Z') break;
    col = col * 26 + static_cast<std::uint32_t>(c - 'A' + 1);
  }
  return col;
}

read_workbook read_xlsx(const std::string& path) {
  int error = 0;
  // ZIP_CHECKCONS makes libzip refuse an archive whose headers disagree, even if its entries could
  // still be read.
  zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
  if (!archive) throw std::runtime_error("libzip cannot open " + path + " (error " + std::to_string(error) + ")");
  read_workbook book;
  zip_int64_t n = zip_get_num_entries(archive, 0);
  for (zip_int64_t i = 0; i < n; ++i) {
    zip_stat_t st;
    zip_stat_index(archive, i, 0, &st);
    zip_file_t* f = zip_fopen_index(archive, i, 0);
    if (!f) {
      zip_close(archive);
      throw std::runtime_error(std::string("cannot open entry ") + st.name);
    }
    std::string data(st.size, '\0');
    zip_int64_t got = zip_fread(f, data.data(), st.size);
    zip_fclose(f);
    // Also catches a failed read, for which zip_fread returns -1.
    if (got != static_cast<zip_int64_t>(st.size)) {
      zip_close(archive);
      throw std::runtime_error(std::string("short read of ") + st.name);
    }
    book.parts[st.name] = std::move(data);
  }
  // From here on the data is in memory, so an exception from parsing leaves no archive open.
  zip_close(archive);

  std::vector<std::string> shared;
  if (book.parts.count("xl/sharedStrings.xml")) {
    auto sst = parse(book.parts, "xl/sharedStrings.xml");
    // An empty <si> still takes a place, as cells refer to these by position.
    for (auto si : sst.child("sst").children("si")) shared.push_back(text_of(si));
  }
  auto rels = parse(book.parts, "xl/_rels/workbook.xml.rels");
  std::map<std::string, std::string> targets;
  for (auto rel : rels.child("Relationships").children("Relationship"))
    targets[rel.attribute("Id").value()] = rel.attribute("Target").value();
  const std::vector<std::string> formats = number_formats_of(book.parts);
  auto wb = parse(book.parts, "xl/workbook.xml");
  for (auto s : wb.child("workbook").child("sheets").children("sheet")) {
    read_sheet sheet;
    sheet.title = s.attribute("name").value();
    // pugixml does not resolve namespaces, so the attribute is found by its literal prefix "r:".
    std::string target = targets.at(s.attribute("r:id").value());
    // Entry names have no leading slash: "/xl/worksheets/sheet1.xml" loses its own, and a relative
    // "worksheets/sheet1.xml" gains "xl/".
    if (target.rfind("/", 0) == 0) target = target.substr(1);
    else target = "xl/" + target;
    auto ws = parse(book.parts, target);
    const auto add = [&](std::uint32_t r, std::uint32_t col, pugi::xml_node c) {
      std::string t = c.attribute("t") ? c.attribute("t").value() : "n";
      read_cell cell;
      if (t == "inlineStr") {
        // Inline and shared text both become "s", so comparisons do not depend on how the text was
        // stored.
        cell = {"s", text_of(c.child("is"))};
      } else if (t == "s") {
        cell = {"s", shared.at(c.child("v").text().as_uint())};
      } else if (t == "str") {
        cell = {"str", decode_escapes(c.child("v").text().get())};
      } else {
        // Returning here also skips the style, so such a cell gets no entry in number_formats.
        if (!c.child("v")) return;  // a placeholder or a styled cell without a value
        cell = {t, c.child("v").text().get()};
      }
      // Grows only, since a later cell may belong to an earlier row.
      if (sheet.rows.size() < r) sheet.rows.resize(r);
      sheet.rows[r - 1][col] = cell;
      const unsigned style = c.attribute("s").as_uint();
      // A cell without s reads as style 0, the first cell format.
      if (style < formats.size() && !formats[style].empty()) {
        sheet.number_formats[{r, col}] = formats[style];
      }
    };
    const std::uint32_t last_row = for_each_cell(ws, add);
    if (sheet.rows.size() < last_row) sheet.rows.resize(last_row);  // rows without values too
    book.sheets.push_back(std::move(sheet));
  }
  return book;
}

}  // namespace test_support
