// The files' encodings through the built tool: auto by default, UTF-16 by its mark, every code page by every name against its charmap, the fallback, and the dialogue's hints.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "charmap.h"
#include "dialogue_texts.h"
#include "merge/input_names.h"
#include "tool_runner.h"
#include "unicode/utf8.h"
#include "xlsx_reader.h"

namespace {

using namespace std::string_literals;
using namespace test_support::dialogue_texts;
using e2e::run_tool;
using e2e::scratch_folder;
using test_support::read_cell;

read_cell text(std::string value) { return {"s", std::move(value)}; }
read_cell number(std::string value) { return {"n", std::move(value)}; }

// The cells of each row of sheet `title` of the workbook at `path`.
std::vector<std::vector<read_cell>> rows_of(const std::filesystem::path& path, std::string_view title) {
  std::vector<std::vector<read_cell>> rows;
  for (const auto& sheet : test_support::read_xlsx(path.string()).sheets) {
    if (sheet.title != title) continue;
    for (const auto& row : sheet.rows) {
      rows.emplace_back();
      for (const auto& [column, cell] : row) rows.back().push_back(cell);
    }
  }
  return rows;
}

// `csvmerge OPTIONS -q -o out.xlsx d` in `dir`.
e2e::tool_run merge_into_out(const scratch_folder& dir, std::vector<std::string> options) {
  options.insert(options.end(), {"-q", "-o", "out.xlsx", "d"});
  return run_tool(dir.path(), "", options);
}

// Each name that --encoding takes for a code page, the charmap whose
// characters it must read, and the page's own name in messages: written
// apart from the tool's table.
struct code_page_name {
  std::string name, charmap, label;
};
const code_page_name code_page_names[] = {
    {"windows-1250", "CP1250", "windows-1250"},
    {"cp1250", "CP1250", "windows-1250"},
    {"windows-1251", "CP1251", "windows-1251"},
    {"cp1251", "CP1251", "windows-1251"},
    {"windows-1252", "CP1252", "windows-1252"},
    {"cp1252", "CP1252", "windows-1252"},
    {"windows-1253", "CP1253", "windows-1253"},
    {"cp1253", "CP1253", "windows-1253"},
    {"windows-1254", "CP1254", "windows-1254"},
    {"cp1254", "CP1254", "windows-1254"},
    {"windows-1255", "CP1255", "windows-1255"},
    {"cp1255", "CP1255", "windows-1255"},
    {"windows-1256", "CP1256", "windows-1256"},
    {"cp1256", "CP1256", "windows-1256"},
    {"windows-1257", "CP1257", "windows-1257"},
    {"cp1257", "CP1257", "windows-1257"},
    {"windows-1258", "CP1258", "windows-1258"},
    {"cp1258", "CP1258", "windows-1258"},
    {"iso-8859-1", "ISO-8859-1", "iso-8859-1"},
    {"iso8859-1", "ISO-8859-1", "iso-8859-1"},
    {"latin-1", "ISO-8859-1", "iso-8859-1"},
    {"latin1", "ISO-8859-1", "iso-8859-1"},
    {"iso-8859-2", "ISO-8859-2", "iso-8859-2"},
    {"iso8859-2", "ISO-8859-2", "iso-8859-2"},
    {"latin-2", "ISO-8859-2", "iso-8859-2"},
    {"latin2", "ISO-8859-2", "iso-8859-2"},
    {"iso-8859-15", "ISO-8859-15", "iso-8859-15"},
    {"iso8859-15", "ISO-8859-15", "iso-8859-15"},
    {"latin-9", "ISO-8859-15", "iso-8859-15"},
    {"latin9", "ISO-8859-15", "iso-8859-15"},
    {"koi8-r", "KOI8-R", "koi8-r"},
    {"koi8r", "KOI8-R", "koi8-r"},
    {"koi8-u", "KOI8-U", "koi8-u"},
    {"koi8u", "KOI8-U", "koi8-u"},
    {"mac-roman", "MACINTOSH", "mac-roman"},
    {"macroman", "MACINTOSH", "mac-roman"},
    {"macintosh", "MACINTOSH", "mac-roman"},
    {"mac", "MACINTOSH", "mac-roman"},
    {"ibm850", "IBM850", "ibm850"},
    {"ibm-850", "IBM850", "ibm850"},
    {"cp850", "IBM850", "ibm850"},
};

// Every code page name is tried: none that the tool takes is left out.
TEST(Encodings, EveryCodePageNameIsTried) {
  std::set<std::string> taken;
  for (const auto& e : merge::encoding_names) {
    if (merge::code_page_of(e.encoding)) taken.insert(std::string(e.name));
  }
  std::set<std::string> tried;
  for (const auto& c : code_page_names) tried.insert(c.name);
  EXPECT_EQ(tried, taken);
}

// A file that holds every byte a code page defines beyond ASCII, one field
// each, reads back as the charmap's characters, under every name of the page
// (upper case too); a byte that it leaves undefined fails with its line.
TEST(Encodings, EveryByteOfEveryCodePageByEveryName) {
  for (const auto& [name, charmap, label] : code_page_names) {
    SCOPED_TRACE(name);
    const std::map<unsigned char, char32_t> characters = test_support::charmap_bytes(charmap);
    std::string file;
    std::vector<read_cell> expected;
    std::string undefined;
    for (unsigned byte = 0x80; byte < 0x100; ++byte) {
      const auto found = characters.find(static_cast<unsigned char>(byte));
      if (found == characters.end()) {
        undefined += static_cast<char>(byte);
        continue;
      }
      if (!file.empty()) file += ',';
      file += static_cast<char>(byte);
      std::string utf8;
      unicode::append_utf8(utf8, found->second);
      expected.push_back(text(utf8));
    }
    file += "\n";
    scratch_folder dir("code-page");
    dir.write("d/a.csv", file);
    std::string spelled = name;
    if (name.size() % 2 == 0) {
      for (char& c : spelled) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    const auto run = merge_into_out(dir, {"--encoding", spelled});
    EXPECT_EQ(run.err, "");
    ASSERT_EQ(run.exit_status, 0);
    EXPECT_EQ(rows_of(dir.path() / "out.xlsx", "a"), std::vector<std::vector<read_cell>>{expected});
    if (!undefined.empty()) {
      scratch_folder bad("code-page-undefined");
      bad.write("d/a.csv", "ok\nx," + undefined.substr(0, 1) + "\n");
      const auto refused = merge_into_out(bad, {"--encoding", name});
      char hex[8];
      std::snprintf(hex, sizeof hex, "0x%02X", static_cast<unsigned char>(undefined[0]));
      EXPECT_EQ(refused.err, "csvmerge: d/a.csv:2: field 2: byte " + std::string(hex) + " is undefined in " +
                                 label + "\n");
      EXPECT_EQ(refused.exit_status, 1);
    }
  }
}

const std::string le_mark = "\xFF\xFE";
const std::string be_mark = "\xFE\xFF";

// `ascii` in UTF-16, each byte a unit.
std::string utf16(std::string_view ascii, bool big_endian) {
  std::string units;
  for (const char c : ascii) {
    units += big_endian ? '\0' : c;
    units += big_endian ? c : '\0';
  }
  return units;
}

// The defaults read ASCII and UTF-8, a UTF-8 mark skipped, and UTF-16 by
// its mark, with and without a last line end; what they cannot read fails
// with its line and bytes and names the way through.
TEST(Encodings, AutoReadsByTheStart) {
  const std::vector<std::vector<read_cell>> a_b_1 = {{text("a"), text("b")}, {number("1")}};
  const struct {
    std::vector<std::string> options;
    std::string file;
    std::vector<std::vector<read_cell>> rows;
    std::string err;  // after "csvmerge: ", for a failure
  } cases[] = {
      {{}, "a,b\n1\n", a_b_1, ""},
      {{}, "caf\xC3\xA9,\xE2\x82\xAC" "5\n", {{text("caf\xC3\xA9"), text("\xE2\x82\xAC" "5")}}, ""},
      {{}, "\xEF\xBB\xBF" "a,b\r\n1\r\n", a_b_1, ""},
      {{}, le_mark + utf16("a,b\r\n1\r\n", false), a_b_1, ""},
      {{}, le_mark + utf16("a,b\n1", false), a_b_1, ""},
      {{}, be_mark + utf16("a,b\n1\n", true), a_b_1, ""},
      {{}, be_mark + utf16("a,b\r1", true), a_b_1, ""},
      {{}, le_mark + "\xE9\0,\0\x3D\xD8\x00\xDE\n\0"s, {{text("\xC3\xA9"), text("\xF0\x9F\x98\x80")}}, ""},
      {{"--encoding", "utf-16"}, be_mark + utf16("a,b\n1\n", true), a_b_1, ""},
      {{"--encoding", "utf-16le"}, utf16("a,b\n1\n", false), a_b_1, ""},
      {{"--encoding", "UTF16BE"}, utf16("a,b\n1", true), a_b_1, ""},
      // The Unicode encodings' aliases.
      {{"--encoding", "utf8"}, "\xEF\xBB\xBF" "a,b\n1\n", a_b_1, ""},
      {{"--encoding", "US-ASCII"}, "a,b\n1\n", a_b_1, ""},
      {{"--encoding", "utf16"}, le_mark + utf16("a,b\n1\n", false), a_b_1, ""},
      {{"--encoding", "utf16le"}, utf16("a,b\n1\n", false), a_b_1, ""},
      {{"--encoding", "Auto"}, be_mark + utf16("a,b\n1\n", true), a_b_1, ""},
      // What they cannot read.
      {{}, "ok\nx,caf\xE9\n", {}, "d/a.csv:2: field 2: bytes 0xE9 0x0A are not UTF-8" + not_utf8_hint},
      {{}, le_mark + utf16("a\n\"b\n", false) + "\x00\xDC"s + utf16("\"\n", false), {},
       "d/a.csv:2: field 1: bytes 0x00 0xDC on line 3 are not UTF-16LE (an unpaired surrogate)"},
      {{}, be_mark + utf16("a\n", true) + "\xD8\x3D" + utf16("b", true), {},
       "d/a.csv:2: field 1: bytes 0xD8 0x3D 0x00 0x62 are not UTF-16BE (an unpaired surrogate)"},
      {{}, le_mark + utf16("a\n", false) + "b", {},
       "d/a.csv:2: field 1: byte 0x62 is not UTF-16LE (the file ends within a character)"},
      {{"--encoding", "utf-16"}, utf16("a\n", false), {},
       "d/a.csv: the file has no UTF-16 byte-order mark; read it as utf-16le or utf-16be"},
      {{}, le_mark + "\0\0a\0\0\0\n\0\0\0"s, {},
       "d/a.csv: the file starts with a UTF-32 byte-order mark; csvmerge reads UTF-8 and UTF-16, not UTF-32"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.file));
    scratch_folder dir("auto");
    dir.write("d/a.csv", c.file);
    const auto run = merge_into_out(dir, c.options);
    if (c.err.empty()) {
      EXPECT_EQ(run.err, "");
      ASSERT_EQ(run.exit_status, 0);
      EXPECT_EQ(rows_of(dir.path() / "out.xlsx", "a"), c.rows);
    } else {
      EXPECT_EQ(run.err, "csvmerge: " + c.err + "\n");
      EXPECT_EQ(run.exit_status, 1);
      EXPECT_EQ(scratch_folder::names_in(dir.path() / "d"), (std::vector<std::string>{"a.csv"}));
    }
  }
}

// Merging today's files with the new default gives the workbook that ASCII
// gave, byte for byte.
TEST(Encodings, AsciiFilesMergeAsBefore) {
  scratch_folder dir("same");
  dir.write("d/a.csv", "1,x,3.25\r\nTrue,None,\"q,\"\"uoted\"\"\"\r\n\r\n-7, 7,'caf\\xe9'\r\n");
  dir.write("d/b.csv", "0x1F,1e400,1_000\n");
  const auto automatic = run_tool(dir.path(), "", {"-q", "-o", "auto.xlsx", "d"});
  const auto ascii = run_tool(dir.path(), "", {"-q", "--encoding", "ascii", "-o", "ascii.xlsx", "d"});
  ASSERT_EQ(automatic.exit_status, 0) << automatic.err;
  ASSERT_EQ(ascii.exit_status, 0) << ascii.err;
  const auto bytes = [&](const char* name) {
    std::ifstream in(dir.path() / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  EXPECT_FALSE(bytes("auto.xlsx").empty());
  EXPECT_EQ(bytes("auto.xlsx"), bytes("ascii.xlsx"));
}

// A folder of mixed encodings merges with the fallback: each file that is
// not UTF-8 is read in it and named on standard error, the others by their
// own encoding.
TEST(Encodings, FallbackForAMixedFolder) {
  scratch_folder dir("mixed");
  dir.write("d/utf8.csv", "caf\xC3\xA9\n");
  dir.write("d/marked.csv", "\xEF\xBB\xBF" "na\xC3\xAFve\n");
  dir.write("d/utf16.csv", le_mark + "\xE9\0\n\0"s);
  dir.write("d/ascii.csv", "plain\n");
  dir.write("d/cp1252.csv", "caf\xE9,\x80" "5\n");
  const auto run = merge_into_out(dir, {"--fallback-encoding", "cp1252"});
  EXPECT_EQ(run.err, "csvmerge: d/cp1252.csv: not UTF-8, read as windows-1252\n");
  ASSERT_EQ(run.exit_status, 0);
  const auto book = dir.path() / "out.xlsx";
  EXPECT_EQ(rows_of(book, "utf8"), std::vector<std::vector<read_cell>>{{text("caf\xC3\xA9")}});
  EXPECT_EQ(rows_of(book, "marked"), std::vector<std::vector<read_cell>>{{text("na\xC3\xAFve")}});
  EXPECT_EQ(rows_of(book, "utf16"), std::vector<std::vector<read_cell>>{{text("\xC3\xA9")}});
  EXPECT_EQ(rows_of(book, "ascii"), std::vector<std::vector<read_cell>>{{text("plain")}});
  EXPECT_EQ(rows_of(book, "cp1252"),
            (std::vector<std::vector<read_cell>>{{text("caf\xC3\xA9"), text("\xE2\x82\xAC" "5")}}));

  // Without it, the first file that is not UTF-8 fails, naming the option.
  const auto without = merge_into_out(dir, {});
  EXPECT_EQ(without.err, "csvmerge: d/cp1252.csv:1: field 1: bytes 0xE9 0x2C are not UTF-8" + not_utf8_hint + "\n");
  EXPECT_EQ(without.exit_status, 1);

  // A check lists the file read in the fallback too.
  const auto check = run_tool(dir.path(), "", {"--check", "--fallback-encoding", "latin1", "d"});
  EXPECT_EQ(check.err, "csvmerge: d/cp1252.csv: not UTF-8, read as iso-8859-1\n"
                       "csvmerge: checked 5 files: no failures\n");
  EXPECT_EQ(check.exit_status, 0);
}

// A file read in the fallback may still hold a byte that the code page
// leaves undefined: the merge fails there, and the line that says how the
// file was read comes first.
TEST(Encodings, FallbackFailsOnAnUndefinedByte) {
  scratch_folder dir("fallback-undefined");
  dir.write("d/a.csv", "caf\xE9\n\x81\n");
  const auto run = merge_into_out(dir, {"--fallback-encoding", "windows-1252"});
  EXPECT_EQ(run.err, "csvmerge: d/a.csv: not UTF-8, read as windows-1252\n"
                     "csvmerge: d/a.csv:2: field 1: byte 0x81 is undefined in windows-1252\n");
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(scratch_folder::names_in(dir.path() / "d"), (std::vector<std::string>{"a.csv"}));
}

// The dialogue reads ASCII as ever; a failure at bytes beyond it says what
// they are and names the way through, the place as before.
TEST(Encodings, DialogueNamesTheWayThrough) {
  const struct {
    std::string file;
    std::string message;
  } cases[] = {
      {"\xEF\xBB\xBF" "a,b\n",
       "s.csv: line 1, field 1: byte 0xEF is not ASCII: the file starts with a UTF-8 byte-order mark" +
           unicode_hint},
      {"1,2\n3,caf\xC3\xA9\n", "s.csv: line 2, field 2: byte 0xC3 is not ASCII: 0xC3 0xA9 is U+00E9 in UTF-8" +
                                   unicode_hint},
      {le_mark + utf16("a\n", false),
       "s.csv: line 1, field 1: byte 0xFF is not ASCII: the file starts with a UTF-16 byte-order mark" +
           unicode_hint},
      {"1\nx,caf\xE9\n", "s.csv: line 2, field 2: byte 0xE9 is not ASCII, nor UTF-8" + code_page_hint},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    scratch_folder dir("dialogue-hint");
    dir.write("s.csv", c.file);
    const auto run = run_tool(dir.path(), dir.path().string() + "\n");
    EXPECT_EQ(run.out, prompt + error_prefix + c.message + "\n" + prompt);
    EXPECT_EQ(scratch_folder::names_in(dir.path()), (std::vector<std::string>{"s.csv"}));
  }
}

}  // namespace
