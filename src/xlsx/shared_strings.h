// The shared strings part (xl/sharedStrings.xml): each distinct text once,
// cells referring to it by index. Repeated texts then cost a few bytes per
// cell instead of their whole XML. The part is streamed like a worksheet,
// and the table that finds a text's index is capped, so memory stays
// bounded however many distinct texts arrive: past the cap, new texts go
// inline into their cells, and long ones into the part without the table.
// Once the table is full, it closes for good when fewer than one text in
// eight of a window of gate_window texts is found in it; then every text
// goes inline, or into the part if it is long.
//
// Texts are hostile input: the hash is keyed, with a key drawn for each
// table, so no file can be made to collide in it, and a lookup gives up
// after max_probes slots, so that not even colliding texts could make the
// work per text grow with the table: a text that finds no place that near
// its home goes inline (or into the part without the table).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "xlsx/xml_text.h"
#include "zip/deflate_stream.h"

namespace xlsx {

// The key of the table's hash.
struct hash_key {
  std::uint64_t k0 = 0;
  std::uint64_t k1 = 0;
};

// A key from the system's source of randomness (mixed with the clock should
// that fail).
hash_key random_hash_key();

// SipHash-1-3 of `text` under `key`: a keyed hash that texts chosen without
// the key cannot make collide. A text's home slot is its hash modulo the
// table's size.
std::uint64_t hash_text(std::string_view text, const hash_key& key);

class shared_strings {
 public:
  // The table holds at most this many texts and this many bytes of them.
  static constexpr std::size_t max_count = 1 << 18;
  static constexpr std::size_t max_bytes = 4 << 20;
  static constexpr std::uint32_t gate_window = 1 << 16;
  // The slots a lookup tries from a text's home on. Far beyond what random
  // hashing needs at the table's load of at most one half (a few dozen at
  // the very most, in a full table), and a constant cost however texts fall.
  static constexpr std::size_t max_probes = 128;
  // The size of the empty table.
  static constexpr std::size_t first_slots = 4096;
  // A text at least this long that the table cannot take still goes into
  // the part, only not into the table, so that a repeat of it is a new
  // entry: a reader may cut a long text written inline (xlsx2csv 0.7.8
  // keeps the last part of one of 16,000 characters) and read the same
  // text whole from the shared strings. Shorter ones go inline.
  static constexpr std::size_t long_text_bytes = 4096;
  // The entries of the cache in front of the table.
  static constexpr std::size_t cache_size = 65536;

  // `worker` and `spill` must outlive the table.
  shared_strings(package::deflate_worker& worker, package::spill_file& spill,
                 hash_key key = random_hash_key());

  // The index of `utf8`, adding it to the part when it is new and the table
  // has room; when it is new and the table is full or has no free slot
  // within max_probes of its home, or when the table has closed: a new
  // entry that the table does not hold for a text of long_text_bytes or
  // more, nullopt for a shorter one. `scan` is scan_text(utf8), which must
  // have accepted it.
  std::optional<std::uint32_t> index_of(std::string_view utf8, const text_scan& scan);

  // The entries of the part.
  std::size_t count() const { return entries_; }

  // As worksheet's operations of the same names.
  void suspend();
  package::zip_entry_data part_data(std::string& tail_storage) const;

 private:
  struct slot {
    std::uint32_t hash = 0;
    std::uint32_t index = 0;  // of the text plus one; 0 for a free slot
  };

  std::string_view text(std::uint32_t index) const {
    const std::uint32_t begin = offsets_[index];
    const std::uint32_t end =
        index + 1 < offsets_.size() ? offsets_[index + 1] : static_cast<std::uint32_t>(bytes_.size());
    return std::string_view(bytes_).substr(begin, end - begin);
  }
  void grow();
  // The entry of a text that the table does not take: a new one at the end
  // of the part for a long text, none (nullopt) for a short one.
  std::optional<std::uint32_t> unlisted_entry(std::string_view utf8, const text_scan& scan);
  // Writes the entry of `utf8` at the end of the part.
  void append_entry(std::string_view utf8, const text_scan& scan);
  // The text's entry in the cache: where a text recently found or added
  // is found again without the keyed hash. Any text may share an entry
  // with another, so an entry is only a guess, checked against the text;
  // hostile texts can make it guess wrong, not make it cost more.
  std::uint32_t& cached(std::string_view text);
  // Counts a lookup in the current window once the table is full, and at
  // the window's end decides whether the table closes.
  void count_full_lookup();

  package::deflate_stream stream_;
  hash_key key_;
  std::string bytes_;                   // the texts, back to back
  std::vector<std::uint32_t> offsets_;  // where text i begins in bytes_
  std::vector<slot> slots_;             // open addressing, a power of two in size
  // The index plus one of a text in the table; 0 for none. Emptied when the
  // table grows, so it never finds a text that the table itself would not.
  std::vector<std::uint32_t> cache_;
  bool full_ = false;    // a new text has found no room
  bool closed_ = false;  // no more lookups: every text goes inline, or unlisted
  bool unlisted_ = false;  // the part holds entries that the table does not
  std::uint32_t entries_ = 0;  // of the part
  std::uint32_t window_lookups_ = 0;
  std::uint32_t window_hits_ = 0;
};

}  // namespace xlsx
