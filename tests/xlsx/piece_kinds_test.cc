// What the writer says each compressed piece is, and that the package
// compresses it so: a worksheet piece of which at least one part in
// text_rich_share is text inline in its cells goes through the text-rich
// sheet's codec, every other one through the sheet's, the shared strings
// through theirs, the closing tags through the small parts'. The saved
// entry's raw deflate is cut at the ends of its pieces (the empty stored
// block that ends each one) and each piece's XML compressed again.
#include <gtest/gtest.h>
#include <zip.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "package_reader.h"
#include "xlsx/shared_strings.h"
#include "xlsx/workbook.h"
#include "xlsx/worksheet.h"
#include "zip/deflate_codec.h"
#include "zip/deflate_policy.h"

namespace {

using package::piece_kind;
using xlsx::status;

// The raw deflate of one entry, as it stands in the archive.
std::string compressed_entry(const std::filesystem::path& archive, const char* name) {
  int error = 0;
  zip_t* z = zip_open(archive.string().c_str(), ZIP_RDONLY, &error);
  if (z == nullptr) throw std::runtime_error("libzip cannot open the workbook");
  zip_stat_t st;
  if (zip_stat(z, name, 0, &st) != 0) throw std::runtime_error(std::string("no entry ") + name);
  std::string bytes(st.comp_size, '\0');
  zip_file_t* f = zip_fopen(z, name, ZIP_FL_COMPRESSED);
  if (f == nullptr || zip_fread(f, bytes.data(), bytes.size()) != static_cast<zip_int64_t>(bytes.size())) {
    throw std::runtime_error("libzip cannot read the entry");
  }
  zip_fclose(f);
  zip_close(z);
  return bytes;
}

struct piece {
  std::string compressed;
  std::string xml;
};

// Cuts a stream of joined pieces after each empty stored block that is not
// final (where a piece ends on a byte boundary), inflating it block by block
// with zlib.
std::vector<piece> pieces_of(const std::string& stream) {
  z_stream z;
  std::memset(&z, 0, sizeof z);
  EXPECT_EQ(inflateInit2(&z, -15), Z_OK);
  std::string xml(64 << 20, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.data()));
  z.avail_in = static_cast<uInt>(stream.size());
  z.next_out = reinterpret_cast<Bytef*>(xml.data());
  z.avail_out = static_cast<uInt>(xml.size());
  std::vector<piece> pieces;
  std::size_t in_start = 0, out_start = 0;
  const auto bit = [&](std::size_t at) { return (static_cast<unsigned char>(stream[at / 8]) >> (at % 8)) & 1; };
  for (;;) {
    const int rc = inflate(&z, Z_BLOCK);
    if (rc == Z_STREAM_END) break;
    EXPECT_EQ(rc, Z_OK) << (z.msg ? z.msg : "");
    if (rc != Z_OK) break;
    if (!(z.data_type & 128) || (z.data_type & 64)) continue;  // inside a block, or in the last
    // Before a block header: is it a stored block, not final, of no bytes?
    const std::size_t at = z.total_in * 8 - (z.data_type & 63);
    if (at / 8 + 6 > stream.size() || bit(at) != 0 || bit(at + 1) != 0 || bit(at + 2) != 0) continue;
    const std::size_t aligned = (at + 3 + 7) / 8;
    if (stream.compare(aligned, 4, std::string("\x00\x00\xFF\xFF", 4)) != 0) continue;
    pieces.push_back({stream.substr(in_start, aligned + 4 - in_start),
                      xml.substr(out_start, z.total_out - out_start)});
    in_start = aligned + 4;
    out_start = z.total_out;
  }
  pieces.push_back({stream.substr(in_start), xml.substr(out_start, z.total_out - out_start)});
  inflateEnd(&z);
  return pieces;
}

// Bytes of the texts inline in the cells of a piece of worksheet XML.
std::size_t inline_text_bytes(std::string_view xml) {
  std::size_t bytes = 0;
  for (std::size_t at = 0; (at = xml.find("<is><t>", at)) != std::string_view::npos;) {
    at += 7;
    const std::size_t end = xml.find("</t>", at);
    bytes += (end == std::string_view::npos ? xml.size() : end) - at;
  }
  return bytes;
}

