// Raw deflate of a part that grows piece by piece, holding nothing of it in
// memory but the buffer being filled: each compressed piece goes to the
// spill file as soon as it is made. The caller fills a buffer with XML; each
// full buffer becomes one piece, compressed on its own with the codec of its
// kind (deflate_policy.h) and ended on a byte boundary without a final
// block, so the pieces simply follow each other in the part's deflate
// stream, wherever they lie in the spill file. Pieces do not depend on each
// other, so the workbook's deflate_worker and, when it falls behind, the
// caller's own thread compress them side by side. The last block, marked
// final, comes from finished_with() at save time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "zip/deflate_policy.h"
#include "zip/deflate_worker.h"
#include "zip/spill_file.h"
#include "zip/zip_writer.h"

namespace package {

class deflate_stream {
 public:
  // Appended XML becomes a piece once the buffer holds this much. Pieces
  // share no history, so a larger one compresses a little better, and
  // each one in flight is held in memory (bench/RESULTS.md).
  static constexpr std::size_t threshold = 1024 * 1024;

  // Says what the piece of `size` bytes being handed on is; called once
  // for each piece, on the thread that fills the buffer.
  using kind_of_piece = std::function<piece_kind(std::size_t size)>;

  // Compresses on `worker` into `spill`, both of which must outlive the
  // stream's jobs, each piece with the codec of the kind that `kind_of`
  // names for it. A spill file that keeps nothing makes a stream that
  // drops its pieces.
  deflate_stream(deflate_worker& worker, spill_file& spill, kind_of_piece kind_of);
  // Every piece of one kind.
  deflate_stream(deflate_worker& worker, spill_file& spill, piece_kind kind);
  ~deflate_stream();
  deflate_stream(const deflate_stream&) = delete;
  deflate_stream& operator=(const deflate_stream&) = delete;

  // The buffer to append XML to; call written() after each append.
  std::string& buffer() { return pending_; }
  void written() {
    if (pending_.size() >= threshold) compress();
  }

  // Hands all appended XML to the worker and frees the buffer. The stream
  // stays open: more may be appended later.
  void suspend();

  // The entry data of the part followed by `tail`, its closing tags: the
  // pieces' ranges of the spill file, then the final block, written into
  // `tail_storage`. Requires a suspended stream and an idle worker, and a
  // spill file that keeps its pieces; leaves the stream unchanged, so a
  // save can be repeated.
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

  deflate_worker& worker_;
  spill_file& spill_;
  kind_of_piece kind_of_;
  std::string pending_;
  // In stream order. A deque, so adding a piece never moves one that a
  // job is still filling; read only once the worker is idle.
  std::deque<piece> pieces_;
};

// The complete raw deflate stream of `data`, for the small fixed parts.
zip_entry_data deflate_whole(std::string_view data, std::string& storage,
                             piece_kind kind = piece_kind::small_part);

}  // namespace package
