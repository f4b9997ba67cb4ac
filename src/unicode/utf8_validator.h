// Whether a text that comes in pieces cut anywhere is well-formed UTF-8, as
// the CSV reader's UTF-8 takes it: no ill-formed or overlong sequence, no
// encoded surrogate, nothing above U+10FFFF, no character cut short at the
// end. For a look at a whole file before it is read.
#pragma once

#include <cstdint>
#include <string_view>

namespace unicode {

class utf8_validator {
 public:
  // Takes the next piece. Returns false once the text so far cannot be
  // UTF-8, whatever follows; the validator then takes no more pieces.
  bool feed(std::string_view piece);

  // The end of the text: whether all of it was UTF-8.
  bool finish() const { return valid_ && held_size_ == 0; }

 private:
  // Checks the characters that start in [p, end); one cut by `end` is kept
  // in held_. False at the first that is not UTF-8.
  bool check(const unsigned char* p, const unsigned char* end);

  unsigned char held_[4] = {};  // the start of a character that the last piece cut
  std::uint8_t held_size_ = 0;
  bool valid_ = true;
};

}  // namespace unicode
