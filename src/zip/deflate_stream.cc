#include "zip/deflate_stream.h"

#include <string>
#include <utility>

#include "run_error.h"

namespace package {

namespace {

// Each thread that compresses pieces keeps one deflater of each codec it
// has used, reused for every later piece: a few at most, one per kind.
deflater& thread_deflater(deflate_codec codec) {
  thread_local std::vector<std::pair<deflate_codec, std::unique_ptr<deflater>>> deflaters;
  for (auto& [c, d] : deflaters) {
    if (c == codec) return *d;
  }
  std::unique_ptr<deflater> made = make_deflater(codec);
  return *deflaters.emplace_back(codec, std::move(made)).second;
}

}  // namespace

deflate_stream::deflate_stream(deflate_worker& worker, spill_file& spill, kind_of_piece kind_of)
    : worker_(worker), spill_(spill), kind_of_(std::move(kind_of)) {}

deflate_stream::deflate_stream(deflate_worker& worker, spill_file& spill, piece_kind kind)
    : deflate_stream(worker, spill, [kind](std::size_t) { return kind; }) {}

deflate_stream::~deflate_stream() = default;

void deflate_stream::compress() {
  std::string data = std::move(pending_);
  pending_ = worker_.take_buffer();
  pending_.reserve(threshold + threshold / 8);
  submit(std::move(data));
}

void deflate_stream::submit(std::string data) {
  const deflate_codec codec = codec_for(kind_of_(data.size()));
  if (spill_.keeps_nothing()) {
    worker_.give_back(std::move(data));
    return;
  }
  piece& p = pieces_.emplace_back();
  worker_.submit([this, &p, codec, data = std::move(data)]() mutable {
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
  tail_storage = thread_deflater(codec_for(piece_kind::small_part)).compress(tail, true);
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

zip_entry_data deflate_whole(std::string_view data, std::string& storage, piece_kind kind) {
  storage = thread_deflater(codec_for(kind)).compress(data, true);
  zip_entry_data d;
  d.crc32 = crc32_of(data);
  d.size = data.size();
  d.compressed_size = storage.size();
  d.pieces.emplace_back(storage);
  return d;
}

}  // namespace package
