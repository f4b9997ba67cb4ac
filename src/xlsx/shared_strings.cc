// A text is found by its hash in an open-addressing table of (hash, index)
// slots; the texts themselves lie back to back in one buffer, so the table
// costs no allocation per text.
#include "xlsx/shared_strings.h"

#include <cstring>

namespace xlsx {

namespace {

constexpr std::string_view sst_head =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
constexpr std::string_view sst_tail = "</sst>";

constexpr std::size_t first_slots = 4096;

// Eight bytes at a time, each word folded in by a multiply.
std::uint32_t hash_text(std::string_view s) {
  constexpr std::uint64_t k = 0x9E3779B97F4A7C15ull;
  std::uint64_t h = s.size() * k;
  const char* p = s.data();
  std::size_t n = s.size();
  for (; n >= 8; p += 8, n -= 8) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    h = (h ^ w) * k;
    h ^= h >> 29;
  }
  if (n != 0) {
    std::uint64_t w = 0;
    std::memcpy(&w, p, n);
    h = (h ^ w) * k;
    h ^= h >> 29;
  }
  h *= k;
  return static_cast<std::uint32_t>(h >> 32);
}

}  // namespace

shared_strings::shared_strings(deflate_worker& worker)
    : stream_(worker), slots_(first_slots) {
  // Pages of the reserve are not resident until texts fill them, and the
  // buffer never moves.
  bytes_.reserve(max_bytes);
  stream_.buffer() += sst_head;
}

void shared_strings::grow() {
  std::vector<slot> bigger(slots_.size() * 2);
  const std::size_t mask = bigger.size() - 1;
  for (const slot& s : slots_) {
    if (s.index == 0) continue;
    std::size_t i = s.hash & mask;
    while (bigger[i].index != 0) i = (i + 1) & mask;
    bigger[i] = s;
  }
  slots_.swap(bigger);
}

std::optional<std::uint32_t> shared_strings::index_of(std::string_view utf8,
                                                      const text_scan& scan) {
  if (closed_) return std::nullopt;
  const std::uint32_t hash = hash_text(utf8);
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = hash & mask;
  for (; slots_[i].index != 0; i = (i + 1) & mask) {
    if (slots_[i].hash == hash && text(slots_[i].index - 1) == utf8) {
      if (full_) ++window_hits_;
      count_full_lookup();
      return slots_[i].index - 1;
    }
  }
  if (offsets_.size() >= max_count || bytes_.size() + utf8.size() > max_bytes) {
    full_ = true;
    count_full_lookup();
    return std::nullopt;
  }
  const auto index = static_cast<std::uint32_t>(offsets_.size());
  offsets_.push_back(static_cast<std::uint32_t>(bytes_.size()));
  bytes_ += utf8;
  slots_[i] = {hash, index + 1};
  // At most half full, so probe runs stay short.
  if (offsets_.size() * 2 > slots_.size()) grow();
  count_full_lookup();

  std::string& out = stream_.buffer();
  out += "<si>";
  append_t_element(out, utf8, scan);
  out += "</si>";
  stream_.written();
  return index;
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

zip_entry_data shared_strings::part_data(std::string& tail_storage) const {
  return stream_.finished_with(sst_tail, tail_storage);
}

}  // namespace xlsx
