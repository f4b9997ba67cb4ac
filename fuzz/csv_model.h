// A second reading of comma-separated text for the fuzz targets: the rules
// written out plainly, one byte at a time over the whole input, with none of
// the production reader's states, runs or buffers. The targets hold the two
// side by side; and the way their findings show bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

using record = std::vector<std::string>;

struct csv_reading {
  std::vector<record> records;
  // The input holds a byte beyond ASCII: reading fails there, and `records`
  // holds the records that a line end completed before that byte.
  bool not_ascii = false;
  // The line on which a quoted field opened that the input ended in; 0: none.
  std::uint64_t unclosed_quote_line = 0;
};

// Records end at CR LF, a lone CR or a lone LF; a field that begins with a
// double quote runs to the next undoubled quote, "" inside being one quote
// and every line end inside one LF; bytes after the closing quote join the
// field up to the next comma or line end; an empty line is a record without
// fields; the input may end without a line end, also inside quotes.
// With `beyond_ascii`, bytes from 0x80 on are ordinary bytes (the reading
// of UTF-8, or of a code page before its bytes are decoded), and never stop
// the reading.
inline csv_reading read_csv_model(std::string_view input, bool beyond_ascii = false) {
  csv_reading out;
  std::size_t stop = 0;
  while (stop < input.size() && (beyond_ascii || static_cast<unsigned char>(input[stop]) < 0x80)) ++stop;
  out.not_ascii = stop != input.size();
  const std::string_view text = input.substr(0, stop);

  std::size_t i = 0;
  const std::size_t n = text.size();
  std::uint64_t line = 1;
  auto is_line_end = [&](std::size_t k) { return text[k] == '\r' || text[k] == '\n'; };
  // Steps over the line end at i (CR LF counts once).
  auto skip_line_end = [&] {
    if (text[i] == '\r' && i + 1 < n && text[i + 1] == '\n') ++i;
    ++i;
    ++line;
  };

  while (i < n) {
    record r;
    if (is_line_end(i)) {  // an empty line
      skip_line_end();
      out.records.push_back(r);
      continue;
    }
    bool ended_by_line_end = false;
    for (;;) {  // one field per turn, i at its first byte (or at the end)
      std::string field;
      if (i < n && text[i] == '"') {
        ++i;
        const std::uint64_t opened = line;
        bool closed = false;
        while (i < n) {
          if (text[i] == '"') {
            if (i + 1 < n && text[i + 1] == '"') {
              field += '"';
              i += 2;
              continue;
            }
            ++i;
            closed = true;
            break;
          }
          if (is_line_end(i)) {
            field += '\n';
            skip_line_end();
            continue;
          }
          field += text[i++];
        }
        if (!closed) out.unclosed_quote_line = opened;
      }
      while (i < n && text[i] != ',' && !is_line_end(i)) field += text[i++];
      r.push_back(field);
      if (i == n) break;
      if (text[i] == ',') {
        ++i;
        continue;  // a comma at the very end still leaves an empty last field
      }
      skip_line_end();
      ended_by_line_end = true;
      break;
    }
    // Where a byte beyond ASCII follows, a record that no line end completed
    // is never read.
    if (ended_by_line_end || !out.not_ascii) out.records.push_back(r);
  }
  return out;
}

// Bytes as a finding shows them: printable ASCII as it is, every other byte
// as \xHH, so that a report is one readable line.
inline std::string show_bytes(std::string_view bytes) {
  static constexpr char hex[] = "0123456789abcdef";
  std::string out;
  for (char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 0x20 && c < 0x7f) {
      out += ch;
    } else {
      out += "\\x";
      out += hex[c >> 4];
      out += hex[c & 0xF];
    }
  }
  return out;
}

}  // namespace fuzz
