#include "zip/deflate_stream.h"

#include <mutex>
#include <string>
#include <utility>

#include "run_error.h"

namespace package {

namespace {

// Deflaters of each codec, lent to one piece at a time and kept for the
// next: as many of a codec as have been in use at once, one per thread. The
// process keeps them rather than each thread, whose own storage would be
// freed at the thread's end, which MinGW's runtime does not survive.
class deflater_pool {
 public:
  // A deflater of `codec`, given back to the pool when the loan ends.
  class loan {
   public:
    loan(deflater_pool& pool, deflate_codec codec)
        : pool_(pool), codec_(codec), deflater_(pool.take(codec)) {}
    ~loan() {
      if (deflater_) pool_.give_back(codec_, std::move(deflater_));
    }
    loan(const loan&) = delete;
    loan& operator=(const loan&) = delete;
    deflater& operator*() const { return *deflater_; }

   private:
    deflater_pool& pool_;
    deflate_codec codec_;
    std::unique_ptr<deflater> deflater_;
  };

 private:
  std::unique_ptr<deflater> take(deflate_codec codec) {
    {
      std::lock_guard lock(mutex_);
      for (auto it = free_.begin(); it != free_.end(); ++it) {
        if (it->first == codec) {
          std::unique_ptr<deflater> d = std::move(it->second);
          free_.erase(it);
          return d;
        }
      }
    }
    return make_deflater(codec);
  }
  void give_back(deflate_codec codec, std::unique_ptr<deflater> d) {
    std::lock_guard lock(mutex_);
    free_.emplace_back(codec, std::move(d));
  }

  std::mutex mutex_;
  std::vector<std::pair<deflate_codec, std::unique_ptr<deflater>>> free_;
};

deflater_pool::loan lend_deflater(deflate_codec codec) {
  static deflater_pool pool;
  return deflater_pool::loan(pool, codec);
}

}  // namespace

deflate_stream::deflate_stream(deflate_worker& worker, spill_file& spill, kind_of_piece kind_of)
    : worker_(worker), spill_(spill), kind_of_(std::move(kind_of)) {}

deflate_stream::deflate_stream(deflate_worker& worker, spill_file& spill, piece_kind kind)
    : deflate_stream(worker, spill, [kind](std::size_t) { return kind; }) {}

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
  const deflate_codec codec = codec_for(kind_of_(data.size()));
  if (spill_.keeps_nothing()) {
    worker_.give_back(std::move(data));
    return;
  }
  piece& p = pieces_.emplace_back();
  worker_.submit([this, &p, codec, data = std::move(data)]() mutable {
    {
      const deflater_pool::loan d = lend_deflater(codec);
      const std::string_view out = (*d).compress(data, false);
      p.offset = spill_.append(out);
      p.size = out.size();
    }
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
  tail_storage = (*lend_deflater(codec_for(piece_kind::small_part))).compress(tail, true);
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
  storage = (*lend_deflater(codec_for(kind))).compress(data, true);
  zip_entry_data d;
  d.crc32 = crc32_of(data);
  d.size = data.size();
  d.compressed_size = storage.size();
  d.pieces.emplace_back(storage);
  return d;
}

}  // namespace package
