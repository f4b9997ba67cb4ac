// Every deflate codec of the build: a part fed in any amounts and cut into
// pieces comes back whole through zlib's inflate, with the CRC and sizes
// the zip entry needs; the pieces of one codec may follow the other's; the
// CRC is the zip format's.
#include "zip/deflate_stream.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "deflate_test_data.h"
#include "run_error.h"

namespace {

using deflate_test_data::noise;
using deflate_test_data::rows;

using package::deflate_codec;

constexpr deflate_codec all_codecs[] = {deflate_codec::zlib, deflate_codec::zlib_thorough,
                                         deflate_codec::isal, deflate_codec::libdeflate,
                                         deflate_codec::libdeflate_strong};

std::vector<deflate_codec> available_codecs() {
  std::vector<deflate_codec> codecs;
  for (deflate_codec c : all_codecs) {
    if (package::codec_available(c)) codecs.push_back(c);
  }
  return codecs;
}

// Inflates a complete raw deflate stream; fails the test unless the stream
// ends in a final block exactly at its last byte.
std::string inflate_raw(const std::string& compressed, std::size_t expected_size) {
  z_stream z;
  std::memset(&z, 0, sizeof z);
  EXPECT_EQ(inflateInit2(&z, -15), Z_OK);
  std::string out(expected_size + 1, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
  z.avail_in = static_cast<uInt>(compressed.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int rc = inflate(&z, Z_FINISH);
  EXPECT_EQ(rc, Z_STREAM_END) << (z.msg ? z.msg : "");
  EXPECT_EQ(z.avail_in, 0u) << "bytes after the final block";
  out.resize(z.total_out);
  inflateEnd(&z);
  return out;
}

// The entry's compressed bytes: its ranges of the spill file, then the
// pieces in memory.
std::string joined(const package::zip_entry_data& d) {
  std::string all;
  for (const package::file_range& r : d.spilled) {
    std::string bytes(r.size, '\0');
    d.spill->read(r.offset, bytes.data(), bytes.size());
    all += bytes;
  }
  for (std::string_view p : d.pieces) all += p;
  return all;
}

std::uint32_t zlib_crc(std::string_view data) {
  return static_cast<std::uint32_t>(
      crc32_z(0, reinterpret_cast<const Bytef*>(data.data()), data.size()));
}

struct part_case {
  const char* name;
  std::string body;       // appended in steps of `step` bytes
  std::size_t step;
  std::string tail;       // given to finished_with
};

std::vector<part_case> part_cases() {
  constexpr std::size_t t = package::deflate_stream::threshold;
  return {
      {"nothing at all", "", 1, ""},
      {"tail only", "", 1, "</sheetData></worksheet>"},
      {"one byte", "x", 1, ""},
      {"just below a piece", rows(t - 1), 4096, "</end>"},
      {"exactly a piece", rows(t), t, "</end>"},
      {"many pieces in small steps", rows(3 * t + 17), 333, "</end>"},
      {"many pieces in large steps", rows(5 * t), 2 * t + 5, ""},
      {"noise", noise(2 * t + 5), 70000, noise(1000)},
      {"noise then text", noise(t) + rows(2 * t), 50000, "</end>"},
  };
}

TEST(DeflateStream, PiecesJoinIntoThePart) {
  for (deflate_codec codec : available_codecs()) {
    for (std::size_t thorough_every : {std::size_t{0}, std::size_t{2},
                                       package::deflate_stream::default_thorough_every}) {
    for (const part_case& c : part_cases()) {
      SCOPED_TRACE(std::string(package::codec_name(codec)) + ", thorough every " +
                   std::to_string(thorough_every) + ": " + c.name);
      package::spill_file spill(std::filesystem::temp_directory_path(), "spill");
      package::deflate_worker worker;
      package::deflate_stream stream(worker, spill, codec, thorough_every);
      for (std::size_t at = 0; at < c.body.size(); at += c.step) {
        stream.buffer() += std::string_view(c.body).substr(at, c.step);
        stream.written();
        // Suspended now and then, as a worksheet is when another begins.
        if (at % (7 * c.step) == 3 * c.step) stream.suspend();
      }
      stream.suspend();
      worker.wait_idle();
      std::string storage;
      const package::zip_entry_data d = stream.finished_with(c.tail, storage);
      const std::string whole = c.body + c.tail;
      EXPECT_EQ(d.size, whole.size());
      EXPECT_EQ(d.crc32, zlib_crc(whole));
      const std::string compressed = joined(d);
      EXPECT_EQ(d.compressed_size, compressed.size());
      EXPECT_TRUE(inflate_raw(compressed, whole.size()) == whole);
      // A save can be repeated: the same entry again.
      std::string storage2;
      EXPECT_EQ(joined(stream.finished_with(c.tail, storage2)), compressed);
    }
    }
  }
}

// The thorough setting goes to every so-many pieces and to the pieces of
// which at least a quarter is noted as text, the text codec to those of
// which at least a half is, and nowhere else: the stream's bytes are those
// of each piece compressed on its own with its codec, and the thorough
// pieces are the smaller for it.
TEST(DeflateStream, ThoroughPiecesKeepTheirRhythm) {
  constexpr std::size_t t = package::deflate_stream::threshold;
  const std::string body = rows(7 * t + 100);
  const std::string tail = "</sheetData></worksheet>";
  // Of each append of 1000 bytes, by piece: pieces 1 and 6 are a quarter
  // text, piece 5 just less, piece 4 a half, piece 3 just less.
  const auto text_per_append = [&](std::size_t index) -> std::size_t {
    switch (index) {
      case 1:
      case 6: return 250;
      case 5: return 249;
      case 4: return 500;
      case 3: return 499;
      default: return 0;
    }
  };
  for (std::size_t every : {std::size_t{1}, std::size_t{3}}) {
    SCOPED_TRACE(every);
    package::spill_file spill(std::filesystem::temp_directory_path(), "spill");
    package::deflate_worker worker;
    package::deflate_stream stream(worker, spill, deflate_codec::zlib, every);
    const std::size_t piece_size = (t + 999) / 1000 * 1000;
    for (std::size_t at = 0; at < body.size(); at += 1000) {
      stream.buffer() += std::string_view(body).substr(at, 1000);
      stream.note_text(text_per_append(at / piece_size));
      stream.written();
    }
    stream.suspend();
    worker.wait_idle();
    std::string storage;
    const std::string compressed = joined(stream.finished_with(tail, storage));

    const auto fast = package::make_deflater(deflate_codec::zlib);
    const auto thorough = package::make_deflater(package::thorough_codec());
    const auto text = package::make_deflater(package::text_codec());
    std::string expected;
    std::size_t fast_size = 0;
    std::size_t thorough_size = 0;
    std::size_t index = 0;
    // written() cuts a piece at the first append that reaches the threshold.
    for (std::size_t at = 0; at < body.size(); ++index) {
      const std::size_t size = std::min(body.size() - at, piece_size);
      const std::string_view piece = std::string_view(body).substr(at, size);
      at += size;
      const std::size_t text_bytes = text_per_append(index);
      const bool is_text = text_bytes >= 500;
      const bool is_thorough = !is_text && (text_bytes >= 250 || index % every == every - 1);
      const std::string out(is_text       ? text->compress(piece, false)
                            : is_thorough ? thorough->compress(piece, false)
                                          : fast->compress(piece, false));
      if (size == piece_size && text_bytes == 0) {
        (is_thorough ? thorough_size : fast_size) = out.size();
      }
      expected += out;
    }
    expected += fast->compress(tail, true);
    EXPECT_TRUE(compressed == expected);
    if (every == 3) {
      ASSERT_NE(fast_size, 0u);
      ASSERT_NE(thorough_size, 0u);
      EXPECT_LT(thorough_size, fast_size);
    }
  }
}

// Pieces compressed on several threads, finished in any order, make the
// same stream as on one.
TEST(DeflateStream, SameBytesOnAnyNumberOfThreads) {
  constexpr std::size_t t = package::deflate_stream::threshold;
  const std::string body = rows(9 * t + 5000) + noise(3 * t);
  std::string first;
  for (std::size_t threads : {std::size_t{1}, std::size_t{3}}) {
    SCOPED_TRACE(threads);
    package::spill_file spill(std::filesystem::temp_directory_path(), "spill");
    package::deflate_worker worker(threads);
    package::deflate_stream stream(worker, spill);
    for (std::size_t at = 0; at < body.size(); at += 4096) {
      stream.buffer() += std::string_view(body).substr(at, 4096);
      if (at % (3 * 4096) == 0) stream.note_text(4096);
      stream.written();
    }
    stream.suspend();
    worker.wait_idle();
    std::string storage;
    const std::string compressed = joined(stream.finished_with("</end>", storage));
    EXPECT_TRUE(inflate_raw(compressed, body.size() + 6) == body + "</end>");
    if (first.empty()) {
      first = compressed;
    } else {
      EXPECT_TRUE(compressed == first);
    }
  }
}

TEST(DeflateStream, WholeParts) {
  for (deflate_codec codec : available_codecs()) {
    for (const std::string& data : {std::string(), std::string("<a/>"), rows(100000), noise(5000)}) {
      SCOPED_TRACE(std::string(package::codec_name(codec)) + ": " + std::to_string(data.size()));
      std::string storage;
      const package::zip_entry_data d = package::deflate_whole(data, storage, codec);
      EXPECT_EQ(d.size, data.size());
      EXPECT_EQ(d.crc32, zlib_crc(data));
      EXPECT_EQ(d.compressed_size, storage.size());
      EXPECT_TRUE(inflate_raw(joined(d), data.size()) == data);
    }
  }
}

TEST(DeflateStream, MissingCodecFailsAtOnce) {
  for (deflate_codec codec : all_codecs) {
    SCOPED_TRACE(package::codec_name(codec));
    package::spill_file spill(std::filesystem::temp_directory_path(), "spill");
    package::deflate_worker worker;
    if (package::codec_available(codec)) {
      EXPECT_NO_THROW(package::deflate_stream(worker, spill, codec));
    } else {
      EXPECT_THROW(package::deflate_stream(worker, spill, codec), run_error);
      EXPECT_THROW(package::make_deflater(codec), run_error);
    }
  }
  EXPECT_TRUE(package::codec_available(deflate_codec::zlib));
  EXPECT_TRUE(package::codec_available(package::preferred_codec()));
  EXPECT_TRUE(package::codec_available(package::thorough_codec()));
}

// Pieces do not depend on each other, so a stream may switch codec at any
// piece: each one's output is valid wherever it stands.
TEST(DeflateCodec, EitherCodecsPiecesFollowTheOthers) {
  const std::vector<deflate_codec> codecs = available_codecs();
  const std::string parts[] = {rows(70000), noise(3000), rows(5), rows(40000)};
  for (deflate_codec first : codecs) {
    for (deflate_codec second : codecs) {
      SCOPED_TRACE(std::string(package::codec_name(first)) + " then " + package::codec_name(second));
      const auto a = package::make_deflater(first);
      const auto b = package::make_deflater(second);
      std::string compressed;
      std::string whole;
      for (std::size_t i = 0; i < std::size(parts); ++i) {
        const bool last = i + 1 == std::size(parts);
        compressed += (i % 2 == 0 ? *a : *b).compress(parts[i], last);
        whole += parts[i];
      }
      EXPECT_TRUE(inflate_raw(compressed, whole.size()) == whole);
    }
  }
}

TEST(DeflateCodec, Crc32IsTheZipFormats) {
  EXPECT_EQ(package::crc32_of("123456789"), 0xCBF43926u);
  EXPECT_EQ(package::crc32_of(""), 0u);
  // Lengths around the widths that fast CRC code works in.
  const std::string data = noise(100000);
  for (std::size_t size : {1, 7, 15, 16, 17, 31, 32, 33, 63, 64, 65, 127, 128, 129, 255, 256, 257,
                           1000, 4096, 100000}) {
    SCOPED_TRACE(size);
    const std::string_view d = std::string_view(data).substr(0, size);
    EXPECT_EQ(package::crc32_of(d), zlib_crc(d));
    const std::size_t half = size / 3;
    const std::string_view a = d.substr(0, half);
    const std::string_view b = d.substr(half);
    EXPECT_EQ(package::crc32_of(b, package::crc32_of(a)), zlib_crc(d));
    EXPECT_EQ(package::crc32_joined(package::crc32_of(a), package::crc32_of(b), b.size()), zlib_crc(d));
  }
}

}  // namespace
