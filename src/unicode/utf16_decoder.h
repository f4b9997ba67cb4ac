// UTF-16 in either byte order to UTF-8, for text that comes in pieces cut
// anywhere: within a code unit, or between the two units of a surrogate
// pair. Where utf16.h replaces what is not well-formed, this stops at it,
// so that a reader can say where and refuse it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace unicode {

class utf16_decoder {
 public:
  explicit utf16_decoder(bool big_endian) : big_endian_(big_endian) {}

  // Appends to `out` the UTF-8 of the characters that `input` completes,
  // and keeps the bytes of a unit or pair left open at its end for the next
  // call. Returns false at an unpaired surrogate: `out` then ends with the
  // characters before it, fault() holds its bytes, and the decoder takes no
  // more input.
  bool decode(std::string_view input, std::string& out);

  // The end of the input. Returns false when it leaves a unit or a pair
  // open (an odd number of bytes, or a high surrogate last); fault() then
  // holds those bytes.
  bool finish();

  // The bytes that decode() or finish() refused, as the input holds them: a
  // low surrogate alone, a high surrogate with the unit after it that is no
  // low one, or the bytes left open at the end.
  std::string_view fault() const {
    return {reinterpret_cast<const char*>(fault_), fault_size_};
  }

  // Whether fault() is a unit or pair left open by the end of the input
  // rather than an unpaired surrogate.
  bool fault_is_cut_short() const { return cut_short_; }

 private:
  // Decodes the unit or pair at the start of `bytes` (`size` of them) into
  // `out`: the bytes taken, 0 when more are needed, -1 at an unpaired
  // surrogate (fault() then holds it).
  int step(const unsigned char* bytes, std::size_t size, std::string& out);

  bool big_endian_;
  unsigned char held_[4] = {};  // a unit or pair that the last piece left open
  std::uint8_t held_size_ = 0;
  unsigned char fault_[4] = {};
  std::uint8_t fault_size_ = 0;
  bool cut_short_ = false;
};

}  // namespace unicode
