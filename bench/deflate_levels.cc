// deflate_levels: compresses a file the way the workbook writer compresses a
// worksheet part (independent pieces of a fixed size, each ended on a byte
// boundary without a final block) with every zlib level and, where the bench
// was built with it, every ISA-L level, and prints the compressed size and
// the CPU time of one thread for each. The CPU time of this thread alone is
// taken, the lowest of several runs, so that other work on the machine
// disturbs the comparison less than it disturbs wall times.
//
//   deflate_levels FILE [PIECE_KIB] [RUNS] [VARIANT]
//
// 256 KiB and 3 runs by default; VARIANT (zlib-1 ... zlib-6, zlib-thorough,
// isal-0 ... isal-3, libdeflate-1 ... libdeflate-9) runs that one alone, for instance under callgrind to count its
// instructions (see compress_all).
//
// Each variant's output is inflated again and compared with the input, so a
// variant that does not make a valid stream of joinable pieces is reported.

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#ifdef BENCH_WITH_ISAL
#include <isa-l/igzip_lib.h>
#endif
#ifdef BENCH_WITH_LIBDEFLATE
#include <libdeflate.h>

#include "zip/deflate_joinable.h"
#endif

namespace {

double thread_seconds() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Compresses one piece into `out`, which has room for `room` bytes (more
// than the piece can take), ending on a byte boundary without a final
// block; returns the compressed size.
using piece_function = std::function<std::size_t(const unsigned char* data, std::size_t size,
                                                 char* out, std::size_t room)>;

void die(const char* what) {
  std::fprintf(stderr, "deflate_levels: %s\n", what);
  std::exit(1);
}

// zlib_pieces(level, tuning): deflateTune's four numbers, or none.
struct zlib_tuning {
  int good_length, max_lazy, nice_length, max_chain;
};

piece_function zlib_pieces(int level, std::optional<zlib_tuning> tuning = std::nullopt) {
  std::shared_ptr<z_stream> z(new z_stream, [](z_stream* p) {
    deflateEnd(p);
    delete p;
  });
  std::memset(z.get(), 0, sizeof *z);
  if (deflateInit2(z.get(), level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) die("deflateInit2");
  return [z, tuning](const unsigned char* data, std::size_t size, char* out,
                    std::size_t room) {
    deflateReset(z.get());
    // A reset restores the level's own tuning.
    if (tuning && deflateTune(z.get(), tuning->good_length, tuning->max_lazy, tuning->nice_length,
                              tuning->max_chain) != Z_OK) {
      die("deflateTune");
    }
    z->next_in = const_cast<unsigned char*>(data);
    z->avail_in = static_cast<uInt>(size);
    z->next_out = reinterpret_cast<Bytef*>(out);
    z->avail_out = static_cast<uInt>(room);
    if (deflate(z.get(), Z_SYNC_FLUSH) != Z_OK || z->avail_in != 0 || z->avail_out == 0) die("deflate");
    return room - z->avail_out;
  };
}

#ifdef BENCH_WITH_ISAL
std::size_t isal_level_buffer(int level) {
  switch (level) {
    case 1: return ISAL_DEF_LVL1_DEFAULT;
    case 2: return ISAL_DEF_LVL2_DEFAULT;
    case 3: return ISAL_DEF_LVL3_DEFAULT;
    default: return 0;
  }
}

// A stream kept for every piece and reset, flushed with SYNC_FLUSH.
piece_function isal_pieces(int level) {
  struct state {
    isal_zstream z;
    std::vector<unsigned char> level_buf;
  };
  auto s = std::make_shared<state>();
  s->level_buf.resize(isal_level_buffer(level));
  return [s, level](const unsigned char* data, std::size_t size, char* out,
                    std::size_t room) {
    isal_zstream& z = s->z;
    isal_deflate_init(&z);
    z.level = static_cast<std::uint32_t>(level);
    z.level_buf = s->level_buf.empty() ? nullptr : s->level_buf.data();
    z.level_buf_size = static_cast<std::uint32_t>(s->level_buf.size());
    z.flush = SYNC_FLUSH;
    z.end_of_stream = 0;
    z.next_in = const_cast<unsigned char*>(data);
    z.avail_in = static_cast<std::uint32_t>(size);
    z.next_out = reinterpret_cast<std::uint8_t*>(out);
    z.avail_out = static_cast<std::uint32_t>(room);
    if (isal_deflate(&z) != COMP_OK || z.avail_in != 0 || z.avail_out == 0) die("isal_deflate");
    return room - z.avail_out;
  };
}

#endif

#ifdef BENCH_WITH_LIBDEFLATE
// A whole stream per piece, rewritten to end without a final block (the
// rewrite is part of the time, as it is in the tool).
piece_function libdeflate_pieces(int level) {
  std::shared_ptr<libdeflate_compressor> c(libdeflate_alloc_compressor(level),
                                           libdeflate_free_compressor);
  if (!c) die("libdeflate_alloc_compressor");
  return [c](const unsigned char* data, std::size_t size, char* out, std::size_t room) {
    const std::size_t n = libdeflate_deflate_compress(c.get(), data, size, out,
                                                      room - package::joinable_extra);
    if (n == 0) die("libdeflate_deflate_compress");
    return package::make_joinable(reinterpret_cast<unsigned char*>(out), n);
  };
}
#endif

// Inflates the joined pieces plus a final empty block and compares.
bool round_trips(const std::vector<char>& compressed, const std::string& input) {
  std::vector<char> stream = compressed;
  // An empty block with fixed codes, marked final.
  stream.push_back('\x03');
  stream.push_back('\x00');
  z_stream z;
  std::memset(&z, 0, sizeof z);
  if (inflateInit2(&z, -15) != Z_OK) return false;
  std::string out(input.size() + 1, '\0');
  z.next_in = reinterpret_cast<Bytef*>(stream.data());
  z.avail_in = static_cast<uInt>(stream.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int rc = inflate(&z, Z_FINISH);
  inflateEnd(&z);
  return rc == Z_STREAM_END && z.total_out == input.size() &&
         std::memcmp(out.data(), input.data(), input.size()) == 0;
}

struct result {
  std::size_t bytes = 0;
  double seconds = 0;
  bool valid = false;
};

// Compresses all of `input` piece by piece into `out`. A function of its
// own, so that callgrind can count it alone:
//   valgrind --tool=callgrind --toggle-collect='*compress_all*' deflate_levels ...
__attribute__((noinline)) void compress_all(const piece_function& f, const std::string& input,
                                            std::size_t piece, std::vector<char>& scratch,
                                            std::vector<char>& out) {
  out.clear();
  for (std::size_t at = 0; at < input.size(); at += piece) {
    const std::size_t n = std::min(piece, input.size() - at);
    const std::size_t size = f(reinterpret_cast<const unsigned char*>(input.data() + at), n,
                               scratch.data(), scratch.size());
    out.insert(out.end(), scratch.data(), scratch.data() + size);
  }
}

result measure(const piece_function& f, const std::string& input, std::size_t piece, int runs) {
  result r;
  std::vector<char> out;
  out.reserve(input.size() + input.size() / 8);
  // As the writer does: compressed into one buffer, then copied out.
  std::vector<char> scratch(piece + piece / 8 + 1024);
  r.seconds = 1e30;
  for (int run = 0; run < runs; ++run) {
    const double t0 = thread_seconds();
    compress_all(f, input, piece, scratch, out);
    r.seconds = std::min(r.seconds, thread_seconds() - t0);
  }
  r.bytes = out.size();
  r.valid = round_trips(out, input);  // outside compress_all, so not counted
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 5) {
    std::fprintf(stderr, "usage: deflate_levels FILE [PIECE_KIB] [RUNS] [VARIANT]\n");
    return 2;
  }
  std::string input;
  if (std::FILE* f = std::fopen(argv[1], "rb")) {
    char block[1 << 16];
    for (std::size_t n; (n = std::fread(block, 1, sizeof block, f)) > 0;) input.append(block, n);
    std::fclose(f);
  } else {
    die("cannot open the file");
  }
  const std::size_t piece = (argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 256) * 1024;
  const int runs = argc > 3 ? std::atoi(argv[3]) : 3;
  const std::string only = argc > 4 ? argv[4] : "";
  if (piece == 0 || runs <= 0) die("the piece size and the number of runs must be positive");

  struct variant {
    std::string name;
    std::function<piece_function()> make;
  };
  std::vector<variant> variants;
  for (int level = 1; level <= 6; ++level) {
    variants.push_back({"zlib-" + std::to_string(level), [level] { return zlib_pieces(level); }});
  }
  // The workbook writer's thorough zlib setting (deflate_codec.cc), which
  // takes the thorough pieces in a build without libdeflate.
  variants.push_back(
      {"zlib-thorough", [] { return zlib_pieces(5, zlib_tuning{32, 64, 128, 16}); }});
#ifdef BENCH_WITH_ISAL
  for (int level = 0; level <= 3; ++level) {
    variants.push_back({"isal-" + std::to_string(level), [level] { return isal_pieces(level); }});
  }
#endif
#ifdef BENCH_WITH_LIBDEFLATE
  for (int level = 1; level <= 9; ++level) {
    variants.push_back(
        {"libdeflate-" + std::to_string(level), [level] { return libdeflate_pieces(level); }});
  }
#endif

  if (!only.empty()) {
    std::erase_if(variants, [&](const variant& v) { return v.name != only; });
    if (variants.empty()) die("no such variant (zlib-1 ... zlib-6, zlib-thorough, isal-0 ... isal-3, libdeflate-1 ... libdeflate-9)");
  }

  std::printf("%s: %.2f MB in pieces of %zu KiB; CPU time of one thread, best of %d runs\n\n",
              argv[1], input.size() / 1e6, piece / 1024, runs);
  std::printf("| %-13s | %8s | %6s | %7s | %6s |\n", "deflate", "out MB", "ratio", "MB/s", "cpu s");
  std::printf("|---------------|----------|--------|---------|--------|\n");
  for (const variant& v : variants) {
    const result r = measure(v.make(), input, piece, runs);
    std::printf("| %-13s | %8.2f | %6.3f | %7.1f | %6.3f |%s\n", v.name.c_str(), r.bytes / 1e6,
                static_cast<double>(r.bytes) / input.size(), input.size() / 1e6 / r.seconds,
                r.seconds, r.valid ? "" : " INVALID");
  }
  return 0;
}
