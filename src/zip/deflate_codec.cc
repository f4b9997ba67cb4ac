/*
 * Turns a codec choice into a working compressor and computes the CRC-32 values that go with the
 * compressed data. make_deflater checks the choice with codec_available and returns one of two
 * deflater classes, each owning its library state and an output buffer that compress() overwrites
 * on every call. The zlib class ends a non-final piece with a sync flush, while the libdeflate
 * class compresses a complete stream and has make_joinable reopen its end. Library failures
 * surface as run_error.
 */
#include "zip/deflate_codec.h"

#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#ifdef CSVMERGE_WITH_LIBDEFLATE
#include <libdeflate.h>

#include "zip/deflate_joinable.h"
#endif

#include "run_error.h"

namespace package {

namespace {

class zlib_deflater final : public deflater {
 public:
  explicit zlib_deflater(int level) {
    std::memset(&z_, 0, sizeof z_);
    const int rc =
        deflateInit2(&z_, level, Z_DEFLATED, raw_window_bits, memory_level, Z_DEFAULT_STRATEGY);
    if (rc != Z_OK) fail(rc);
  }
  ~zlib_deflater() override { deflateEnd(&z_); }
  // Not copyable: zlib's internal state points back to the z_stream it was set up with, and two
  // owners would both call deflateEnd.
  zlib_deflater(const zlib_deflater&) = delete;
  zlib_deflater& operator=(const zlib_deflater&) = delete;

  std::string_view compress(std::string_view data, bool last) override {
    // Forgets the previous piece but keeps the allocated state, so no match reaches back into
    // earlier data and each piece decodes without the others.
    const int reset = deflateReset(&z_);
    if (reset != Z_OK) fail(reset);
    // Room for the worst case, so that one call does all.
    const std::size_t room = deflateBound(&z_, data.size()) + 16;
    // The buffer only grows, so a smaller later piece reuses it without clearing.
    if (out_.size() < room) out_.resize(room);
    z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z_.avail_in = static_cast<uInt>(data.size());
    z_.next_out = reinterpret_cast<Bytef*>(out_.data());
    z_.avail_out = static_cast<uInt>(out_.size());
    // A sync flush ends the piece on a byte boundary with no final block.
    const int rc = deflate(&z_, last ? Z_FINISH : Z_SYNC_FLUSH);
    // Z_FINISH reports Z_STREAM_END once everything is written. Z_OK there means output is still
    // pending, so it is turned into Z_BUF_ERROR; otherwise the message would give error 0.
    if (rc != (last ? Z_STREAM_END : Z_OK)) fail(rc == Z_OK ? Z_BUF_ERROR : rc);
    // A sync flush returns Z_OK even when it ran out of room, so a completely filled buffer has to
    // count as a cut-off piece.
    if (z_.avail_in != 0 || z_.avail_out == 0) fail(Z_BUF_ERROR);  // deflateBound fell short
    return {out_.data(), out_.size() - z_.avail_out};
  }

 private:
  static constexpr int raw_window_bits = -15;  // raw deflate: zip entries carry no zlib header
  static constexpr int memory_level = 8;

  [[noreturn]] static void fail(int code) {
    if (code == Z_MEM_ERROR) throw run_error("out of memory while compressing the workbook");
    throw run_error("zlib failed while compressing the workbook (error " + std::to_string(code) +
                    ")");
  }

  z_stream z_;
  std::vector<char> out_;
};

#ifdef CSVMERGE_WITH_LIBDEFLATE
// libdeflate writes a whole stream, its last block marked final; a piece
// that more pieces follow is rewritten to end as a sync flush would end it.
class libdeflate_deflater final : public deflater {
 public:
  explicit libdeflate_deflater(int level) : compressor_(libdeflate_alloc_compressor(level)) {
    if (compressor_ == nullptr) throw run_error("out of memory while compressing the workbook");
  }
  ~libdeflate_deflater() override { libdeflate_free_compressor(compressor_); }
  libdeflate_deflater(const libdeflate_deflater&) = delete;
  libdeflate_deflater& operator=(const libdeflate_deflater&) = delete;

  std::string_view compress(std::string_view data, bool last) override {
    // The worst case, and room after it for the rewrite's bytes.
    const std::size_t bound = libdeflate_deflate_compress_bound(compressor_, data.size());
    if (out_.size() < bound + joinable_extra) out_.resize(bound + joinable_extra);
    // The capacity passed is `bound`, not the buffer's size, which keeps the last joinable_extra
    // bytes free. A result of 0 means the output did not fit.
    std::size_t size =
        libdeflate_deflate_compress(compressor_, data.data(), data.size(), out_.data(), bound);
    if (size == 0) throw run_error("libdeflate failed while compressing the workbook");
    // The size grows here: a 100-byte stream using three bits of its last byte becomes 104 bytes,
    // and one using six bits becomes 105.
    if (!last) size = make_joinable(out_.data(), size);
    return {reinterpret_cast<const char*>(out_.data()), size};
  }

 private:
  libdeflate_compressor* compressor_;
  std::vector<unsigned char> out_;
};

constexpr bool have_libdeflate = true;
#else
constexpr bool have_libdeflate = false;
#endif

}  // namespace

bool codec_available(deflate_codec codec) {
  switch (codec.library) {
    case deflate_library::zlib: return codec.level >= 1 && codec.level <= 9;
    case deflate_library::libdeflate: return have_libdeflate && codec.level >= 1 && codec.level <= 12;
  }
  return false;
}

std::string codec_name(deflate_codec codec) {
  const char* library = codec.library == deflate_library::libdeflate ? "libdeflate" : "zlib";
  return std::string(library) + " " + std::to_string(codec.level);
}

std::unique_ptr<deflater> make_deflater(deflate_codec codec) {
  // Also refuses level 0 and -1, which deflateInit2 itself would accept.
  if (!codec_available(codec)) throw run_error("this build cannot compress with " + codec_name(codec));
  switch (codec.library) {
    case deflate_library::zlib: return std::make_unique<zlib_deflater>(codec.level);
    case deflate_library::libdeflate:
#ifdef CSVMERGE_WITH_LIBDEFLATE
      return std::make_unique<libdeflate_deflater>(codec.level);
#else
      break;
#endif
  }
  throw run_error("this build cannot compress with " + codec_name(codec));
}

std::uint32_t crc32_of(std::string_view data, std::uint32_t crc) {
#ifdef CSVMERGE_WITH_LIBDEFLATE
  // The same CRC as zlib's, computed with carry-less multiplication where
  // the processor has it.
  return libdeflate_crc32(crc, data.data(), data.size());
#else
  return static_cast<std::uint32_t>(
      crc32_z(crc, reinterpret_cast<const Bytef*>(data.data()), data.size()));
#endif
}

// Works from the two checksums alone, without the bytes, so pieces can be summed separately. The
// order matters, and an empty second string leaves `first` unchanged.
std::uint32_t crc32_joined(std::uint32_t first, std::uint32_t second, std::uint64_t second_size) {
  return static_cast<std::uint32_t>(
      crc32_combine(first, second, static_cast<z_off_t>(second_size)));
}

}  // namespace package
