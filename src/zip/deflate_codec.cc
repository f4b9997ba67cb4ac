#include "zip/deflate_codec.h"

#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#ifdef CSVMERGE_WITH_ISAL
#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>
#endif
#ifdef CSVMERGE_WITH_LIBDEFLATE
#include <libdeflate.h>

#include "zip/deflate_joinable.h"
#endif

#include "run_error.h"

namespace package {

namespace {

// The levels, from bench/levels.sh and bench/deflate_levels: the 162 MB
// worksheet of the "mixed" corpus in 256 KiB pieces, its size compressed,
// and the CPU time of one thread (the XML itself takes about 0.6 s).
// libdeflate's times take in the rewrite of each piece (deflate_joinable).
//
//   level    size     CPU s       level    size     CPU s    level          size     CPU s
//   zlib 1   36.3 MB  0.79        ISA-L 0  39.8 MB  0.23     libdeflate 3   29.3 MB  0.96
//   zlib 2   33.1 MB  0.85        ISA-L 1  32.7 MB  0.26     libdeflate 4   27.5 MB  1.07
//   zlib 3   30.7 MB  1.31        ISA-L 2  32.7 MB  0.26     libdeflate 5   26.2 MB  1.39
//   zlib 4   29.2 MB  1.21        ISA-L 3  30.4 MB  0.49     libdeflate 6   25.2 MB  2.03
//   zlib 5   27.0 MB  1.67        thorough 25.8 MB  1.83     libdeflate 7   24.6 MB  3.94
//   zlib 6   26.7 MB  3.34
//
// ISA-L 3: with the XML on the other thread it costs little time on two
// cores. zlib 2: with zlib alone the compression is the longer of the two
// threads' work, and level 3 would add a sixth to it for 5%.
//
// The thorough pieces: libdeflate 5 comes within 2% of zlib's thorough
// setting here in three quarters of its time, and is smaller than it on the
// other bench corpora (the "numeric" worksheet: 32.5 MB against 34.2 MB;
// ISA-L 3 gives 34.6 MB, libdeflate 4 36.2 MB, so level 4 would not do).
// Whole merges, with libdeflate and with zlib's thorough setting in its
// place (-DCSVMERGE_LIBDEFLATE=OFF), ISA-L in both: `valgrind
// --tool=callgrind csvmerge -q -o x.xlsx mixed` counts 10.16 against 10.91
// billion instructions (7% fewer); the workbooks are 29.62 against 29.53 MB
// (mixed), 34.19 against 34.54 MB (numeric), 35.59 against 35.67 MB
// (unique_text), 10.73 against 10.76 MB (literals). What it buys is CPU time.
//
// The text pieces (deflate_stream::prose_share): level 6. The worksheet of
// the "text_heavy" corpus, mostly distinct prose inline in its cells, in
// 256 KiB pieces: libdeflate 5 12.83 MB, 6 12.39 MB, 7 12.31 MB at 0.71,
// 0.91 and 1.23 s; zlib 6 12.67 MB. Whole workbooks in 1 MiB pieces, the
// reference's being 13.39 MB: every piece through libdeflate 5 13.80 MB,
// through 6 13.27 MB; the text pieces alone through 6 13.38 MB, through 7
// 13.27 MB at a fifth more time.
//
// The thorough zlib setting is lazy matching with a search of 16 earlier
// places, enough to reach the same column in the row before (the longest
// match in a worksheet: a cell's head up to the row number) in a table of
// ten or so columns. A longer search barely helps (32 places: 25.6 MB) and
// a shorter one misses it (12: 25.9 MB, 8: 28.3 MB); level 6 searches
// 128 places but gives up early on a short match, and is larger at twice
// the time.
constexpr int zlib_level = 2;
constexpr int zlib_thorough_level = 5;
struct zlib_tuning {
  int good_length;  // a match this long shortens the search to a quarter
  int max_lazy;     // a match this long is taken without looking one byte on
  int nice_length;  // a match this long ends the search
  int max_chain;    // the most earlier places looked at
};
constexpr zlib_tuning zlib_thorough_tuning = {32, 64, 128, 16};
#ifdef CSVMERGE_WITH_ISAL
constexpr int isal_level = 3;
#endif
#ifdef CSVMERGE_WITH_LIBDEFLATE
constexpr int libdeflate_level = 5;
constexpr int libdeflate_strong_level = 6;
#endif

class zlib_deflater final : public deflater {
 public:
  explicit zlib_deflater(bool thorough) : thorough_(thorough) {
    std::memset(&z_, 0, sizeof z_);
    const int rc = deflateInit2(&z_, thorough ? zlib_thorough_level : zlib_level, Z_DEFLATED,
                                raw_window_bits, memory_level, Z_DEFAULT_STRATEGY);
    if (rc != Z_OK) fail(rc);
  }
  ~zlib_deflater() override { deflateEnd(&z_); }
  zlib_deflater(const zlib_deflater&) = delete;
  zlib_deflater& operator=(const zlib_deflater&) = delete;

