// Test helpers: read a saved package with libzip (never with our own code)
// and look at its files.
#pragma once

#include <zip.h>

#include <pugixml.hpp>

#include "scratch_folder.h"
#include "xlsx_reader.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace xlsx_test {

// The entries of an archive, in central directory order: name and content.
using entries = std::vector<std::pair<std::string, std::string>>;

// Reads every entry of a zip archive held in memory; throws on any error
// libzip reports, consistency checks included.
inline entries read_zip(const std::string& archive) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(archive.data(), archive.size(), 0, &error);
  if (source == nullptr) throw std::runtime_error(zip_error_strerror(&error));
  zip_t* z = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
  if (z == nullptr) {
    std::string message = zip_error_strerror(&error);
    zip_source_free(source);
    throw std::runtime_error("libzip: " + message);
  }
  entries result;
  const zip_int64_t n = zip_get_num_entries(z, 0);
  for (zip_int64_t i = 0; i < n; ++i) {
    zip_stat_t st;
    if (zip_stat_index(z, i, 0, &st) != 0) throw std::runtime_error("libzip: stat");
    std::string content(st.size, '\0');
    zip_file_t* f = zip_fopen_index(z, i, 0);
    if (f == nullptr) throw std::runtime_error(std::string("libzip: ") + zip_strerror(z));
    zip_int64_t got = content.empty() ? 0 : zip_fread(f, content.data(), content.size());
    // A final read checks the CRC.
    char extra;
    zip_int64_t more = zip_fread(f, &extra, 1);
    zip_fclose(f);
    if (got != static_cast<zip_int64_t>(content.size()) || more != 0) {
      throw std::runtime_error(std::string("libzip: read ") + st.name);
    }
    result.emplace_back(st.name, std::move(content));
  }
  zip_close(z);
  return result;
}

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline entries read_package(const std::filesystem::path& path) {
  return read_zip(read_file(path));
}

// The content of one entry; throws if there is none.
inline const std::string& part(const entries& e, std::string_view name) {
  for (const auto& [n, content] : e) {
    if (n == name) return content;
  }
  throw std::runtime_error("no part " + std::string(name));
}

// "A" for column 1, "AA" for 27: bijective base 26, written independently
// of the writer (which no longer writes references at all).
inline std::string column_name(std::uint32_t column) {
  std::string name;
  for (; column != 0; column = (column - 1) / 26) {
    name.insert(name.begin(), static_cast<char>('A' + (column - 1) % 26));
  }
  return name;
}

// One worksheet as the independent reader places its cells, with the XML
// nodes themselves for exact checks. Shared texts are looked up.
class sheet_view {
 public:
  sheet_view(const entries& e, std::string_view part_name) {
    const std::string& xml = part(e, part_name);
    if (!sheet_.load_buffer(xml.data(), xml.size())) throw std::runtime_error("malformed sheet");
    for (const auto& [name, content] : e) {
      if (name != "xl/sharedStrings.xml") continue;
      if (!strings_.load_buffer(content.data(), content.size())) {
        throw std::runtime_error("malformed shared strings");
      }
      for (pugi::xml_node si : strings_.child("sst").children("si")) items_.push_back(si);
    }
    const auto rows = sheet_.child("worksheet").child("sheetData").children("row");
    rows_ = static_cast<std::size_t>(std::distance(rows.begin(), rows.end()));
    test_support::for_each_cell(sheet_, [&](std::uint32_t row, std::uint32_t column,
                                            pugi::xml_node c) {
      cells_[column_name(column) + std::to_string(row)] = c;
    });
  }

  const pugi::xml_document& document() const { return sheet_; }
  std::size_t row_elements() const { return rows_; }

  // The <c> element at a reference such as "B3"; an empty node if none.
  pugi::xml_node cell(const std::string& ref) const {
    const auto it = cells_.find(ref);
    return it == cells_.end() ? pugi::xml_node() : it->second;
  }
  // The cells that hold a value (placeholders left out).
  std::size_t value_cells() const {
    std::size_t n = 0;
    for (const auto& [ref, c] : cells_) n += c.first_child() ? 1 : 0;
    return n;
  }

  // The <t> element of a text cell, inline or shared; an empty node for a
  // cell of another type.
  pugi::xml_node text_node(pugi::xml_node c) const {
    const std::string type = c.attribute("t").value();
    if (type == "inlineStr") return c.child("is").child("t");
    if (type == "s") return items_.at(c.child("v").text().as_uint()).child("t");
    return {};
  }
  // The value of a cell as written: a number, "0"/"1", or the text.
  std::string value(const std::string& ref) const {
    const pugi::xml_node c = cell(ref);
    if (pugi::xml_node t = text_node(c)) return t.text().get();
    return c.child("v").text().get();
  }

 private:
  pugi::xml_document sheet_;
  pugi::xml_document strings_;
  std::vector<pugi::xml_node> items_;
  std::map<std::string, pugi::xml_node> cells_;
  std::size_t rows_ = 0;
};

// A fresh folder under the system's temporary folder, removed at the end.
using temporary_folder = test_support::scratch_folder;

}  // namespace xlsx_test
