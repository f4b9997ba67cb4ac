// A complete deflate stream rewritten to be followed: whatever blocks it is
// made of (stored, fixed codes, its own codes, one or many) and wherever in
// its last byte it ended, the rewritten pieces joined and closed come back
// through zlib's inflate as the inputs joined. A stream that does not walk
// to one final block at its last byte is refused.
#include "zip/deflate_joinable.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "deflate_test_data.h"
#include "run_error.h"

#ifdef CSVMERGE_WITH_LIBDEFLATE
#include <libdeflate.h>
#endif

namespace {

using deflate_test_data::noise;
using deflate_test_data::rows;

// A complete raw stream of `data`, as zlib writes it with these settings.
std::string complete_stream(const std::string& data, int level, int strategy) {
  z_stream z;
  std::memset(&z, 0, sizeof z);
  EXPECT_EQ(deflateInit2(&z, level, Z_DEFLATED, -15, 8, strategy), Z_OK);
  std::string out(deflateBound(&z, data.size()) + 16, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  out.resize(out.size() - z.avail_out);
  deflateEnd(&z);
  return out;
}

std::string joinable(std::string stream) {
  const std::size_t size = stream.size();
  stream.resize(size + package::joinable_extra);
  stream.resize(package::make_joinable(reinterpret_cast<unsigned char*>(stream.data()), size));
  return stream;
}

// Inflates `compressed`; `complete` when it must end in a final block at
// its last byte, else it must take every byte and end without one.
std::string inflate_all(const std::string& compressed, bool complete) {
  z_stream z;
  std::memset(&z, 0, sizeof z);
  EXPECT_EQ(inflateInit2(&z, -15), Z_OK);
  std::string out;
  char buffer[1 << 16];
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
  z.avail_in = static_cast<uInt>(compressed.size());
  int rc = Z_OK;
  do {
    z.next_out = reinterpret_cast<Bytef*>(buffer);
    z.avail_out = sizeof buffer;
    rc = inflate(&z, Z_SYNC_FLUSH);
    out.append(buffer, sizeof buffer - z.avail_out);
  } while (rc == Z_OK && (z.avail_in != 0 || z.avail_out == 0));
  EXPECT_EQ(rc == Z_STREAM_END, complete) << "inflate: " << rc;
  EXPECT_EQ(z.avail_in, 0u);
  inflateEnd(&z);
  return out;
}

struct setting {
  const char* name;
  int level, strategy;
};
// Stored blocks, fixed codes, codes of its own, and literals alone.
constexpr setting settings[] = {{"stored", 0, Z_DEFAULT_STRATEGY},
                                {"fixed codes", 6, Z_FIXED},
                                {"own codes", 6, Z_DEFAULT_STRATEGY},
                                {"fast", 1, Z_DEFAULT_STRATEGY},
                                {"literals only", 6, Z_HUFFMAN_ONLY}};

TEST(DeflateJoinable, PiecesOfEveryKindJoin) {
  const std::vector<std::string> inputs = {
      "", "x", "<a/>", rows(1000), rows(300000), noise(70000, 1), rows(5000) + noise(3000, 2),
      std::string(100000, 'a')};
  for (const setting& s : settings) {
    SCOPED_TRACE(s.name);
    std::string compressed;
    std::string whole;
    for (const std::string& input : inputs) {
      SCOPED_TRACE(input.size());
      const std::string piece = joinable(complete_stream(input, s.level, s.strategy));
      // On its own: every byte taken, no final block, ends as a sync flush.
      EXPECT_TRUE(inflate_all(piece, false) == input);
      ASSERT_GE(piece.size(), 4u);
      EXPECT_EQ(piece.substr(piece.size() - 4), std::string("\0\0\xFF\xFF", 4));
      compressed += piece;
      whole += input;
    }
    compressed += complete_stream("</end>", 6, Z_DEFAULT_STRATEGY);
    EXPECT_TRUE(inflate_all(compressed, true) == whole + "</end>");
  }
}

// A stream's end falls on any of a byte's eight bits; the empty stored block
// after it fits in that byte (the end at bit 1 to 5: four bytes added) or
// needs one more (at bit 6, 7 or a byte boundary: five).
TEST(DeflateJoinable, EveryEndingBitPosition) {
  const std::string text = rows(4000) + noise(500, 3);
  bool fits = false;
  bool spills = false;
  for (std::size_t size = 0; size < 120; ++size) {
    for (const setting& s : {settings[1], settings[2]}) {
      SCOPED_TRACE(std::string(s.name) + " " + std::to_string(size));
      const std::string input = text.substr(size * 7, size * 3);
      const std::string stream = complete_stream(input, s.level, s.strategy);
      const std::string piece = joinable(stream);
      const std::size_t added = piece.size() - stream.size();
      ASSERT_TRUE(added == 4 || added == 5) << added;
      (added == 4 ? fits : spills) = true;
      EXPECT_TRUE(inflate_all(piece + complete_stream("", 6, Z_DEFAULT_STRATEGY), true) == input);
    }
  }
  EXPECT_TRUE(fits);
  EXPECT_TRUE(spills);
}

TEST(DeflateJoinable, RefusesWhatIsNotOneCompleteStream) {
  const std::string good = complete_stream(rows(20000), 6, Z_DEFAULT_STRATEGY);
  const std::string stored = complete_stream("stored bytes", 0, Z_DEFAULT_STRATEGY);
  std::string bad_complement = stored;
  bad_complement[3] = static_cast<char>(bad_complement[3] ^ 1);  // NLEN no longer ~LEN
  // A piece already rewritten runs out of bytes before a final block.
  const std::string not_final = joinable(good);
  const std::string cases[] = {
      "",
      good.substr(0, good.size() - 1),   // cut short
      good.substr(0, good.size() / 2),
      good + std::string(1, '\0'),       // a byte after the final block
      std::string(1, '\x07'),            // block type 3, which does not exist
      bad_complement,
      not_final,
  };
  for (const std::string& c : cases) {
    SCOPED_TRACE(c.size());
    std::string buffer = c;
    buffer.resize(c.size() + package::joinable_extra);
    EXPECT_THROW(package::make_joinable(reinterpret_cast<unsigned char*>(buffer.data()), c.size()),
                 run_error);
  }
}

#ifdef CSVMERGE_WITH_LIBDEFLATE
// The streams the rewrite is there for: libdeflate's, at every level (its
// levels choose blocks differently), of texts, noise and both.
TEST(DeflateJoinable, LibdeflateStreamsAtEveryLevel) {
  const std::vector<std::string> inputs = {"", "x", rows(300000), noise(70000, 4),
                                           rows(100000) + noise(20000, 5) + rows(50000)};
  for (int level = 0; level <= 12; ++level) {
    SCOPED_TRACE(level);
    libdeflate_compressor* c = libdeflate_alloc_compressor(level);
    ASSERT_NE(c, nullptr);
    std::string compressed;
    std::string whole;
    for (const std::string& input : inputs) {
      std::string stream(libdeflate_deflate_compress_bound(c, input.size()), '\0');
      stream.resize(
          libdeflate_deflate_compress(c, input.data(), input.size(), stream.data(), stream.size()));
      ASSERT_NE(stream.size(), 0u);
      compressed += joinable(stream);
      whole += input;
    }
    libdeflate_free_compressor(c);
    compressed += complete_stream("", 6, Z_DEFAULT_STRATEGY);
    EXPECT_TRUE(inflate_all(compressed, true) == whole);
  }
}
#endif

}  // namespace
