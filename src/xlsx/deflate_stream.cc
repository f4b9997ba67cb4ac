#include "xlsx/deflate_stream.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "run_error.h"

namespace xlsx {

// The level: whole runs of the tool on generated CSV files, two cores
// compressing pieces side by side: wall time, CPU time, workbook size.
//
//   level   mixed 40 MB              unique text 40 MB        literals 20 MB
//   1       0.52 s  0.96 s  20.4 MB  0.66 s  1.21 s  31.4 MB  0.40 s  0.57 s  7.5 MB
//   2       0.50 s  0.93 s  17.7 MB  0.65 s  1.18 s  30.9 MB  0.40 s  0.56 s  6.6 MB
//   3       0.60 s  1.12 s  16.6 MB  0.69 s  1.26 s  30.1 MB  0.39 s  0.62 s  6.1 MB
//   4       0.62 s  1.17 s  16.1 MB  0.81 s  1.52 s  29.2 MB  0.39 s  0.64 s  6.1 MB
//   6       0.91 s  1.72 s  14.3 MB  0.94 s  1.77 s  28.3 MB  0.54 s  1.02 s  5.2 MB
//
// Level 2 costs no more time than level 1 for a file a seventh smaller;
// each level above it adds time for less gain.

namespace {

constexpr int raw_window_bits = -15;  // raw deflate: zip entries carry no zlib header
constexpr int memory_level = 8;

[[noreturn]] void zlib_failure(int code) {
  if (code == Z_MEM_ERROR) throw run_error("out of memory while compressing the workbook");
  throw run_error("zlib failed while compressing the workbook (error " + std::to_string(code) + ")");
}

void init(z_stream& z) {
  std::memset(&z, 0, sizeof z);
  int rc = deflateInit2(&z, deflate_level, Z_DEFLATED, raw_window_bits, memory_level,
                        Z_DEFAULT_STRATEGY);
  if (rc != Z_OK) zlib_failure(rc);
}

// Compresses `data` with a fresh z_stream ending in a final block.
std::string deflate_final(std::string_view data) {
  z_stream z;
  init(z);
  std::string out(deflateBound(&z, data.size()), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  int rc = deflate(&z, Z_FINISH);
  deflateEnd(&z);
  if (rc != Z_STREAM_END) zlib_failure(rc);
  out.resize(z.total_out);
  return out;
}

// Each thread that compresses pieces keeps one z_stream and one output
// buffer, reset for every piece.
struct piece_compressor {
  z_stream z;
  std::vector<char> out;
  piece_compressor() { init(z); }
  ~piece_compressor() { deflateEnd(&z); }
  piece_compressor(const piece_compressor&) = delete;
  piece_compressor& operator=(const piece_compressor&) = delete;
};

}  // namespace

deflate_stream::deflate_stream(deflate_worker& worker) : worker_(worker) {}
deflate_stream::~deflate_stream() = default;

void deflate_stream::compress() {
  std::string data = std::move(pending_);
  pending_ = worker_.take_buffer();
  pending_.reserve(threshold + threshold / 8);
  submit(std::move(data));
}

void deflate_stream::submit(std::string data) {
  piece& p = pieces_.emplace_back();
  worker_.submit([this, &p, data = std::move(data)]() mutable {
    thread_local piece_compressor c;
    z_stream& z = c.z;
    int rc = deflateReset(&z);
    if (rc != Z_OK) zlib_failure(rc);
    c.out.resize(deflateBound(&z, data.size()) + 16);
    z.next_in = reinterpret_cast<Bytef*>(data.data());
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(c.out.data());
    z.avail_out = static_cast<uInt>(c.out.size());
    // A sync flush ends the piece on a byte boundary with no final block,
    // so the next piece's blocks can follow directly.
    rc = deflate(&z, Z_SYNC_FLUSH);
    if (rc != Z_OK) zlib_failure(rc);
    if (z.avail_in != 0 || z.avail_out == 0) zlib_failure(Z_BUF_ERROR);  // deflateBound fell short
    p.size = c.out.size() - z.avail_out;
    p.data = std::make_unique<char[]>(p.size);
    std::memcpy(p.data.get(), c.out.data(), p.size);
    p.crc32 = static_cast<std::uint32_t>(
        crc32_z(0, reinterpret_cast<const Bytef*>(data.data()), data.size()));
    p.raw_size = data.size();
    worker_.give_back(std::move(data));
  });
}

void deflate_stream::suspend() {
  if (!pending_.empty()) submit(std::move(pending_));
  pending_ = std::string();
}

zip_entry_data deflate_stream::finished_with(std::string_view tail,
                                             std::string& tail_storage) const {
  tail_storage = deflate_final(tail);
  zip_entry_data d;
  d.pieces.reserve(pieces_.size() + 1);
  for (const piece& p : pieces_) {
    d.crc32 = static_cast<std::uint32_t>(crc32_combine(d.crc32, p.crc32, p.raw_size));
    d.size += p.raw_size;
    d.compressed_size += p.size;
    d.pieces.emplace_back(p.data.get(), p.size);
  }
  d.crc32 = static_cast<std::uint32_t>(
      crc32_z(d.crc32, reinterpret_cast<const Bytef*>(tail.data()), tail.size()));
  d.size += tail.size();
  d.compressed_size += tail_storage.size();
  d.pieces.emplace_back(tail_storage);
  return d;
}

zip_entry_data deflate_whole(std::string_view data, std::string& storage) {
  storage = deflate_final(data);
  zip_entry_data d;
  d.crc32 = static_cast<std::uint32_t>(
      crc32_z(0, reinterpret_cast<const Bytef*>(data.data()), data.size()));
  d.size = data.size();
  d.compressed_size = storage.size();
  d.pieces.emplace_back(storage);
  return d;
}

}  // namespace xlsx
