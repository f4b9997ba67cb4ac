// Raw deflate of a part that grows piece by piece, holding only the
// compressed bytes. The z_stream (about 270 KiB) lives only while the part
// is being written: suspend() ends its output on a byte boundary without a
// final block and frees it, and a later write starts a fresh z_stream whose
// blocks simply continue the same stream. The last block, marked final,
// comes from finished_with() at save time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "xlsx/zip_writer.h"

namespace xlsx {

// Level 1: three to four times faster than zlib's default level 6 on
// worksheet XML, for an output about a quarter larger (measurements in
// deflate_stream.cc).
inline constexpr int deflate_level = 1;

class deflate_stream {
 public:
  // Appended XML is compressed once the buffer holds this much.
  static constexpr std::size_t threshold = 64 * 1024;

  deflate_stream();
  ~deflate_stream();
  deflate_stream(const deflate_stream&) = delete;
  deflate_stream& operator=(const deflate_stream&) = delete;

  // The buffer to append XML to; call written() after each append.
  std::string& buffer() { return pending_; }
  void written() {
    if (pending_.size() >= threshold) compress(false);
  }

  // Compresses all appended XML and frees the z_stream and the buffer. The
  // stream stays open: more may be appended later.
  void suspend();

  // The entry data of the part followed by `tail`, with the final block
  // written into `tail_storage`. Requires a suspended stream; leaves it
  // unchanged, so a save can be repeated.
  zip_entry_data finished_with(std::string_view tail, std::string& tail_storage) const;

 private:
  struct chunk {
    std::unique_ptr<char[]> data;
    std::size_t size = 0;
    std::size_t capacity = 0;
  };
  struct z_state;

  void compress(bool sync);
  void add_chunk();

  std::string pending_;
  std::unique_ptr<z_state> z_;
  std::vector<chunk> chunks_;
  std::uint32_t crc32_ = 0;
  std::uint64_t size_ = 0;
  std::uint64_t compressed_size_ = 0;
};

// The complete raw deflate stream of `data`, for the small fixed parts.
zip_entry_data deflate_whole(std::string_view data, std::string& storage);

}  // namespace xlsx
