// The deflate implementations under the workbook's compression: zlib,
// which every build has, at a fast level and at a thorough setting that
// compresses a worksheet a sixth smaller at three times the time; ISA-L's
// igzip, which compresses worksheet XML several times faster than zlib; and
// libdeflate, which for the time compresses far smaller than zlib's
// thorough setting. ISA-L and libdeflate are used where the build found
// them (Linux; the Windows build has libdeflate). All write raw deflate in
// pieces that are simply joined: every piece but the last ends on a byte
// boundary without a final block, so the output of any may follow
// another's.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

namespace package {

enum class deflate_codec { zlib, zlib_thorough, isal, libdeflate, libdeflate_strong };
inline constexpr int codec_count = 5;

// ISA-L where this build has it, zlib otherwise.
deflate_codec preferred_codec();
// For the pieces that are worth more time: libdeflate where this build has
// it, zlib's thorough setting otherwise.
deflate_codec thorough_codec();
// For the pieces that are mostly text the shared strings did not take:
// libdeflate at a higher level where this build has it, zlib's thorough
// setting otherwise.
deflate_codec text_codec();
// zlib (both settings) always; ISA-L and libdeflate when this build has them.
bool codec_available(deflate_codec codec);
// "zlib", "zlib (thorough)", "ISA-L", "libdeflate", "libdeflate (strong)"
const char* codec_name(deflate_codec codec);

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
