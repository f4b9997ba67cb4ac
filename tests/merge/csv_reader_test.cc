// The CSV reader (src/merge/csv_reader.cc): records, line numbers, limits, runs at any offset.
#include "merge/csv_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "error_text.h"
#include "unicode/utf16.h"

namespace {

using namespace std::string_literals;

// Each record as a parenthesised list of quoted fields: "('a','b')()('')".
// Control characters and the quote are escaped so every byte shows.
void dump_record(const merge::csv_reader& reader, std::string& out) {
  out += '(';
  for (std::size_t i = 0; i < reader.field_count(); ++i) {
    if (i) out += ',';
    out += '\'';
    for (char c : reader.field(i)) {
      switch (c) {
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\0': out += "\\0"; break;
        case '\\': out += "\\\\"; break;
        case '\'': out += "\\'"; break;
        default: out += c;
      }
    }
    out += '\'';
  }
  out += ')';
}

// Feeds `input` in blocks of `block` bytes (0: all at once) and dumps every
// record, after the line it starts on when `with_lines`: "1('a')3('b')".
// The reader sees the blocks as a file reader would hand them over.
std::string read_all(std::string_view input, std::size_t block, bool with_lines = false,
                     merge::input_encoding encoding = merge::input_encoding::ascii,
                     char delimiter = ',', merge::decoding_hints hints = {}) {
  merge::csv_reader reader("t.csv", encoding, delimiter, {}, hints);
  std::string out;
  const auto take = [&] {
    if (with_lines) out += std::to_string(reader.record_line());
    dump_record(reader, out);
  };
  if (block == 0) block = input.size() + 1;
  for (std::size_t at = 0; at < input.size(); at += block) {
    std::string piece(input.substr(at, block));  // its own buffer: no peeking past it
    std::string_view rest(piece);
    while (reader.read(rest)) take();
    EXPECT_TRUE(rest.empty());
    // A block used up is free for the next one: a field that still pointed
    // into it would show these bytes.
    piece.assign(piece.size(), '#');
  }
  if (reader.finish()) take();
  EXPECT_FALSE(reader.finish());
  return out;
}

constexpr std::size_t block_sizes[] = {0, 1, 2, 3};

struct csv_case {
  std::string input;
  std::string_view records;
};

const csv_case csv_cases[] = {
    // Records and line ends.
    {"", ""},
    {"a", "('a')"},
    {"a,b\n", "('a','b')"},
    {"a,b\r\nc", "('a','b')('c')"},
    {"a\rb", "('a')('b')"},
    {"a\r", "('a')"},
    {"a\n\rb", "('a')()('b')"},
    {"a\r\r\nb", "('a')()('b')"},
    {"a\r\n\r\n", "('a')()"},
    {"\n", "()"},
    {"\r\n", "()"},
    {"\r", "()"},
    {"\n\n1\n", "()()('1')"},
    {"a\n\nb", "('a')()('b')"},
    {"1,2\n3\n4,5,6", "('1','2')('3')('4','5','6')"},
    // Commas and empty fields.
    {"a,\n", "('a','')"},
    {"a,", "('a','')"},
    {",", "('','')"},
    {",,\r\n", "('','','')"},
    {" a , b ", "(' a ',' b ')"},
    {"1, 2, 3", "('1',' 2',' 3')"},
    // Quoted fields.
    {"\"\"", "('')"},
    {"\"\"\n", "('')"},
    {"a,\"\"", "('a','')"},
    {"\"a,b\"", "('a,b')"},
    {"\"a\"\r\nb", "('a')('b')"},
    {"\"a\r\nb\"", "('a\\nb')"},
    {"\"a\rb\",\"c\nd\"", "('a\\nb','c\\nd')"},
    {"\"a\r\r\nb\"", "('a\\n\\nb')"},
    {"\"\r\n\"\r\n", "('\\n')"},
    {"\"a\"\"b\"", "('a\"b')"},
    {"\"\"\"\"", "('\"')"},
    {"\"a\"\"\"", "('a\"')"},
    {"\"\"\"a\"\"\",b", "('\"a\"','b')"},
    // Lenient quoting.
    {"a\"b,c", "('a\"b','c')"},
    {"a\"\"b", "('a\"\"b')"},
    {" \"a,b\"", "(' \"a','b\"')"},
    {"\"a\"b,c", "('ab','c')"},
    {"\"a\"b\"c\"", "('ab\"c\"')"},
    {"\"a\" ,b", "('a ','b')"},
    {"\"\"a", "('a')"},
    // Input ending inside quotes.
    {"\"abc", "('abc')"},
    {"\"abc\n", "('abc\\n')"},
    {"\"abc\r", "('abc\\n')"},
    {"a,\"b", "('a','b')"},
    {"\"a\"", "('a')"},
    {"\"\"\"", "('\"')"},
    // NUL is an ordinary byte, in and out of quotes.
    {"a\0b,\"\0\"\0"s, "('a\\0b','\\0\\0')"},
    {"\0"s, "('\\0')"},
};

TEST(CsvReader, Records) {
  for (const auto& c : csv_cases) {
    for (std::size_t block : block_sizes) {
      SCOPED_TRACE(testing::Message() << "input " << testing::PrintToString(c.input)
                                      << ", block " << block);
      EXPECT_EQ(read_all(c.input, block), c.records);
    }
  }
}

TEST(CsvReader, FieldsStayValidUntilTheNextRecord) {
  // Several records in one block: each is complete on its own, and the
  // rest of the block is left for the next call.
  merge::csv_reader reader("t.csv");
  std::string_view input = "ab,c\nd\n";
  ASSERT_TRUE(reader.read(input));
  EXPECT_EQ(input, "d\n");
  ASSERT_EQ(reader.field_count(), 2u);
  EXPECT_EQ(reader.field(0), "ab");
  EXPECT_EQ(reader.field(1), "c");
  ASSERT_TRUE(reader.read(input));
  ASSERT_EQ(reader.field_count(), 1u);
  EXPECT_EQ(reader.field(0), "d");
  EXPECT_FALSE(reader.read(input));
  EXPECT_FALSE(reader.finish());
}

// The message of the run_error that reading `input` throws.
std::string read_error(std::string_view input, std::size_t block,
                       merge::input_encoding encoding = merge::input_encoding::ascii,
                       merge::decoding_hints hints = {}) {
  return test_support::error_text([&] { read_all(input, block, false, encoding, ',', hints); });
}

struct error_case {
  std::string input;
  std::string_view message;
};

const error_case error_cases[] = {
    {"a\xC3\xA9", "t.csv: line 1, field 1: byte 0xC3 is not ASCII"},
    {"\xEF\xBB\xBF" "a,b", "t.csv: line 1, field 1: byte 0xEF is not ASCII"},
    {"a,\x80", "t.csv: line 1, field 2: byte 0x80 is not ASCII"},
    {"1,2,,\"4\",x\xC3", "t.csv: line 1, field 5: byte 0xC3 is not ASCII"},
    {"a\nb\r\nc\rd\xFF", "t.csv: line 4, field 1: byte 0xFF is not ASCII"},
    {"\n\n\n\xA0", "t.csv: line 4, field 1: byte 0xA0 is not ASCII"},
    // Line ends inside quotes count as lines too; the record's first line
    // places it, and the byte's own line is added.
    {"\"a\r\nb\rc\nd\x80\"", "t.csv: line 1, field 1: byte 0x80 on line 4 is not ASCII"},
    {"a,b\n\"x\ny\",\"\n\xC3\"", "t.csv: line 2, field 2: byte 0xC3 on line 4 is not ASCII"},
    {"\"a\nb\"\nc,\xC3", "t.csv: line 3, field 2: byte 0xC3 is not ASCII"},
    {"\"a\"\x9F", "t.csv: line 1, field 1: byte 0x9F is not ASCII"},
    {"x\r\n\"\xC3\"", "t.csv: line 2, field 1: byte 0xC3 is not ASCII"},
};

TEST(CsvReader, NonAsciiByteFails) {
  for (const auto& c : error_cases) {
    for (std::size_t block : block_sizes) {
      SCOPED_TRACE(testing::Message() << "input " << testing::PrintToString(c.input)
                                      << ", block " << block);
      EXPECT_EQ(read_error(c.input, block), c.message);
    }
  }
}

// Long runs are scanned many bytes at a time: every byte that ends a run
// must be found at every offset within them, and in blocks cut anywhere.
TEST(CsvReader, RunsEndAtEveryOffset) {
  for (std::size_t length = 1; length < 40; ++length) {
    const std::string a(length, 'a');
    const std::string b(40 - length, 'b');
    const struct {
      std::string input;
      std::string records;
    } cases[] = {
        {a + "," + b + "\n" + a, "('" + a + "','" + b + "')('" + a + "')"},
        {a + "\r\n" + b, "('" + a + "')('" + b + "')"},
        {a + "\r" + b + ",", "('" + a + "')('" + b + "','')"},
        {a + "\n\n" + b, "('" + a + "')()('" + b + "')"},
        {"\"" + a + "\"\"" + b + "\",x", "('" + a + "\"" + b + "','x')"},
        {"\"" + a + ",\r\n" + b + "\"" + a, "('" + a + ",\\n" + b + a + "')"},
        {"\"" + a + "\"" + b + "\n", "('" + a + b + "')"},
    };
    for (const auto& c : cases) {
      for (std::size_t block : {0, 1, 7, 16, 17}) {
        SCOPED_TRACE(testing::Message() << "input " << testing::PrintToString(c.input)
                                        << ", block " << block);
        EXPECT_EQ(read_all(c.input, block), c.records);
      }
    }
    for (const std::string& input : {a + "\x80" + b, "\"" + a + "\xFF" + b + "\"",
                                     "x," + a + "\xC3"}) {
      SCOPED_TRACE(testing::PrintToString(input));
      const std::string field = input[0] == 'x' ? "2" : "1";
      const char* byte = input.find('\x80') != std::string::npos   ? "0x80"
                         : input.find('\xFF') != std::string::npos ? "0xFF"
                                                                    : "0xC3";
      EXPECT_EQ(read_error(input, 0),
                "t.csv: line 1, field " + field + ": byte " + byte + " is not ASCII");
    }
  }
}

TEST(CsvReader, RecordLines) {
  const csv_case cases[] = {
      {"a\nb\n", "1('a')2('b')"},
      {"a\nb", "1('a')2('b')"},
      {"\"x\ny\",z\nw", "1('x\\ny','z')3('w')"},
      {"\r\n\r\nq", "1()2()3('q')"},
      {"a\r\rb", "1('a')2()3('b')"},
      {"\"1\r\n2\r3\n4\"\n5", "1('1\\n2\\n3\\n4')5('5')"},
      {"a,\"\n\n\"", "1('a','\\n\\n')"},
  };
  for (const auto& c : cases) {
    for (std::size_t block : block_sizes) {
      SCOPED_TRACE(testing::Message() << "input " << testing::PrintToString(c.input)
                                      << ", block " << block);
      EXPECT_EQ(read_all(c.input, block, true), c.records);
    }
  }
}

TEST(CsvReader, UnclosedQuoteLine) {
  // The line of the quote that opened a field the input ended in; 0 when
  // every quoted field was closed, also by the very last byte.
  const struct {
    std::string input;
    std::uint64_t line;
  } cases[] = {
      {"a,\"b", 1},
      {"\"", 1},
      {"a\nb\n\"x,y\nz\n", 3},
      {"\"a\"\n\"b\r\n\r\nc", 2},
      {"\"a\r", 1},
      {"\"x\ny\",\"\n", 2},  // the second field opens on line 2
      {"\"a\"\"", 1},        // a doubled quote keeps the field open
      {"", 0},
      {"a\"b", 0},            // a quote inside a field is ordinary
      {"\"a\"", 0},
      {"\"a\"\"\"", 0},
      {"\"a\nb\"\nc", 0},
      {"\"a\"x", 0},
  };
  for (const auto& c : cases) {
    for (std::size_t block : block_sizes) {
      SCOPED_TRACE(testing::Message() << "input " << testing::PrintToString(c.input)
                                      << ", block " << block);
      merge::csv_reader reader("t.csv");
      const std::size_t size = block == 0 ? c.input.size() + 1 : block;
      for (std::size_t at = 0; at < c.input.size(); at += size) {
        const std::string piece = c.input.substr(at, size);
        std::string_view rest(piece);
        while (reader.read(rest)) {
        }
      }
      reader.finish();
      EXPECT_EQ(reader.unclosed_quote_line(), c.line);
    }
  }
}

TEST(CsvReader, FieldLengthLimit) {
  const std::string longest(merge::max_field_length, 'x');
  const std::string too_long = "t.csv: line 2, field 1: a field is longer than 1 MiB";
  for (std::size_t block : {std::size_t{0}, std::size_t{1}, std::size_t{4096}}) {
    SCOPED_TRACE(testing::Message() << "block " << block);
    // The longest field is allowed, plain or quoted (a doubled quote counts once).
    EXPECT_EQ(read_all("a\n" + longest + ",b", block), "('a')('" + longest + "','b')");
    EXPECT_EQ(read_all("a\n\"" + longest.substr(1) + "\"\"\"", block),
              "('a')('" + longest.substr(1) + "\"')");
    // One byte more fails, wherever that byte comes from.
    EXPECT_EQ(read_error("a\n" + longest + "y,b", block), too_long);
    EXPECT_EQ(read_error("a\n\"" + longest + "\"\"\"", block), too_long);
    EXPECT_EQ(read_error("a\n\"" + longest + "\"y", block), too_long);
    EXPECT_EQ(read_error("a\n\"" + longest + "\r\n\"", block), too_long);
  }
}

}  // namespace

