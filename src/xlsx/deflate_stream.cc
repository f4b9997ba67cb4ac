#include "xlsx/deflate_stream.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "run_error.h"

namespace xlsx {

// The level: 200,000 generated rows of 8 cells (66 MB of worksheet XML)
// in 64 KiB pieces, raw deflate, -O2, one core of the build machine:
//
//   level   random-ish cells       repetitive cells
//   1       21.2%   198 MB/s       13.6%   318 MB/s
//   3       18.5%   141 MB/s       12.1%   229 MB/s
//   6       16.0%    61 MB/s       10.9%    74 MB/s
//   9       15.6%    11 MB/s       10.5%    10 MB/s
//
// Level 1 keeps compression well ahead of CSV reading and conversion; the
// price is a file (and a memory footprint) about a quarter larger than at 6.

namespace {

constexpr int raw_window_bits = -15;  // raw deflate: zip entries carry no zlib header
constexpr int memory_level = 8;

// Compressed storage grows in chunks that double from small to large, so
// 2,000 tiny sheets stay tiny and a huge one costs few allocations.
constexpr std::size_t first_chunk = 4 * 1024;
constexpr std::size_t largest_chunk = 1024 * 1024;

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

}  // namespace

struct deflate_stream::z_state {
  z_stream z;
  z_state() { init(z); }
  ~z_state() { deflateEnd(&z); }
};

deflate_stream::deflate_stream() = default;
deflate_stream::~deflate_stream() = default;

void deflate_stream::add_chunk() {
  std::size_t capacity = chunks_.empty() ? first_chunk
                                         : std::min(chunks_.back().capacity * 2, largest_chunk);
  chunks_.push_back({std::make_unique<char[]>(capacity), 0, capacity});
}

void deflate_stream::compress(bool sync) {
  if (!z_) {
    if (pending_.empty() && !sync) return;
    z_ = std::make_unique<z_state>();
  }
  z_stream& z = z_->z;
  crc32_ = static_cast<std::uint32_t>(
      crc32_z(crc32_, reinterpret_cast<const Bytef*>(pending_.data()), pending_.size()));
  size_ += pending_.size();
  z.next_in = reinterpret_cast<Bytef*>(pending_.data());
  z.avail_in = static_cast<uInt>(pending_.size());
  const int flush = sync ? Z_SYNC_FLUSH : Z_NO_FLUSH;
  // Z_SYNC_FLUSH is complete once deflate leaves output space unused.
  for (;;) {
    if (chunks_.empty() || chunks_.back().size == chunks_.back().capacity) add_chunk();
    chunk& c = chunks_.back();
    z.next_out = reinterpret_cast<Bytef*>(c.data.get() + c.size);
    z.avail_out = static_cast<uInt>(c.capacity - c.size);
    int rc = deflate(&z, flush);
    if (rc != Z_OK && rc != Z_BUF_ERROR) zlib_failure(rc);
    std::size_t produced = c.capacity - c.size - z.avail_out;
    c.size += produced;
    compressed_size_ += produced;
    if (z.avail_in == 0 && z.avail_out != 0) break;
  }
  pending_.clear();
}

void deflate_stream::suspend() {
  if (z_ || !pending_.empty()) {
    compress(true);
    z_.reset();
  }
  std::string().swap(pending_);
  // Give back the unused end of the last chunk: with thousands of sheets
  // it would add up.
  if (!chunks_.empty()) {
    chunk& c = chunks_.back();
    if (c.capacity - c.size > first_chunk) {
      auto exact = std::make_unique<char[]>(c.size);
      std::memcpy(exact.get(), c.data.get(), c.size);
      c.data = std::move(exact);
      c.capacity = c.size;
    }
  }
}

zip_entry_data deflate_stream::finished_with(std::string_view tail,
                                             std::string& tail_storage) const {
  tail_storage = deflate_final(tail);
  zip_entry_data d;
  d.crc32 = static_cast<std::uint32_t>(
      crc32_z(crc32_, reinterpret_cast<const Bytef*>(tail.data()), tail.size()));
  d.size = size_ + tail.size();
  d.compressed_size = compressed_size_ + tail_storage.size();
  d.pieces.reserve(chunks_.size() + 1);
  for (const chunk& c : chunks_) d.pieces.emplace_back(c.data.get(), c.size);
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
