#include "unicode/utf8_validator.h"

#include <algorithm>
#include <cstring>

#include "unicode/utf8.h"

namespace unicode {

namespace {

// The length of the character that begins `bytes` (`size` of them, at most
// four), 0 when it is cut short by their end, -1 when it is not UTF-8.
int character_length(const unsigned char* bytes, std::size_t size) {
  const character_check check = check_character(std::string_view(reinterpret_cast<const char*>(bytes), size));
  if (check.status == character_check::complete) return static_cast<int>(check.length);
  return check.status == character_check::incomplete && size < 4 ? 0 : -1;
}

}  // namespace

bool utf8_validator::check(const unsigned char* p, const unsigned char* end) {
  for (;;) {
    // Text is mostly ASCII: eight bytes at a time while no byte has its top bit set.
    while (end - p >= 8) {
      std::uint64_t word;
      std::memcpy(&word, p, sizeof word);
      if ((word & 0x8080808080808080u) != 0) break;
      p += 8;
    }
    while (p != end && *p < 0x80) ++p;
    if (p == end) return true;
    const std::size_t available = std::min<std::size_t>(static_cast<std::size_t>(end - p), 4);
    const int length = character_length(p, available);
    if (length < 0) return false;
    if (length == 0) {
      std::copy(p, end, held_);
      held_size_ = static_cast<std::uint8_t>(end - p);
      return true;
    }
    p += length;
  }
}

bool utf8_validator::feed(std::string_view piece) {
  if (!valid_) return false;
  const auto* p = reinterpret_cast<const unsigned char*>(piece.data());
  const auto* const end = p + piece.size();
  // A character that the last piece cut is completed a byte at a time.
  while (held_size_ != 0 && p != end) {
    held_[held_size_++] = *p++;
    const int length = character_length(held_, held_size_);
    if (length < 0) return valid_ = false;
    if (length > 0) held_size_ = 0;
  }
  return valid_ = check(p, end);
}

}  // namespace unicode