namespace {

// A record is held whole until its row is written, so its fields together
// are bounded too: exactly max_record_length bytes pass, one more fails,
// wherever it comes from. The record is fed as fields of max_field_length,
// as many as fill max_record_length, each in the pieces given, without a
// copy of the whole.
TEST(CsvReader, RecordLengthLimit) {
  static_assert(merge::max_record_length % merge::max_field_length == 0,
                "the widest record is whole fields of the longest length");
  const std::size_t count = merge::max_record_length / merge::max_field_length;
  const std::string longest(merge::max_field_length, 'x');
  // Feeds "a\n", the widest record and `tail`; returns the total length of
  // the last record's fields.
  const auto feed = [&](std::string_view tail, std::size_t piece) {
    merge::csv_reader reader("t.csv");
    std::size_t total = 0;
    const auto read = [&](std::string_view input) {
      while (reader.read(input)) {
        total = 0;
        for (std::size_t i = 0; i < reader.field_count(); ++i) total += reader.field(i).size();
      }
    };
    read("a\n");
    for (std::size_t i = 0; i < count; ++i) {
      if (i != 0) read(",");
      for (std::size_t at = 0; at < longest.size(); at += piece) {
        read(std::string_view(longest).substr(at, piece));
      }
    }
    read(tail);
    if (reader.finish()) read("");
    return total;
  };
  const auto feed_error = [&](std::string_view tail, std::size_t piece) {
    return test_support::error_text([&] { feed(tail, piece); });
  };
  const std::string too_long = "t.csv: line 2: a record is longer than 64 MiB";
  // Each case holds the widest record, so each runs in one chunking only.
  EXPECT_EQ(feed("\n", merge::max_field_length), merge::max_record_length);
  EXPECT_EQ(feed_error(",y\n", 100000), too_long);
  EXPECT_EQ(feed_error(",\"\"\"\"", 65536), too_long);
  EXPECT_EQ(feed_error(",\"\r\n\"", merge::max_field_length), too_long);
  // Commas alone add no bytes.
  EXPECT_EQ(feed(",,,\n", 65536), merge::max_record_length);
}

TEST(CsvReader, FieldCountLimit) {
  const std::string too_many = "t.csv: line 2: a record has more than 16384 fields";
  std::string widest(merge::max_record_fields - 1, ',');  // max_record_fields empty fields
  for (std::size_t block : {std::size_t{0}, std::size_t{1}, std::size_t{4096}}) {
    SCOPED_TRACE(testing::Message() << "block " << block);
    merge::csv_reader reader("t.csv");
    std::string input = "a\n" + widest + "\n";
    std::size_t last_count = 0;
    for (std::size_t at = 0; at < input.size(); at += block ? block : input.size()) {
      std::string_view rest = std::string_view(input).substr(at, block ? block : input.size());
      while (reader.read(rest)) last_count = reader.field_count();
    }
    EXPECT_EQ(last_count, merge::max_record_fields);
    // One more field fails, whether it ends at a comma, a line end or the end of input.
    EXPECT_EQ(read_error("a\n" + widest + ",,b\n", block), too_many);
    EXPECT_EQ(read_error("a\n" + widest + ",\r\n", block), too_many);
    EXPECT_EQ(read_error("a\n" + widest + ",\"x\"", block), too_many);
  }
}

}  // namespace