std::string compressed_again(piece_kind kind, std::string_view xml, bool last) {
  return std::string(package::make_deflater(package::codec_for(kind))->compress(xml, last));
}

// A text of `length` letters, different for each `n`.
std::string text(std::size_t n, std::size_t length) {
  std::string t(1, 't');
  t += std::to_string(n);
  for (std::size_t i = t.size(); i < length; ++i) t += static_cast<char>('a' + (n * 7 + i * 13) % 26);
  return t;
}

TEST(PieceKinds, EachPieceGoesThroughTheCodecOfItsKind) {
  xlsx_test::temporary_folder folder;
  const std::filesystem::path path = folder.path() / "kinds.xlsx";
  {
    xlsx::workbook book;
    xlsx::sheet_writer sheet = book.starting_sheet();
    std::size_t n = 0;
    // Distinct texts that fill the shared strings to their limit of bytes:
    // every later new text goes inline.
    constexpr std::size_t shared_length = 4000;
    static_assert(shared_length < xlsx::shared_strings::long_text_bytes);
    for (std::size_t i = 0; i <= xlsx::shared_strings::max_bytes / shared_length; ++i) {
      ASSERT_EQ(sheet.begin_row(), status::ok);
      ASSERT_EQ(sheet.add_text(text(n++, shared_length)), status::ok);
    }
    const auto rows = [&](int count, std::size_t text_length, int numbers) {
      for (int r = 0; r < count; ++r) {
        ASSERT_EQ(sheet.begin_row(), status::ok);
        for (int i = 0; i < numbers; ++i) ASSERT_EQ(sheet.add_number(r * 31 + i), status::ok);
        if (text_length != 0) {
          ASSERT_EQ(sheet.add_text(text(n++, text_length)), status::ok);
        }
      }
    };
    rows(40000, 0, 4);    // numbers alone
    rows(2000, 2000, 2);  // nearly all inline text
    rows(8000, 100, 6);   // inline text, but well under half of the XML
    rows(8000, 270, 6);   // just over half inline text
    rows(8000, 250, 6);   // just under half
    rows(20000, 0, 3);
    book.save(path);
  }

  std::size_t kinds_seen[package::piece_kind_count] = {};
  const std::vector<piece> sheet = pieces_of(compressed_entry(path, "xl/worksheets/sheet1.xml"));
  ASSERT_GT(sheet.size(), 8u);
  for (std::size_t i = 0; i + 1 < sheet.size(); ++i) {
    const piece& p = sheet[i];
    const std::size_t text_bytes = inline_text_bytes(p.xml);
    SCOPED_TRACE("piece " + std::to_string(i) + " of " + std::to_string(p.xml.size()) + " bytes, " +
                 std::to_string(text_bytes) + " of them inline text");
    const piece_kind kind = text_bytes * xlsx::worksheet::text_rich_share >= p.xml.size()
                                ? piece_kind::text_rich_sheet
                                : piece_kind::sheet;
    ++kinds_seen[static_cast<int>(kind)];
    EXPECT_TRUE(compressed_again(kind, p.xml, false) == p.compressed);
  }
  // The last piece is the closing tags alone.
  EXPECT_EQ(sheet.back().xml, "</sheetData></worksheet>");
  EXPECT_TRUE(compressed_again(piece_kind::small_part, sheet.back().xml, true) ==
              sheet.back().compressed);
  // Both kinds of worksheet piece were among them, the case that is not
  // text-rich for all its inline text included.
  EXPECT_GE(kinds_seen[static_cast<int>(piece_kind::sheet)], 4u);
  EXPECT_GE(kinds_seen[static_cast<int>(piece_kind::text_rich_sheet)], 3u);

  const std::vector<piece> strings = pieces_of(compressed_entry(path, "xl/sharedStrings.xml"));
  ASSERT_GE(strings.size(), 5u);  // four MiB of texts and the closing tag
  for (std::size_t i = 0; i + 1 < strings.size(); ++i) {
    SCOPED_TRACE("shared strings piece " + std::to_string(i));
    EXPECT_TRUE(compressed_again(piece_kind::shared_strings, strings[i].xml, false) ==
                strings[i].compressed);
  }
  EXPECT_TRUE(compressed_again(piece_kind::small_part, strings.back().xml, true) ==
              strings.back().compressed);
}

}  // namespace