  std::string_view compress(std::string_view data, bool last) override {
    int rc = deflateReset(&z_);
    if (rc != Z_OK) fail(rc);
    if (thorough_) {
      // A reset restores the level's own tuning.
      const zlib_tuning& t = zlib_thorough_tuning;
      rc = deflateTune(&z_, t.good_length, t.max_lazy, t.nice_length, t.max_chain);
      if (rc != Z_OK) fail(rc);
    }
    // Room for the worst case, so that one call does all.
    const std::size_t room = deflateBound(&z_, data.size()) + 16;
    if (out_.size() < room) out_.resize(room);
    z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z_.avail_in = static_cast<uInt>(data.size());
    z_.next_out = reinterpret_cast<Bytef*>(out_.data());
    z_.avail_out = static_cast<uInt>(out_.size());
    // A sync flush ends the piece on a byte boundary with no final block.
    rc = deflate(&z_, last ? Z_FINISH : Z_SYNC_FLUSH);
    if (rc != (last ? Z_STREAM_END : Z_OK)) fail(rc == Z_OK ? Z_BUF_ERROR : rc);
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

  bool thorough_;
  z_stream z_;
  std::vector<char> out_;
};

#ifdef CSVMERGE_WITH_ISAL
class isal_deflater final : public deflater {
 public:
  isal_deflater() : level_buffer_(level_buffer_size) {
    isal_deflate_init(&z_);
    z_.level = isal_level;
    z_.level_buf = level_buffer_.empty() ? nullptr : level_buffer_.data();
    z_.level_buf_size = static_cast<std::uint32_t>(level_buffer_.size());
    z_.gzip_flag = IGZIP_DEFLATE;
  }

  std::string_view compress(std::string_view data, bool last) override {
    isal_deflate_reset(&z_);
    z_.end_of_stream = last ? 1 : 0;
    // A sync flush ends the piece on a byte boundary with no final block.
    z_.flush = last ? NO_FLUSH : SYNC_FLUSH;
    z_.next_in = reinterpret_cast<std::uint8_t*>(const_cast<char*>(data.data()));
    z_.avail_in = static_cast<std::uint32_t>(data.size());
    // Enough for XML, which shrinks to a third or less; data that does not
    // compress comes out a little longer than it went in, and then the
    // buffer grows (once: it is kept for the next piece).
    const std::size_t room = data.size() / 2 + 1024;
    if (out_.size() < room) out_.resize(room);
    std::size_t used = 0;
    for (;;) {
      z_.next_out = reinterpret_cast<std::uint8_t*>(out_.data() + used);
      z_.avail_out = static_cast<std::uint32_t>(out_.size() - used);
      const int rc = isal_deflate(&z_);
      if (rc != COMP_OK) fail(rc);
      used = out_.size() - z_.avail_out;
      // All input is taken and flushed once output room is left over (or,
      // for the last piece, once the stream has ended).
      const bool done = last ? z_.internal_state.state == ZSTATE_END
                             : z_.avail_in == 0 && z_.avail_out != 0;
      if (done) break;
      out_.resize(out_.size() * 2);
    }
    return {out_.data(), used};
  }