namespace {

using merge::code_page_encoding;
using merge::input_encoding;
using enum unicode::code_page;

// Blocks of one, two and three bytes cut every multi-byte character
// somewhere, the byte-order mark included.
constexpr std::size_t decoding_blocks[] = {0, 1, 2, 3, 5};

struct decoding_case {
  input_encoding encoding;
  std::string input;
  std::string_view records;  // the field texts in UTF-8
};

const decoding_case decoding_cases[] = {
    // UTF-8 is the field text as it stands; one leading byte-order mark goes.
    {input_encoding::utf_8, "caf\xC3\xA9,\xE2\x82\xAC" "5", "('caf\xC3\xA9','\xE2\x82\xAC" "5')"},
    {input_encoding::utf_8, "\xEF\xBB\xBF" "a,b\n", "('a','b')"},
    {input_encoding::utf_8, "\xEF\xBB\xBF", ""},
    {input_encoding::utf_8, "\xEF\xBB\xBF\n", "()"},
    {input_encoding::utf_8, "\xEF\xBB\xBF\xEF\xBB\xBF" "a", "('\xEF\xBB\xBF" "a')"},
    {input_encoding::utf_8, "a,\xEF\xBB\xBF", "('a','\xEF\xBB\xBF')"},
    {input_encoding::utf_8, "\xEF\xBC\x80" "x", "('\xEF\xBC\x80" "x')"},  // U+FF00 begins like a mark
    {input_encoding::utf_8, "\xEF\xBB\xBF\"\xC3\xA9\"", "('\xC3\xA9')"},
    {input_encoding::utf_8, "\"na\xC3\xAFve\",\"a\n\xF0\x9F\x98\x80\"", "('na\xC3\xAFve','a\\n\xF0\x9F\x98\x80')"},
    {input_encoding::utf_8, "\"a\"\xC3\xA9,\xC3\xA9\xC3\xA9\r\n\xC3\xA9", "('a\xC3\xA9','\xC3\xA9\xC3\xA9')('\xC3\xA9')"},
    {input_encoding::utf_8, "\xDF\xBF\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80\xF0\x90\x80\x80\xF4\x8F\xBF\xBF",
     "('\xDF\xBF\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80\xF0\x90\x80\x80\xF4\x8F\xBF\xBF')"},
    // latin-1: every byte is the code point of its value.
    {code_page_encoding(iso_8859_1), "caf\xE9,\xA4\n\x80\xFF", "('caf\xC3\xA9','\xC2\xA4')('\xC2\x80\xC3\xBF')"},
    {code_page_encoding(iso_8859_1), "\xEF\xBB\xBF" "a", "('\xC3\xAF\xC2\xBB\xC2\xBF" "a')"},  // no mark in latin-1
    {code_page_encoding(iso_8859_1), "\"\x81\x8D\"", "('\xC2\x81\xC2\x8D')"},
    // windows-1252: as latin-1 but for 0x80 to 0x9F.
    {code_page_encoding(windows_1252), "\x80" "5,caf\xE9", "('\xE2\x82\xAC" "5','caf\xC3\xA9')"},
    {code_page_encoding(windows_1252), "\"\x93q\x94\"\x85", "('\xE2\x80\x9Cq\xE2\x80\x9D\xE2\x80\xA6')"},
    {code_page_encoding(windows_1252), "\x8A\x9F\xA0\xFF", "('\xC5\xA0\xC5\xB8\xC2\xA0\xC3\xBF')"},
};

TEST(CsvReader, Decoding) {
  for (const auto& c : decoding_cases) {
    for (std::size_t block : decoding_blocks) {
      SCOPED_TRACE(testing::Message() << "input " << testing::PrintToString(c.input)
                                      << ", encoding " << static_cast<int>(c.encoding)
                                      << ", block " << block);
      EXPECT_EQ(read_all(c.input, block, false, c.encoding), c.records);
    }
  }
}

const struct {
  input_encoding encoding;
  std::string input;
  std::string_view message;
} undecodable_cases[] = {
    {input_encoding::utf_8, "a\xC3(", "t.csv: line 1, field 1: bytes 0xC3 0x28 are not UTF-8"},
    {input_encoding::utf_8, "a,\x80", "t.csv: line 1, field 2: byte 0x80 is not UTF-8"},
    {input_encoding::utf_8, "\xC0\xAF", "t.csv: line 1, field 1: byte 0xC0 is not UTF-8"},  // overlong
    {input_encoding::utf_8, "\xE0\x80\x80", "t.csv: line 1, field 1: bytes 0xE0 0x80 are not UTF-8"},
    {input_encoding::utf_8, "\xED\xA0\x80", "t.csv: line 1, field 1: bytes 0xED 0xA0 are not UTF-8"},  // a surrogate
    {input_encoding::utf_8, "\xF4\x90\x80\x80", "t.csv: line 1, field 1: bytes 0xF4 0x90 are not UTF-8"},
    {input_encoding::utf_8, "\xF5\x80", "t.csv: line 1, field 1: byte 0xF5 is not UTF-8"},
    {input_encoding::utf_8, "\xF0\x9F\x98" "a", "t.csv: line 1, field 1: bytes 0xF0 0x9F 0x98 0x61 are not UTF-8"},
    {input_encoding::utf_8, "x\n\xE2\x82", "t.csv: line 2, field 1: bytes 0xE2 0x82 are not UTF-8"},  // cut by the end
    {input_encoding::utf_8, "\"\xE2\x82\"", "t.csv: line 1, field 1: bytes 0xE2 0x82 0x22 are not UTF-8"},
    {input_encoding::utf_8, "\xEF\xBB", "t.csv: line 1, field 1: bytes 0xEF 0xBB are not UTF-8"},
    {input_encoding::utf_8, "\xEF\xBBx", "t.csv: line 1, field 1: bytes 0xEF 0xBB 0x78 are not UTF-8"},
    {input_encoding::utf_8, "\xEF,", "t.csv: line 1, field 1: bytes 0xEF 0x2C are not UTF-8"},
    {input_encoding::utf_8, "\"a\nb\xC3\"", "t.csv: line 1, field 1: bytes 0xC3 0x22 on line 2 are not UTF-8"},
    {input_encoding::utf_8, "\xE9t\xE9", "t.csv: line 1, field 1: bytes 0xE9 0x74 are not UTF-8"},  // latin-1
    {code_page_encoding(windows_1252), "a,b\x81", "t.csv: line 1, field 2: byte 0x81 is undefined in windows-1252"},
    {code_page_encoding(windows_1252), "\"\x8D\"", "t.csv: line 1, field 1: byte 0x8D is undefined in windows-1252"},
    {code_page_encoding(windows_1252), "\x8F", "t.csv: line 1, field 1: byte 0x8F is undefined in windows-1252"},
    {code_page_encoding(windows_1252), "\n\xE9\x90", "t.csv: line 2, field 1: byte 0x90 is undefined in windows-1252"},
    {code_page_encoding(windows_1252), "\x9D", "t.csv: line 1, field 1: byte 0x9D is undefined in windows-1252"},
};

TEST(CsvReader, UndecodableBytesFail) {
  for (const auto& c : undecodable_cases) {
    for (std::size_t block : decoding_blocks) {
      SCOPED_TRACE(testing::Message() << "input " << testing::PrintToString(c.input)
                                      << ", block " << block);
      EXPECT_EQ(read_error(c.input, block, c.encoding), c.message);
    }
  }
}

// The limits count the bytes of the decoded text: a latin-1 letter beyond
// ASCII takes two.
TEST(CsvReader, LimitsCountDecodedBytes) {
  const std::string half(merge::max_field_length / 2, '\xE9');
  for (std::size_t block : {std::size_t{0}, std::size_t{4096}}) {
    EXPECT_EQ(read_error(half + "\xE9", block, code_page_encoding(iso_8859_1)),
              "t.csv: line 1, field 1: a field is longer than 1 MiB");
    EXPECT_EQ(read_all(half, block, false, code_page_encoding(iso_8859_1)).size(),
              merge::max_field_length + 4);  // ('...')
  }
}

TEST(CsvReader, Delimiters) {
  const struct {
    char delimiter;
    std::string input;
    std::string_view records;
  } cases[] = {
      {';', "a;b,c\n\"x;y\";z;", "('a','b,c')('x;y','z','')"},
      {';', "1;2;3\r\n;", "('1','2','3')('','')"},
      {'\t', "a\tb\t\n\"t\tx\"\t1, 2", "('a','b','')('t\tx','1, 2')"},
      {'|', "a|b|c", "('a','b','c')"},
      {' ', "a b  c", "('a','b','','c')"},
      {'a', "bab", "('b','b')"},
      {',', "a,b;c", "('a','b;c')"},
  };
  for (const auto& c : cases) {
    for (std::size_t block : block_sizes) {
      SCOPED_TRACE(testing::Message() << "input " << testing::PrintToString(c.input)
                                      << ", block " << block);
      EXPECT_EQ(read_all(c.input, block, false, input_encoding::ascii, c.delimiter), c.records);
    }
  }
  // Long runs end at the delimiter wherever it stands in them.
  for (std::size_t length = 1; length < 40; ++length) {
    const std::string a(length, 'a');
    const std::string input = a + ";" + a + ",\t;\n";
    for (std::size_t block : {0, 1, 7, 16, 17}) {
      EXPECT_EQ(read_all(input, block, false, input_encoding::ascii, ';'),
                "('" + a + "','" + a + ",\t','')");
    }
  }
}

}  // namespace

