/*
 * Cuts appended XML into pieces and records for each where its compressed bytes went, its sizes
 * and its CRC. A full buffer passes from compress() to submit(), which picks the codec and queues
 * a job that fills the piece's record. Once the stream is suspended and the worker idle,
 * finished_with() folds the records, in stream order, into one entry.
 */
#include "zip/deflate_stream.h"

#include <string>

#include "run_error.h"

namespace package {

namespace {

// Each thread that compresses pieces keeps one deflater of each codec,
// reused for every piece.
deflater& thread_deflater(deflate_codec codec) {
  thread_local std::unique_ptr<deflater> deflaters[codec_count];
  std::unique_ptr<deflater>& d = deflaters[static_cast<int>(codec)];
  if (!d) d = make_deflater(codec);
  return *d;
}

}  // namespace

deflate_stream::deflate_stream(deflate_worker& worker, spill_file& spill, deflate_codec codec,
                               std::size_t thorough_every)
    : worker_(worker), spill_(spill), codec_(codec), thorough_every_(thorough_every) {
  // Fails here rather than on the worker.
  if (!codec_available(codec)) {
    throw run_error(std::string("this build cannot compress with ") + codec_name(codec));
  }
}

deflate_codec deflate_stream::piece_codec(std::size_t index, std::size_t size) const {
  if (thorough_every_ == 0) return codec_;
  // The stricter test comes first, since a piece that passes it passes the next one too. For
  // 1,048,576 bytes, 524,288 of text reach the text codec and 262,144 the thorough one; with less,
  // at a rhythm of 2, indexes 1, 3, 5 are thorough.
  if (text_bytes_ * prose_share >= size) return text_codec();
  if (text_bytes_ * text_share >= size || index % thorough_every_ == thorough_every_ - 1) {
    return thorough_codec();
  }
  return codec_;
}

// Does not wait for jobs, which still write into pieces_: the worker must be done with them first.
deflate_stream::~deflate_stream() = default;

void deflate_stream::compress() {
  std::string data = std::move(pending_);
  pending_ = worker_.take_buffer();
  // written() looks at the size only after an append, so a buffer overshoots the threshold; the
  // extra eighth usually spares a reallocation.
  pending_.reserve(threshold + threshold / 8);
  submit(std::move(data));
}

void deflate_stream::submit(std::string data) {
  const deflate_codec codec = piece_codec(pieces_.size(), data.size());
  text_bytes_ = 0;  // the next piece counts its own
  if (spill_.keeps_nothing()) {
    worker_.give_back(std::move(data));
    return;
  }
  piece& p = pieces_.emplace_back();
  worker_.submit([this, &p, codec, data = std::move(data)]() mutable {
    // The view lies in this thread's deflater, so it must be spilled before the thread compresses
    // again.
    const std::string_view out = thread_deflater(codec).compress(data, false);
    p.offset = spill_.append(out);
    p.size = out.size();
    p.crc32 = crc32_of(data);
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
  tail_storage = thread_deflater(codec_).compress(tail, true);
  zip_entry_data d;
  d.spill = &spill_;
  for (const piece& p : pieces_) {
    d.crc32 = crc32_joined(d.crc32, p.crc32, p.raw_size);
    d.size += p.raw_size;
    d.compressed_size += p.size;
    // Pieces that follow each other in the file are copied as one.
    if (!d.spilled.empty() && d.spilled.back().offset + d.spilled.back().size == p.offset) {
      d.spilled.back().size += p.size;
    } else {
      d.spilled.push_back({p.offset, p.size});
    }
  }
  d.crc32 = crc32_of(tail, d.crc32);
  d.size += tail.size();
  d.compressed_size += tail_storage.size();
  d.pieces.emplace_back(tail_storage);
  return d;
}

zip_entry_data deflate_whole(std::string_view data, std::string& storage, deflate_codec codec) {
  storage = thread_deflater(codec).compress(data, true);
  zip_entry_data d;
  d.crc32 = crc32_of(data);
  d.size = data.size();
  d.compressed_size = storage.size();
  d.pieces.emplace_back(storage);
  return d;
}

}  // namespace package
