// Raw deflate of a part that grows piece by piece, holding nothing of it in
// memory but the buffer being filled: each compressed piece goes to the
// spill file as soon as it is made. The caller fills a buffer with XML; each
// full buffer becomes one piece, compressed on its own and ended on a byte
// boundary without a final block, so the pieces simply follow each other in
// the part's deflate stream, wherever they lie in the spill file. Pieces do not depend on each other, so the
// workbook's deflate_worker and, when it falls behind, the caller's own
// thread compress them side by side. The last block, marked final, comes
// from finished_with() at save time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "zip/deflate_codec.h"
#include "zip/deflate_worker.h"
#include "zip/spill_file.h"
#include "zip/zip_writer.h"

namespace package {

class deflate_stream {
 public:
  // Appended XML becomes a piece once the buffer holds this much. Pieces
  // share no history, so a larger one compresses a little better: the
  // "text_heavy" bench corpus, its pieces through the text codec, gives
  // 13.50 MB in pieces of 256 KiB and 13.38 MB in pieces of 1 MiB (the
  // reference: 13.39), "mixed" 28.36 and 28.26 MB, at the same speed. Up to
  // max_queued pieces wait, one more per thread of the worker is compressed
  // and one is being written.
  static constexpr std::size_t threshold = 1024 * 1024;

  // One piece in this many is compressed with the thorough codec
  // (thorough_codec()), the others with the fast one. One in two, measured
  // on the bench corpora (sizes of the whole workbook, the reference's in
  // brackets): with ISA-L and libdeflate in pieces of 256 KiB, "mixed"
  // 29.62 MB at one in five, 29.05 at one in three, 28.36 at one in two
  // (31.42), "literals" 10.73, 10.37, 10.09 (10.39); with zlib alone
  // "mixed" 31.73, 30.75, 29.52 (31.42). In pieces of 1 MiB, one in three
  // gives "mixed" 28.96 MB in 0.74 s and "literals" 10.34 MB, one in two
  // 28.26 MB in 0.82 s and 10.08 MB: one in three is faster, but misses
  // the eightfold speed of the reference on "mixed" too, and leaves the
  // size a hair under its limits (0.922 of the reference's where 0.93 is
  // the most, and 0.996), so the smaller workbook wins. A fixed rhythm
  // rather than one that follows the threads' load, so that the same files
  // always give the same workbook.
  static constexpr std::size_t default_thorough_every = 2;

  // Compresses on `worker` into `spill`, both of which must outlive the
  // stream's jobs, with `codec`, which must be available, and with the
  // thorough codec for every `thorough_every`th piece (never when 0). A
  // spill file that keeps nothing makes a stream that drops its pieces.
  deflate_stream(deflate_worker& worker, spill_file& spill,
                 deflate_codec codec = preferred_codec(),
                 std::size_t thorough_every = default_thorough_every);
  ~deflate_stream();
  deflate_stream(const deflate_stream&) = delete;
  deflate_stream& operator=(const deflate_stream&) = delete;

  // Text that the shared strings did not take, inline in its cell, is
  // compressed nowhere else, and a fast codec finds little in it: a piece
  // at least one part in text_share of which is such text goes through the
  // thorough codec, the rhythm above notwithstanding, and one at least one
  // part in prose_share through text_codec(). The choice follows the
  // content alone, so the same files still give the same workbook. On the
  // bench corpora whose texts are mostly distinct (whole workbook, the
  // reference's in brackets): the pieces of "unique_text" are 25 to 30%
  // text, and give 35.27 MB by the rhythm alone, 34.83 MB in 0.79 s through
  // the thorough codec, 33.85 MB in 0.91 s through the text codec (35.08 MB
  // in 3.9 s); those of "text_heavy" are 50 to 60% text, and give 15.23 MB
  // by the rhythm alone, 13.80 MB through the thorough codec, 13.38 MB in
  // 0.85 s through the text codec (13.39 MB in 2.4 s).
  static constexpr std::size_t text_share = 4;
  static constexpr std::size_t prose_share = 2;

  // The buffer to append XML to; call written() after each append.
  std::string& buffer() { return pending_; }
  void written() {
    if (pending_.size() >= threshold) compress();
  }

  // Counts `bytes` of the buffer as text inline in its cell, for the
  // choice of the piece's codec.
  void note_text(std::size_t bytes) { text_bytes_ += bytes; }

  // Hands all appended XML to the worker and frees the buffer. The stream
  // stays open: more may be appended later.
  void suspend();

  // The entry data of the part followed by `tail`: the pieces' ranges of
  // the spill file, then the final block, written into `tail_storage`.
  // Requires a suspended stream and an idle worker, and a spill file that
  // keeps its pieces; leaves the stream unchanged, so a save can be repeated.
  zip_entry_data finished_with(std::string_view tail, std::string& tail_storage) const;

 private:
  struct piece {
    std::uint64_t offset = 0;  // of the compressed bytes in the spill file
    std::size_t size = 0;
    std::uint32_t crc32 = 0;       // of the uncompressed bytes
    std::uint64_t raw_size = 0;
  };

  // Hands the buffer to the worker as the next piece, taking a new one.
  void compress();
  // Queues the compression of `data` as the next piece.
  void submit(std::string data);
  // The codec of the piece at `index` in stream order, of `size` bytes.
  deflate_codec piece_codec(std::size_t index, std::size_t size) const;

  deflate_worker& worker_;
  spill_file& spill_;
  deflate_codec codec_;
  std::size_t thorough_every_;
  std::string pending_;
  std::size_t text_bytes_ = 0;  // noted in pending_
  // In stream order. A deque, so adding a piece never moves one that a
  // job is still filling; read only once the worker is idle.
  std::deque<piece> pieces_;
};

// The complete raw deflate stream of `data`, for the small fixed parts.
zip_entry_data deflate_whole(std::string_view data, std::string& storage,
                             deflate_codec codec = preferred_codec());

}  // namespace package