 private:
  // What the level needs beside the stream, at the library's default size.
  static constexpr std::size_t level_buffer_size = isal_level == 3   ? ISAL_DEF_LVL3_DEFAULT
                                                   : isal_level == 2 ? ISAL_DEF_LVL2_DEFAULT
                                                   : isal_level == 1 ? ISAL_DEF_LVL1_DEFAULT
                                                                     : ISAL_DEF_LVL0_DEFAULT;

  [[noreturn]] static void fail(int code) {
    throw run_error("ISA-L failed while compressing the workbook (error " + std::to_string(code) +
                    ")");
  }

  isal_zstream z_;
  std::vector<std::uint8_t> level_buffer_;
  std::vector<char> out_;
};
#endif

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
    std::size_t size =
        libdeflate_deflate_compress(compressor_, data.data(), data.size(), out_.data(), bound);
    if (size == 0) throw run_error("libdeflate failed while compressing the workbook");
    if (!last) size = make_joinable(out_.data(), size);
    return {reinterpret_cast<const char*>(out_.data()), size};
  }

 private:
  libdeflate_compressor* compressor_;
  std::vector<unsigned char> out_;
};
#endif

#ifdef CSVMERGE_WITH_ISAL
constexpr bool have_isal = true;
#else
constexpr bool have_isal = false;
#endif
#ifdef CSVMERGE_WITH_LIBDEFLATE
constexpr bool have_libdeflate = true;
#else
constexpr bool have_libdeflate = false;
#endif

}  // namespace

deflate_codec preferred_codec() { return have_isal ? deflate_codec::isal : deflate_codec::zlib; }

deflate_codec thorough_codec() {
  return have_libdeflate ? deflate_codec::libdeflate : deflate_codec::zlib_thorough;
}

deflate_codec text_codec() {
  return have_libdeflate ? deflate_codec::libdeflate_strong : deflate_codec::zlib_thorough;
}

bool codec_available(deflate_codec codec) {
  switch (codec) {
    case deflate_codec::isal: return have_isal;
    case deflate_codec::libdeflate:
    case deflate_codec::libdeflate_strong: return have_libdeflate;
    case deflate_codec::zlib:
    case deflate_codec::zlib_thorough: return true;
  }
  return false;
}

const char* codec_name(deflate_codec codec) {
  switch (codec) {
    case deflate_codec::zlib: return "zlib";
    case deflate_codec::zlib_thorough: return "zlib (thorough)";
    case deflate_codec::isal: return "ISA-L";
    case deflate_codec::libdeflate: return "libdeflate";
    case deflate_codec::libdeflate_strong: return "libdeflate (strong)";
  }
  return "?";
}

std::unique_ptr<deflater> make_deflater(deflate_codec codec) {
  switch (codec) {
    case deflate_codec::zlib: return std::make_unique<zlib_deflater>(false);
    case deflate_codec::zlib_thorough: return std::make_unique<zlib_deflater>(true);
    case deflate_codec::isal:
#ifdef CSVMERGE_WITH_ISAL
      return std::make_unique<isal_deflater>();
#else
      break;
#endif
    case deflate_codec::libdeflate:
    case deflate_codec::libdeflate_strong:
#ifdef CSVMERGE_WITH_LIBDEFLATE
      return std::make_unique<libdeflate_deflater>(
          codec == deflate_codec::libdeflate ? libdeflate_level : libdeflate_strong_level);
#else
      break;
#endif
  }
  throw run_error(std::string("this build cannot compress with ") + codec_name(codec));
}

std::uint32_t crc32_of(std::string_view data, std::uint32_t crc) {
#ifdef CSVMERGE_WITH_ISAL
  // The same CRC as zlib's (the reflected one of gzip and zip), computed
  // with carry-less multiplication.
  return crc32_gzip_refl(crc, reinterpret_cast<const unsigned char*>(data.data()), data.size());
#else
  return static_cast<std::uint32_t>(
      crc32_z(crc, reinterpret_cast<const Bytef*>(data.data()), data.size()));
#endif
}

std::uint32_t crc32_joined(std::uint32_t first, std::uint32_t second, std::uint64_t second_size) {
  return static_cast<std::uint32_t>(
      crc32_combine(first, second, static_cast<z_off_t>(second_size)));
}

}  // namespace package
