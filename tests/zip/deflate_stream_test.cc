// The deflate codecs of the build and the policy that applies them: a part
// fed in any amounts and cut into pieces comes back whole through zlib's
// inflate, with the CRC and sizes the zip entry needs; each piece takes the
// codec of the kind its writer names, on any number of threads; the pieces
// of one codec may follow another's; the CRC is the zip format's.
#include "zip/deflate_stream.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "deflate_test_data.h"
#include "run_error.h"

namespace {

using deflate_test_data::noise;
using deflate_test_data::rows;

using package::deflate_codec;
using package::deflate_library;
using package::piece_kind;

constexpr piece_kind all_kinds[] = {piece_kind::sheet, piece_kind::text_rich_sheet,
                                     piece_kind::shared_strings, piece_kind::small_part};

// Levels of each library that differ in how they search and choose
// blocks, and the codecs of the policy; those this build has.
std::vector<deflate_codec> some_codecs() {
  std::vector<deflate_codec> codecs;
  for (int level : {1, 6, 9}) codecs.push_back({deflate_library::zlib, level});
  for (int level : {1, 4, 5, 6, 8, 9, 10, 12}) codecs.push_back({deflate_library::libdeflate, level});
  for (piece_kind kind : all_kinds) codecs.push_back(package::codec_for(kind));
  std::erase_if(codecs, [](deflate_codec c) { return !package::codec_available(c); });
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

// Appends `body` to the stream in steps of `step` bytes, then finishes it
// with `tail`; returns the part's compressed bytes.
std::string fed_and_finished(package::deflate_stream& stream, package::deflate_worker& worker,
                             std::string_view body, std::size_t step, std::string_view tail) {
  for (std::size_t at = 0; at < body.size(); at += step) {
    stream.buffer() += body.substr(at, step);
    stream.written();
  }
  stream.suspend();
  worker.wait_idle();
  std::string storage;
  return joined(stream.finished_with(tail, storage));
}

// A writer's answer to "what is this piece": the kinds in turn.
package::deflate_stream::kind_of_piece kinds_in_turn() {
  return [n = std::size_t{0}](std::size_t) mutable { return all_kinds[n++ % std::size(all_kinds)]; };
}

TEST(DeflateStream, PiecesJoinIntoThePart) {
  for (int every_kind = 0; every_kind <= static_cast<int>(std::size(all_kinds)); ++every_kind) {
    for (const part_case& c : part_cases()) {
      const bool in_turn = every_kind == static_cast<int>(std::size(all_kinds));
      SCOPED_TRACE((in_turn ? std::string("kinds in turn")
                            : package::codec_name(package::codec_for(all_kinds[every_kind]))) +
                   ": " + c.name);
      package::spill_file spill(std::filesystem::temp_directory_path(), "spill");
      package::deflate_worker worker;
      package::deflate_stream stream = in_turn
          ? package::deflate_stream(worker, spill, kinds_in_turn())
          : package::deflate_stream(worker, spill, all_kinds[every_kind]);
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

// Each piece goes through the codec of the kind its writer names for it,
// asked once per piece with the piece's size, and through no other: the
// stream's bytes are those of each piece compressed on its own with that
// codec, the closing tags with the small parts' one.
TEST(DeflateStream, EachPieceTakesTheCodecOfItsKind) {
  constexpr std::size_t t = package::deflate_stream::threshold;
  const std::string body = rows(7 * t + 100);
  const std::string tail = "</sheetData></worksheet>";
  const piece_kind order[] = {piece_kind::sheet, piece_kind::text_rich_sheet, piece_kind::sheet,
                              piece_kind::shared_strings, piece_kind::text_rich_sheet,
                              piece_kind::small_part, piece_kind::sheet, piece_kind::sheet};
  std::vector<std::size_t> asked;
  package::spill_file spill(std::filesystem::temp_directory_path(), "spill");
  package::deflate_worker worker;
  package::deflate_stream stream(worker, spill, [&](std::size_t size) {
    asked.push_back(size);
    return order[(asked.size() - 1) % std::size(order)];
  });
  const std::string compressed = fed_and_finished(stream, worker, body, 1000, tail);

  // written() cuts a piece at the first append that reaches the threshold.
  const std::size_t piece_size = (t + 999) / 1000 * 1000;
  std::string expected;
  std::vector<std::size_t> sizes;
  for (std::size_t at = 0, index = 0; at < body.size(); ++index) {
    const std::size_t size = std::min(body.size() - at, piece_size);
    sizes.push_back(size);
    const auto d = package::make_deflater(package::codec_for(order[index % std::size(order)]));
    expected += d->compress(std::string_view(body).substr(at, size), false);
    at += size;
  }
  expected += package::make_deflater(package::codec_for(piece_kind::small_part))->compress(tail, true);
  EXPECT_EQ(asked, sizes);
  EXPECT_TRUE(compressed == expected);
}

// Pieces compressed on several threads, finished in any order, make the
// same stream as on one, and as on none (the caller alone).
TEST(DeflateStream, SameBytesOnAnyNumberOfThreads) {
  constexpr std::size_t t = package::deflate_stream::threshold;
  const std::string body = rows(9 * t + 5000) + noise(3 * t);
  std::string first;
  for (std::size_t threads : {0, 1, 2, 4, 16}) {
    SCOPED_TRACE(threads);
    package::spill_file spill(std::filesystem::temp_directory_path(), "spill");
    package::deflate_worker worker(threads);
    package::deflate_stream stream(worker, spill, kinds_in_turn());
    const std::string compressed = fed_and_finished(stream, worker, body, 4096, "</end>");
    EXPECT_TRUE(inflate_raw(compressed, body.size() + 6) == body + "</end>");
    if (first.empty()) {
      first = compressed;
    } else {
      EXPECT_TRUE(compressed == first);
    }
  }
}

TEST(DeflateStream, WholeParts) {
  for (piece_kind kind : all_kinds) {
    for (const std::string& data : {std::string(), std::string("<a/>"), rows(100000), noise(5000)}) {
      SCOPED_TRACE(package::codec_name(package::codec_for(kind)) + ": " + std::to_string(data.size()));
      std::string storage;
      const package::zip_entry_data d = package::deflate_whole(data, storage, kind);
      EXPECT_EQ(d.size, data.size());
      EXPECT_EQ(d.crc32, zlib_crc(data));
      EXPECT_EQ(d.compressed_size, storage.size());
      EXPECT_TRUE(inflate_raw(joined(d), data.size()) == data);
      EXPECT_TRUE(storage == package::make_deflater(package::codec_for(kind))->compress(data, true));
    }
  }
}

// A codec the build does not have, or a level its library does not have,
// fails when its deflater is made.
TEST(DeflateCodec, MissingCodecFails) {
  const deflate_codec missing[] = {{deflate_library::zlib, 0}, {deflate_library::zlib, 10},
                                   {deflate_library::libdeflate, 0},
                                   {deflate_library::libdeflate, 13}};
  for (deflate_codec codec : missing) {
    SCOPED_TRACE(package::codec_name(codec));
    EXPECT_FALSE(package::codec_available(codec));
    EXPECT_THROW(package::make_deflater(codec), run_error);
  }
  for (int level = 1; level <= 12; ++level) {
    const deflate_codec codec{deflate_library::libdeflate, level};
    SCOPED_TRACE(package::codec_name(codec));
#ifdef CSVMERGE_WITH_LIBDEFLATE
    EXPECT_TRUE(package::codec_available(codec));
    EXPECT_NO_THROW(package::make_deflater(codec));
#else
    EXPECT_FALSE(package::codec_available(codec));
    EXPECT_THROW(package::make_deflater(codec), run_error);
#endif
  }
  EXPECT_EQ(package::codec_name({deflate_library::libdeflate, 12}), "libdeflate 12");
  EXPECT_EQ(package::codec_name({deflate_library::zlib, 6}), "zlib 6");
}

// Every kind's codec is in the build, and where the build has libdeflate
// every kind goes through it: no piece of the default build depends on a
// codec whose bytes could differ elsewhere.
TEST(DeflatePolicy, EveryKindHasItsCodec) {
  for (piece_kind kind : all_kinds) {
    const deflate_codec codec = package::codec_for(kind);
    SCOPED_TRACE(package::codec_name(codec));
    EXPECT_TRUE(package::codec_available(codec));
#ifdef CSVMERGE_WITH_LIBDEFLATE
    EXPECT_EQ(codec.library, deflate_library::libdeflate);
#else
    EXPECT_EQ(codec.library, deflate_library::zlib);
#endif
  }
}

// Pieces do not depend on each other, so a stream may switch codec at any
// piece: each one's output is valid wherever it stands.
TEST(DeflateCodec, EitherCodecsPiecesFollowTheOthers) {
  const std::vector<deflate_codec> codecs = some_codecs();
  const std::string parts[] = {rows(70000), noise(3000), rows(5), rows(40000)};
  for (deflate_codec first : codecs) {
    for (deflate_codec second : codecs) {
      SCOPED_TRACE(package::codec_name(first) + " then " + package::codec_name(second));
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