namespace {

using merge::code_page_encoding;
using merge::input_encoding;
using enum unicode::code_page;

// Blocks that cut a UTF-16 unit, a pair and a mark at every byte.
constexpr std::size_t utf16_blocks[] = {0, 1, 2, 3, 5, 7};

// `utf8` in UTF-16, little-endian unless `big_endian`.
std::string utf16_of(std::string_view utf8, bool big_endian) {
  std::string bytes;
  for (const char16_t unit : unicode::utf16_from_utf8(utf8)) {
    const char low = static_cast<char>(unit & 0xFF);
    const char high = static_cast<char>(unit >> 8);
    bytes += big_endian ? high : low;
    bytes += big_endian ? low : high;
  }
  return bytes;
}

const std::string le_mark = "\xFF\xFE";
const std::string be_mark = "\xFE\xFF";

// UTF-16 reads as its UTF-8 would, records and lines alike: every case of
// the tables above, in both byte orders, by its mark in `automatic` and
// `utf_16` and without one in `utf_16le` and `utf_16be`.
TEST(CsvReader, Utf16ReadsAsItsUtf8) {
  std::vector<csv_case> cases(std::begin(csv_cases), std::end(csv_cases));
  cases.push_back({"caf\xC3\xA9,\"\xE2\x82\xAC\r\n\xF0\x9F\x98\x80\"\n\xF4\x8F\xBF\xBF",
                   "('caf\xC3\xA9','\xE2\x82\xAC\\n\xF0\x9F\x98\x80')('\xF4\x8F\xBF\xBF')"});
  for (const auto& c : cases) {
    for (const bool big_endian : {false, true}) {
      const std::string units = utf16_of(c.input, big_endian);
      const std::string& mark = big_endian ? be_mark : le_mark;
      const input_encoding without_mark = big_endian ? input_encoding::utf_16be : input_encoding::utf_16le;
      const std::string lines = read_all(c.input, 0, true, input_encoding::utf_8);
      // A little-endian mark and a NUL make the mark of UTF-32LE, refused
      // (CsvReader.UnicodeAndCodePageFailures).
      const bool utf32_mark = !big_endian && c.input.starts_with('\0');
      for (std::size_t block : utf16_blocks) {
        SCOPED_TRACE(testing::Message() << "input " << testing::PrintToString(c.input) << ", "
                                        << (big_endian ? "BE" : "LE") << ", block " << block);
        EXPECT_EQ(read_all(units, block, true, without_mark), lines);
        if (utf32_mark) continue;
        EXPECT_EQ(read_all(mark + units, block, false, input_encoding::automatic), c.records);
        EXPECT_EQ(read_all(mark + units, block, true, input_encoding::utf_16), lines);
        EXPECT_EQ(read_all(mark + units, block, true, without_mark), lines);  // its own mark goes
      }
    }
  }
}

struct encoding_case {
  input_encoding encoding;
  std::string input;
  std::string_view records;
};

const encoding_case start_cases[] = {
    // automatic: UTF-8 unless a UTF-16 mark starts the input; a UTF-8 mark
    // is skipped.
    {input_encoding::automatic, "a,b\n", "('a','b')"},
    {input_encoding::automatic, "caf\xC3\xA9", "('caf\xC3\xA9')"},
    {input_encoding::automatic, "\xEF\xBB\xBF" "a", "('a')"},
    {input_encoding::automatic, "\xEF\xBB\xBF", ""},
    {input_encoding::automatic, "", ""},
    {input_encoding::automatic, le_mark, ""},
    {input_encoding::automatic, be_mark, ""},
    {input_encoding::automatic, le_mark + "\n\0"s, "()"},
    {input_encoding::automatic, be_mark + "\0a\0,\0\xE9"s, "('a','\xC3\xA9')"},
    // A mark and one NUL byte: UTF-16 with U+6100 or, after FE FF, a NUL.
    {input_encoding::automatic, le_mark + "\0a"s, "('\xE6\x84\x80')"},
    {input_encoding::automatic, be_mark + "\0\0"s, "('\\0')"},
    // Only the first mark is one; after it, U+FEFF is a character.
    {input_encoding::automatic, le_mark + le_mark + "a\0"s, "('\xEF\xBB\xBF" "a')"},
    {input_encoding::automatic, "\xEF\xBB\xBF\xEF\xBB\xBF", "('\xEF\xBB\xBF')"},
    // The empty input needs no mark.
    {input_encoding::utf_16, "", ""},
    {input_encoding::utf_16le, "", ""},
    // Code pages know no mark.
    {code_page_encoding(windows_1252), "\xEF\xBB\xBF", "('\xC3\xAF\xC2\xBB\xC2\xBF')"},
    {code_page_encoding(iso_8859_1), le_mark, "('\xC3\xBF\xC3\xBE')"},
};

TEST(CsvReader, TheStartDecides) {
  for (const auto& c : start_cases) {
    for (std::size_t block : utf16_blocks) {
      SCOPED_TRACE(testing::Message() << "input " << testing::PrintToString(c.input) << ", encoding "
                                      << static_cast<int>(c.encoding) << ", block " << block);
      EXPECT_EQ(read_all(c.input, block, false, c.encoding), c.records);
    }
  }
}

struct encoding_error_case {
  input_encoding encoding;
  std::string input;
  std::string_view message;
};

const encoding_error_case unicode_error_cases[] = {
    // automatic is UTF-8 where no UTF-16 mark starts the input.
    {input_encoding::automatic, "ok\n" "caf\xE9", "t.csv: line 2, field 1: byte 0xE9 is not UTF-8"},
    {input_encoding::automatic, "\xFF", "t.csv: line 1, field 1: byte 0xFF is not UTF-8"},
    {input_encoding::automatic, "\xFFx", "t.csv: line 1, field 1: byte 0xFF is not UTF-8"},
    {input_encoding::automatic, "\xFE\xFE", "t.csv: line 1, field 1: byte 0xFE is not UTF-8"},
    {input_encoding::automatic, "\xEF\xBB", "t.csv: line 1, field 1: bytes 0xEF 0xBB are not UTF-8"},
    {input_encoding::automatic, "\xEF\xBB\xBF" + le_mark, "t.csv: line 1, field 1: byte 0xFF is not UTF-8"},
    {input_encoding::automatic, "a," + le_mark, "t.csv: line 1, field 2: byte 0xFF is not UTF-8"},
    {input_encoding::utf_8, le_mark + "a\0"s, "t.csv: line 1, field 1: byte 0xFF is not UTF-8"},
    // UTF-16: an unpaired surrogate, where it stands; an odd last byte.
    {input_encoding::automatic, le_mark + "a\0\n\0b\0,\0\x00\xDC"s,
     "t.csv: line 2, field 2: bytes 0x00 0xDC are not UTF-16LE (an unpaired surrogate)"},
    {input_encoding::automatic, be_mark + "\0\"\0\n\xD8\x3D\0x"s,
     "t.csv: line 1, field 1: bytes 0xD8 0x3D 0x00 0x78 on line 2 are not UTF-16BE (an unpaired surrogate)"},
    {input_encoding::utf_16le, "a\0\n\0\x3D\xD8"s,
     "t.csv: line 2, field 1: bytes 0x3D 0xD8 are not UTF-16LE (the file ends within a character)"},
    {input_encoding::utf_16be, "\0a\0\n\0"s,
     "t.csv: line 2, field 1: byte 0x00 is not UTF-16BE (the file ends within a character)"},
    {input_encoding::utf_16, le_mark + "a"s,
     "t.csv: line 1, field 1: byte 0x61 is not UTF-16LE (the file ends within a character)"},
    {input_encoding::utf_16le, "\xFF"s,
     "t.csv: line 1, field 1: byte 0xFF is not UTF-16LE (the file ends within a character)"},
    {input_encoding::automatic, le_mark + "\0"s,
     "t.csv: line 1, field 1: byte 0x00 is not UTF-16LE (the file ends within a character)"},
    // UTF-32LE's mark begins with UTF-16LE's: it is refused, not read as
    // UTF-16 with a NUL between all characters.
    {input_encoding::automatic, le_mark + "\0\0a\0\0\0"s,
     "t.csv: the file starts with a UTF-32 byte-order mark; csvmerge reads UTF-8 and UTF-16, not UTF-32"},
    {input_encoding::utf_16, le_mark + "\0\0"s,
     "t.csv: the file starts with a UTF-32 byte-order mark; csvmerge reads UTF-8 and UTF-16, not UTF-32"},
    {input_encoding::utf_16le, le_mark + "\0\0"s,
     "t.csv: the file starts with a UTF-32 byte-order mark; csvmerge reads UTF-8 and UTF-16, not UTF-32"},
    // utf-16 must have a mark; utf-16le and utf-16be refuse the other's.
    {input_encoding::utf_16, "a\0b\0"s,
     "t.csv: the file has no UTF-16 byte-order mark; read it as utf-16le or utf-16be"},
    {input_encoding::utf_16, "\xFF"s,
     "t.csv: the file has no UTF-16 byte-order mark; read it as utf-16le or utf-16be"},
    {input_encoding::utf_16le, be_mark + "\0a"s,
     "t.csv: the file starts with a UTF-16BE byte-order mark; read it as utf-16be or utf-16"},
    {input_encoding::utf_16be, le_mark + "a\0"s,
     "t.csv: the file starts with a UTF-16LE byte-order mark; read it as utf-16le or utf-16"},
    // A code page's undefined byte, the code page's own name in the message.
    {code_page_encoding(windows_1251), "a,\x98", "t.csv: line 1, field 2: byte 0x98 is undefined in windows-1251"},
    {code_page_encoding(windows_1253), "\n\xAA", "t.csv: line 2, field 1: byte 0xAA is undefined in windows-1253"},
};

TEST(CsvReader, UnicodeAndCodePageFailures) {
  for (const auto& c : unicode_error_cases) {
    for (std::size_t block : utf16_blocks) {
      SCOPED_TRACE(testing::Message() << "input " << testing::PrintToString(c.input) << ", block " << block);
      EXPECT_EQ(read_error(c.input, block, c.encoding), c.message);
    }
  }
}

// A code page on the reader's own terms: each defined byte, in and out of
// quotes, is its character in UTF-8 (the tables themselves are checked
// against their charmaps in the unicode tests).
TEST(CsvReader, CodePages) {
  const encoding_case cases[] = {
      {code_page_encoding(windows_1251), "\xCF\xF0\xE8\xE2\xE5\xF2,\"\x88\"",
       "('\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82','\xE2\x82\xAC')"},
      {code_page_encoding(koi8_r), "\xF0\xD2\xC9\xD7\xC5\xD4", "('\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82')"},
      {code_page_encoding(mac_roman), "\x8E" "e,\xDB", "('\xC3\xA9" "e','\xE2\x82\xAC')"},
      {code_page_encoding(ibm_850), "\x82t\x82", "('\xC3\xA9t\xC3\xA9')"},
      {code_page_encoding(iso_8859_15), "\xA4" "5", "('\xE2\x82\xAC" "5')"},
  };
  for (const auto& c : cases) {
    for (std::size_t block : decoding_blocks) {
      SCOPED_TRACE(testing::Message() << "input " << testing::PrintToString(c.input) << ", block " << block);
      EXPECT_EQ(read_all(c.input, block, false, c.encoding), c.records);
    }
  }
}

// ASCII with hints says what the bytes beyond it are, reading as far as
// that takes, and names the hint for it; without hints it stops at the
// first byte (CsvReader.NonAsciiByteFails).
TEST(CsvReader, AsciiSaysWhatTheBytesAre) {
  const merge::decoding_hints hints{"UNI", "CP"};
  const struct {
    std::string input;
    std::string_view message;
  } cases[] = {
      {"\xEF\xBB\xBF" "a", "t.csv: line 1, field 1: byte 0xEF is not ASCII: the file starts with a UTF-8 byte-order mark; UNI"},
      {le_mark + "a\0"s, "t.csv: line 1, field 1: byte 0xFF is not ASCII: the file starts with a UTF-16 byte-order mark; UNI"},
      {be_mark, "t.csv: line 1, field 1: byte 0xFE is not ASCII: the file starts with a UTF-16 byte-order mark; UNI"},
      {le_mark + "\0\0"s, "t.csv: line 1, field 1: byte 0xFF is not ASCII: the file starts with a UTF-32 byte-order "
                          "mark; csvmerge reads UTF-8 and UTF-16, not UTF-32"},
      {"1,2\n3,caf\xC3\xA9", "t.csv: line 2, field 2: byte 0xC3 is not ASCII: 0xC3 0xA9 is U+00E9 in UTF-8; UNI"},
      {"\"a\nb\xF0\x9F\x98\x80\"", "t.csv: line 1, field 1: byte 0xF0 on line 2 is not ASCII: 0xF0 0x9F 0x98 0x80 is U+1F600 in UTF-8; UNI"},
      {"a,\xEF\xBB\xBF", "t.csv: line 1, field 2: byte 0xEF is not ASCII: 0xEF 0xBB 0xBF is U+FEFF in UTF-8; UNI"},
      // No UTF-8: a code page's letter, a mark cut short, a character cut by the end.
      {"caf\xE9", "t.csv: line 1, field 1: byte 0xE9 is not ASCII, nor UTF-8; CP"},
      {"caf\xE9t\xE9", "t.csv: line 1, field 1: byte 0xE9 is not ASCII, nor UTF-8; CP"},
      {"\xEF\xBB", "t.csv: line 1, field 1: byte 0xEF is not ASCII, nor UTF-8; CP"},
      {"\xFF" "a", "t.csv: line 1, field 1: byte 0xFF is not ASCII, nor UTF-8; CP"},
      {"x\n\xE2\x82", "t.csv: line 2, field 1: byte 0xE2 is not ASCII, nor UTF-8; CP"},
      {"\xED\xA0\x80", "t.csv: line 1, field 1: byte 0xED is not ASCII, nor UTF-8; CP"},
  };
  for (const auto& c : cases) {
    for (std::size_t block : utf16_blocks) {
      SCOPED_TRACE(testing::Message() << "input " << testing::PrintToString(c.input) << ", block " << block);
      EXPECT_EQ(read_error(c.input, block, input_encoding::ascii, hints), c.message);
    }
  }
  // The code page hint follows what UTF-8 cannot read, too.
  EXPECT_EQ(read_error("caf\xE9", 0, input_encoding::automatic, hints),
            "t.csv: line 1, field 1: byte 0xE9 is not UTF-8; CP");
}

}  // namespace
