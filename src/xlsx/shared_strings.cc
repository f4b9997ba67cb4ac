// A text is found by its hash in an open-addressing table of (hash, index)
// slots; the texts themselves lie back to back in one buffer, so the table
// costs no allocation per text.
#include "xlsx/shared_strings.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <cstring>
#include <random>

namespace xlsx {

namespace {

constexpr std::string_view sst_head =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
constexpr std::string_view sst_tail = "</sst>";

constexpr std::uint64_t rotate(std::uint64_t x, int bits) {
  return (x << bits) | (x >> (64 - bits));
}

struct sip_state {
  std::uint64_t v0, v1, v2, v3;

  void round() {
    v0 += v1;
    v1 = rotate(v1, 13);
    v1 ^= v0;
    v0 = rotate(v0, 32);
    v2 += v3;
    v3 = rotate(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = rotate(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = rotate(v1, 17);
    v1 ^= v2;
    v2 = rotate(v2, 32);
  }
  void absorb(std::uint64_t m) {
    v3 ^= m;
    round();  // one compression round
    v0 ^= m;
  }
};

}  // namespace

hash_key random_hash_key() {
  hash_key key;
  try {
    std::random_device source;
    key.k0 = (std::uint64_t{source()} << 32) ^ source();
    key.k1 = (std::uint64_t{source()} << 32) ^ source();
  } catch (const std::exception&) {
    // No source of randomness: the clock still keeps the key unknown in advance.
  }
  key.k0 ^= static_cast<std::uint64_t>(
      std::chrono::high_resolution_clock::now().time_since_epoch().count());
  return key;
}

std::uint64_t hash_text(std::string_view text, const hash_key& key) {
  sip_state s{0x736f6d6570736575ull ^ key.k0, 0x646f72616e646f6dull ^ key.k1,
              0x6c7967656e657261ull ^ key.k0, 0x7465646279746573ull ^ key.k1};
  const char* p = text.data();
  std::size_t n = text.size();
  for (; n >= 8; p += 8, n -= 8) {
    std::uint64_t m;
    std::memcpy(&m, p, 8);
    s.absorb(m);
  }
  std::uint64_t last = 0;
  if (n != 0) std::memcpy(&last, p, n);
  s.absorb(last | (static_cast<std::uint64_t>(text.size()) << 56));
  s.v2 ^= 0xff;
  s.round();  // three finalisation rounds
  s.round();
  s.round();
  return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

shared_strings::shared_strings(package::deflate_worker& worker, package::spill_file& spill,
                               hash_key key)
    : stream_(worker, spill, package::piece_kind::shared_strings),
      key_(key),
      slots_(first_slots),
      cache_(cache_size) {
  // Pages of the reserve are not resident until texts fill them, and the
  // buffer never moves.
  bytes_.reserve(max_bytes);
  stream_.buffer() += sst_head;
}

// Slots keep 32 bits of the hash, enough for the home in the largest table.
static_assert(shared_strings::max_count * 2 <= std::size_t{1} << 32);

void shared_strings::grow() {
  std::vector<slot> bigger(slots_.size() * 2);
  const std::size_t mask = bigger.size() - 1;
  for (const slot& s : slots_) {
    if (s.index == 0) continue;
    // The slot keeps the low half of the hash, which holds every bit of a home.
    std::size_t i = s.hash & mask;
    std::size_t probes = 1;
    while (bigger[i].index != 0 && probes < max_probes) {
      i = (i + 1) & mask;
      ++probes;
    }
    // A text that has no place near its new home any more leaves the index
    // (never seen with a random key): cells already refer to it, and a
    // repeat of it becomes a new shared string or goes inline.
    if (bigger[i].index == 0) bigger[i] = s;
  }
  slots_.swap(bigger);
  std::fill(cache_.begin(), cache_.end(), 0);
}

std::uint32_t& shared_strings::cached(std::string_view text) {
  // The first and last eight bytes (four, or three single ones, in a
  // shorter text) and the length, mixed by multiplication.
  const char* p = text.data();
  const std::size_t n = text.size();
  std::uint64_t head = 0;
  std::uint64_t tail = 0;
  if (n >= 8) {
    std::memcpy(&head, p, 8);
    std::memcpy(&tail, p + n - 8, 8);
  } else if (n >= 4) {
    std::uint32_t h, t;
    std::memcpy(&h, p, 4);
    std::memcpy(&t, p + n - 4, 4);
    head = h;
    tail = t;
  } else if (n != 0) {
    head = static_cast<unsigned char>(p[0]) | static_cast<unsigned char>(p[n / 2]) << 8 |
           static_cast<unsigned char>(p[n - 1]) << 16;
  }
  const std::uint64_t mixed = head * 0x9E3779B97F4A7C15ull ^ (tail + n) * 0xC2B2AE3D27D4EB4Full;
  static_assert((cache_size & (cache_size - 1)) == 0);
  return cache_[(mixed >> 32) & (cache_size - 1)];
}

std::optional<std::uint32_t> shared_strings::index_of(std::string_view utf8,
                                                      const text_scan& scan) {
  if (closed_) return unlisted_entry(utf8, scan);
  // A text of the table, found through the cache or in the table.
  const auto found = [&](std::uint32_t index) {
    if (full_) ++window_hits_;
    count_full_lookup();
    return index;
  };
  std::uint32_t& entry = cached(utf8);
  if (entry != 0 && text(entry - 1) == utf8) return std::optional(found(entry - 1));
  const std::uint64_t full_hash = hash_text(utf8, key_);
  const auto hash = static_cast<std::uint32_t>(full_hash);
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = full_hash & mask;
  for (std::size_t probes = 1; slots_[i].index != 0; ++probes, i = (i + 1) & mask) {
    if (slots_[i].hash == hash && text(slots_[i].index - 1) == utf8) {
      entry = slots_[i].index;
      return std::optional(found(slots_[i].index - 1));
    }
    if (probes == max_probes) {
      count_full_lookup();
      return unlisted_entry(utf8, scan);
    }
  }
  if (unlisted_ || offsets_.size() >= max_count || bytes_.size() + utf8.size() > max_bytes) {
    full_ = true;
    count_full_lookup();
    return unlisted_entry(utf8, scan);
  }
  const auto index = static_cast<std::uint32_t>(offsets_.size());
  assert(index == entries_);  // no unlisted entry yet: places are indexes
  offsets_.push_back(static_cast<std::uint32_t>(bytes_.size()));
  bytes_ += utf8;
  slots_[i] = {hash, index + 1};
  entry = index + 1;
  // At most half full, so probe runs stay short.
  if (offsets_.size() * 2 > slots_.size()) grow();
  count_full_lookup();
  append_entry(utf8, scan);
  return index;
}

std::optional<std::uint32_t> shared_strings::unlisted_entry(std::string_view utf8,
                                                            const text_scan& scan) {
  if (utf8.size() < long_text_bytes || entries_ == UINT32_MAX) return std::nullopt;
  // Entries from here on are not in the table, whose texts' places must
  // stay their indexes: it takes no more.
  unlisted_ = true;
  full_ = true;
  const std::uint32_t index = entries_;
  append_entry(utf8, scan);
  return index;
}

void shared_strings::append_entry(std::string_view utf8, const text_scan& scan) {
  std::string& out = stream_.buffer();
  out += "<si>";
  append_t_element(out, utf8, scan);
  out += "</si>";
  ++entries_;
  stream_.written();
}

void shared_strings::count_full_lookup() {
  if (!full_ || ++window_lookups_ < gate_window) return;
  // A full table pays only while texts repeat. With few hits in a window,
  // the texts are mostly new, and probing for each one costs a cache miss
  // for nothing: the rest of the workbook goes inline without a lookup.
  closed_ = window_hits_ < gate_window / 8;
  window_lookups_ = 0;
  window_hits_ = 0;
}

void shared_strings::suspend() { stream_.suspend(); }

package::zip_entry_data shared_strings::part_data(std::string& tail_storage) const {
  return stream_.finished_with(sst_tail, tail_storage);
}

}  // namespace xlsx
