// The deflate libraries under the workbook's compression, behind one
// interface: libdeflate, which writes the same bytes for the same input on
// every processor and platform, and zlib, which every build has and which
// takes libdeflate's place where a build has none (its bytes differ). Both
// write raw deflate in pieces that are simply joined: every piece but the
// last ends on a byte boundary without a final block, so the output of any
// may follow another's. Which codec compresses what is deflate_policy.h's.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace package {

enum class deflate_library { zlib, libdeflate };

// A library at one of its levels: zlib 1 to 9, libdeflate 1 to 12.
struct deflate_codec {
  deflate_library library = deflate_library::zlib;
  int level = 6;
  friend bool operator==(const deflate_codec&, const deflate_codec&) = default;
};

// zlib always; libdeflate when this build has it. False for a level that
// the library does not have.
bool codec_available(deflate_codec codec);
// "zlib 6", "libdeflate 12"
std::string codec_name(deflate_codec codec);

// One thread's compressor, reused for piece after piece.
class deflater {
 public:
  virtual ~deflater() = default;

  // The raw deflate of `data`: ending in a final block when `last`, else
  // on a byte boundary without one. The view stays valid until the next
  // call. Throws run_error when the library fails.
  virtual std::string_view compress(std::string_view data, bool last) = 0;
};

// Throws run_error when `codec` is not in this build.
std::unique_ptr<deflater> make_deflater(deflate_codec codec);

// The zip format's CRC-32 of `data`, continued from `crc`.
std::uint32_t crc32_of(std::string_view data, std::uint32_t crc = 0);
// The CRC-32 of two byte strings joined, from the CRC of each and the
// length of the second.
std::uint32_t crc32_joined(std::uint32_t first, std::uint32_t second, std::uint64_t second_size);

}  // namespace package
