/*
 * Runs step() over the input one unit or surrogate pair at a time, appending UTF-8 as it goes.
 * Bytes too few for a step wait in held_, where the next decode() completes them before reading on
 * in the piece itself. Whatever finish() still finds there becomes the fault.
 */
#include "unicode/utf16_decoder.h"

#include <algorithm>

#include "unicode/utf8.h"

namespace unicode {

int utf16_decoder::step(const unsigned char* bytes, std::size_t size, std::string& out) {
  const auto unit = [this](const unsigned char* b) -> char32_t {
    return big_endian_ ? (char32_t{b[0]} << 8) | b[1] : (char32_t{b[1]} << 8) | b[0];
  };
  if (size < 2) return 0;
  const char32_t first = unit(bytes);
  if (!is_surrogate(first)) {
    append_utf8(out, first);
    return 2;
  }
  std::size_t broken = 2;  // the bytes that the fault shows
  if (first <= 0xDBFF) {
    if (size < 4) return 0;
    const char32_t second = unit(bytes + 2);
    if (second >= 0xDC00 && second <= 0xDFFF) {
      // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
      append_utf8(out, 0x10000 + ((first - 0xD800) << 10) + (second - 0xDC00));
      return 4;
    }
    broken = 4;
  }
  std::copy(bytes, bytes + broken, fault_);
  fault_size_ = static_cast<std::uint8_t>(broken);
  return -1;
}

bool utf16_decoder::decode(std::string_view input, std::string& out) {
  const auto* p = reinterpret_cast<const unsigned char*>(input.data());
  const auto* const end = p + input.size();
  // A unit or pair that the last piece cut is completed a byte at a time.
  while (held_size_ != 0) {
    if (p == end) return true;
    // Cannot overrun held_: with four bytes step() never asks for more.
    held_[held_size_++] = *p++;
    const int taken = step(held_, held_size_, out);
    if (taken < 0) return false;
    if (taken > 0) held_size_ = 0;
  }
  // A two-byte unit becomes at most three bytes of UTF-8, a four-byte pair exactly four.
  out.reserve(out.size() + input.size() * 3 / 2);
  for (;;) {
    const int taken = step(p, static_cast<std::size_t>(end - p), out);
    if (taken < 0) return false;
    if (taken == 0) break;
    p += taken;
  }
  // At most three bytes remain: a high surrogate and half a unit.
  std::copy(p, end, held_);
  held_size_ = static_cast<std::uint8_t>(end - p);
  return true;
}

bool utf16_decoder::finish() {
  if (held_size_ == 0) return true;
  std::copy(held_, held_ + held_size_, fault_);
  fault_size_ = held_size_;
  held_size_ = 0;
  cut_short_ = true;
  return false;
}

}  // namespace unicode
