// Reads a saved workbook back with libraries of its own (libzip, pugixml), so
// the merge tests check the file on disk rather than the writer's word.
#pragma once

#include <pugixml.hpp>
#include <zip.h>

#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace merge_test {

struct sheet {
  std::string title;
  // Cells by row number, then column number, as "n 42", "s text", "b true".
  std::map<std::uint64_t, std::map<std::uint64_t, std::string>> cells;
};

inline std::string_view local_name(const char* name) {
  std::string_view n(name);
  std::size_t colon = n.find(':');
  return colon == std::string_view::npos ? n : n.substr(colon + 1);
}

inline pugi::xml_node child(pugi::xml_node node, std::string_view name) {
  for (pugi::xml_node c : node.children()) {
    if (local_name(c.name()) == name) return c;
  }
  return {};
}

inline std::vector<pugi::xml_node> children(pugi::xml_node node, std::string_view name) {
  std::vector<pugi::xml_node> found;
  for (pugi::xml_node c : node.children()) {
    if (local_name(c.name()) == name) found.push_back(c);
  }
  return found;
}

inline std::string attribute(pugi::xml_node node, std::string_view name) {
  for (pugi::xml_attribute a : node.attributes()) {
    if (local_name(a.name()) == name) return a.value();
  }
  return "";
}

// The text of a string item: a plain <t>, or the <t>s of its rich-text runs.
inline std::string string_item_text(pugi::xml_node item) {
  std::string text;
  if (pugi::xml_node t = child(item, "t")) return t.text().get();
  for (pugi::xml_node run : children(item, "r")) text += child(run, "t").text().get();
  return text;
}

class workbook_file {
 public:
  explicit workbook_file(const std::filesystem::path& path) {
    int error = 0;
    zip_ = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!zip_) throw std::runtime_error("cannot open " + path.string() + " as a zip");
  }
  ~workbook_file() { zip_discard(zip_); }
  workbook_file(const workbook_file&) = delete;
  workbook_file& operator=(const workbook_file&) = delete;

  bool has_entry(const std::string& name) const {
    return zip_name_locate(zip_, name.c_str(), 0) >= 0;
  }

  std::string entry(const std::string& name) const {
    zip_stat_t st;
    if (zip_stat(zip_, name.c_str(), 0, &st) != 0) throw std::runtime_error("no entry " + name);
    zip_file_t* f = zip_fopen(zip_, name.c_str(), 0);
    if (!f) throw std::runtime_error("cannot open entry " + name);
    std::string data(st.size, '\0');
    zip_int64_t n = zip_fread(f, data.data(), st.size);
    zip_fclose(f);
    if (n != static_cast<zip_int64_t>(st.size)) throw std::runtime_error("short entry " + name);
    return data;
  }

  pugi::xml_document xml(const std::string& name) const {
    pugi::xml_document doc;
    std::string data = entry(name);
    if (!doc.load_buffer(data.data(), data.size())) {
      throw std::runtime_error("entry " + name + " is not XML");
    }
    return doc;
  }

 private:
  zip_t* zip_ = nullptr;
};

// "AB12" -> column 28.
inline std::uint64_t column_of(std::string_view ref) {
  std::uint64_t column = 0;
  for (char c : ref) {
    if (c < 'A' || c > 'Z') break;
    column = column * 26 + static_cast<std::uint64_t>(c - 'A' + 1);
  }
  return column;
}

// A number as the shortest text that reads back as the same double.
inline std::string canonical_number(const std::string& text) {
  double d = std::strtod(text.c_str(), nullptr);
  char buffer[64];
  auto r = std::to_chars(buffer, buffer + sizeof buffer, d);
  return std::string(buffer, r.ptr);
}

// Every worksheet of the workbook at `path`, in workbook order.
inline std::vector<sheet> read_workbook(const std::filesystem::path& path) {
  workbook_file file(path);
  std::vector<std::string> shared;
  if (file.has_entry("xl/sharedStrings.xml")) {
    pugi::xml_document sst = file.xml("xl/sharedStrings.xml");
    for (pugi::xml_node si : children(child(sst, "sst"), "si")) {
      shared.push_back(string_item_text(si));
    }
  }
  std::map<std::string, std::string> targets;
  pugi::xml_document rels = file.xml("xl/_rels/workbook.xml.rels");
  for (pugi::xml_node r : children(child(rels, "Relationships"), "Relationship")) {
    std::string target = attribute(r, "Target");
    target = target.starts_with('/') ? target.substr(1) : "xl/" + target;
    targets[attribute(r, "Id")] = target;
  }

  std::vector<sheet> sheets;
  pugi::xml_document book = file.xml("xl/workbook.xml");
  for (pugi::xml_node s : children(child(child(book, "workbook"), "sheets"), "sheet")) {
    sheet out;
    out.title = attribute(s, "name");
    pugi::xml_document ws = file.xml(targets.at(attribute(s, "id")));
    std::uint64_t row_number = 0;
    for (pugi::xml_node row : children(child(child(ws, "worksheet"), "sheetData"), "row")) {
      std::string r = attribute(row, "r");
      row_number = r.empty() ? row_number + 1 : std::stoull(r);
      auto& cells = out.cells[row_number];
      std::uint64_t column = 0;
      for (pugi::xml_node c : children(row, "c")) {
        std::string ref = attribute(c, "r");
        column = ref.empty() ? column + 1 : column_of(ref);
        std::string type = attribute(c, "t");
        // A cell without a value, such as a placeholder <c/>, is empty.
        if (type != "inlineStr" && !child(c, "v")) continue;
        std::string v = child(c, "v").text().get();
        std::string value;
        if (type.empty() || type == "n") {
          value = "n " + canonical_number(v);
        } else if (type == "b") {
          value = v == "1" ? "b true" : "b false";
        } else if (type == "s") {
          value = "s " + shared.at(std::stoull(v));
        } else if (type == "inlineStr") {
          value = "s " + string_item_text(child(c, "is"));
        } else if (type == "str") {
          value = "s " + v;
        } else {
          value = type + " " + v;
        }
        cells[column] = value;
      }
    }
    sheets.push_back(std::move(out));
  }
  return sheets;
}

// One sheet's cells as "1[n 1|s a] 3[|b true]": rows by number, a missing
// cell as nothing between its bars. Rows without cells are left out, since
// a writer need not list them; the numbers of later rows still show them.
inline std::string dump(const sheet& s) {
  std::string out;
  for (const auto& [row, cells] : s.cells) {
    if (cells.empty()) continue;
    if (!out.empty()) out += ' ';
    out += std::to_string(row) + "[";
    std::uint64_t column = 1;
    for (const auto& [c, value] : cells) {
      for (; column < c; ++column) out += '|';
      out += value;
    }
    out += ']';
  }
  return out;
}

}  // namespace merge_test
