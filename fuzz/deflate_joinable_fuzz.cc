// The rewrite that lets more deflate data follow a complete stream. The
// first byte of the input picks what the rest is:
//   0  a text: libdeflate compresses it at every level, each stream is
//      rewritten and joined with another rewritten piece and a final block,
//      and zlib's inflate must give back the texts joined;
//   1  a text and its stream from one libdeflate level, with bits flipped,
//      bytes cut off or added where the input says;
//   2  a stream of its own.
// A stream of the last two kinds must be refused with run_error or rewritten
// soundly: when zlib inflates it whole, the rewrite must be accepted and,
// followed by a final block, inflate to the same bytes; when zlib refuses
// it, the rewrite followed by a final block must be refused too. Nothing may
// crash or write past the room the rewrite is given.
#include <libdeflate.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "run_error.h"
#include "zip/deflate_joinable.h"

namespace {

// A final block with fixed codes and no data: the end of a joined stream.
constexpr std::string_view final_empty_block("\x03\x00", 2);

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "deflate_joinable_fuzz: %s\n", what);
  std::abort();
}

// What zlib's inflate makes of `stream`: its bytes when it is one complete
// raw deflate stream that ends at its last byte, else nothing.
std::optional<std::string> inflate_whole(std::string_view stream) {
  z_stream z;
  std::memset(&z, 0, sizeof z);
  if (inflateInit2(&z, -15) != Z_OK) fail("inflateInit2");
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.data()));
  z.avail_in = static_cast<uInt>(stream.size());
  std::string out;
  unsigned char buffer[1 << 15];
  int rc = Z_OK;
  do {
    z.next_out = buffer;
    z.avail_out = sizeof buffer;
    rc = inflate(&z, Z_NO_FLUSH);
    out.append(reinterpret_cast<const char*>(buffer), sizeof buffer - z.avail_out);
  } while (rc == Z_OK);
  const bool whole = rc == Z_STREAM_END && z.avail_in == 0;
  inflateEnd(&z);
  if (!whole) return std::nullopt;
  return out;
}

// The rewrite of `stream`, in a buffer of exactly the room it may use so
// that AddressSanitizer catches a write past it; nothing when refused.
std::optional<std::string> rewrite(std::string_view stream) {
  const std::size_t room = stream.size() + package::joinable_extra;
  const auto buffer = std::make_unique<unsigned char[]>(room);
  if (!stream.empty()) std::memcpy(buffer.get(), stream.data(), stream.size());
  std::size_t size = 0;
  try {
    size = package::make_joinable(buffer.get(), stream.size());
  } catch (const run_error&) {
    return std::nullopt;
  }
  if (size < stream.size() + 4 || size > room) fail("the rewrite's size is out of its bounds");
  return std::string(reinterpret_cast<const char*>(buffer.get()), size);
}

std::string compress(libdeflate_compressor* c, std::string_view text) {
  std::string stream(libdeflate_deflate_compress_bound(c, text.size()), '\0');
  stream.resize(libdeflate_deflate_compress(c, text.data(), text.size(), stream.data(), stream.size()));
  if (stream.empty()) fail("libdeflate wrote nothing");
  return stream;
}

constexpr int lowest_level = 0;
constexpr int highest_level = 12;

// The compressor of a level, made once: the higher levels' take long to set
// up, far longer than a small input takes to compress.
libdeflate_compressor* compressor(int level) {
  static libdeflate_compressor* compressors[highest_level + 1] = {};
  if (compressors[level] == nullptr) {
    compressors[level] = libdeflate_alloc_compressor(level);
    if (compressors[level] == nullptr) fail("libdeflate_alloc_compressor");
  }
  return compressors[level];
}

// Every level's stream of the text, rewritten, joined with the rewritten
// stream of its second half at another level and closed.
void join_every_level(std::string_view text) {
  const std::string_view tail = text.substr(text.size() / 2);
  for (int level = lowest_level; level <= highest_level; ++level) {
    const std::optional<std::string> head = rewrite(compress(compressor(level), text));
    const std::optional<std::string> next = rewrite(compress(compressor(highest_level - level), tail));
    if (!head || !next) fail("a stream of libdeflate was refused");
    const std::optional<std::string> joined =
        inflate_whole(*head + *next + std::string(final_empty_block));
    if (!joined || *joined != std::string(text) + std::string(tail)) {
      fail("the joined pieces do not inflate to their texts");
    }
  }
}

// A stream that may be anything: refused, or rewritten to mean what zlib
// reads in it.
void check_rewrite(std::string_view stream) {
  const std::optional<std::string> rewritten = rewrite(stream);
  const std::optional<std::string> original = inflate_whole(stream);
  if (!rewritten) {
    if (original) fail("a stream that zlib inflates whole was refused");
    return;
  }
  const std::optional<std::string> followed = inflate_whole(*rewritten + std::string(final_empty_block));
  if (original.has_value() != followed.has_value()) {
    fail(original ? "the rewrite of a sound stream does not inflate"
                  : "the rewrite of a stream that zlib refuses inflates");
  }
  if (original && *original != *followed) fail("the rewrite inflates to other bytes");
}

// Flips bits of `stream`, cuts it short or adds bytes, as the bytes of
// `edits` say: three bytes for each edit.
std::string mutate(std::string stream, std::string_view edits) {
  for (; edits.size() >= 3; edits.remove_prefix(3)) {
    const auto kind = static_cast<unsigned char>(edits[0]);
    const std::size_t at = static_cast<unsigned char>(edits[1]) << 8 | static_cast<unsigned char>(edits[2]);
    if (kind < 0xF0) {
      if (!stream.empty()) stream[at % stream.size()] ^= static_cast<char>(1u << (kind % 8));
    } else if (kind < 0xF8) {
      stream.resize(at % (stream.size() + 1));
    } else {
      stream.push_back(static_cast<char>(at));
    }
  }
  return stream;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const unsigned choice = data[0];
  const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  switch (choice % 3) {
    case 0:
      join_every_level(rest);
      break;
    case 1: {
      // The text, then the edits after a NUL byte (none without one).
      const std::size_t split = rest.find('\0');
      const std::string_view text = rest.substr(0, split);
      const std::string_view edits = split == std::string_view::npos ? "" : rest.substr(split + 1);
      const int level = static_cast<int>(choice / 3 % (highest_level + 1));
      check_rewrite(mutate(compress(compressor(level), text), edits));
      break;
    }
    default:
      check_rewrite(rest);
  }
  return 0;
}
