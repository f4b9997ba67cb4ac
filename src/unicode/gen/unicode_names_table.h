// The layout of the Unicode name table. make_unicode_names writes the table
// from the Unicode Character Database at build time; the lookup in
// char_names.cc reads it. Both include this file, so they agree.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace unicode::name_table {

// Every character name and name alias, upper case. A name is encoded by
// replacing each of its most frequent words (the runs between spaces and
// hyphens) by one byte, 0x80 + the word's index in `words`; the other words,
// the spaces and the hyphens stay as they are. The encoded names are sorted
// bytewise and front-coded: each entry is
//   [bytes shared with the entry before] [length of the rest] [the rest]
//   [code point minus the entry before's, zigzag varint]
// The first entry of every block of `block_size` shares nothing and counts its
// code point from 0, so a binary search over block starts finds the one block
// that can hold a name, and that block decodes on its own.
inline constexpr std::size_t block_size = 16;
inline constexpr std::size_t word_count = 128;
static_assert(0x80 + word_count <= 0x100, "a word token must fit in a byte above ASCII");
// No name is longer, so an entry's two lengths fit in a byte each, and a
// lookup holds a name in a buffer of this size on the stack.
inline constexpr std::size_t max_name_length = 255;
extern const char* const words[word_count];  // sorted
extern const unsigned char name_data[];
extern const std::uint32_t block_starts[];  // block_count + 1 offsets into name_data
extern const std::size_t block_count;

// Writes the encoded form of the upper-case `name` to `out`, which has room
// for name.size() bytes, and returns its length. `token_of(word)` gives the
// byte of a word in `words`, or -1.
template <class token_of_fn>
std::size_t encode_name(std::string_view name, unsigned char* out, token_of_fn token_of) {
  std::size_t length = 0;
  std::size_t word_start = 0;
  for (std::size_t i = 0; i <= name.size(); ++i) {
    if (i < name.size() && name[i] != ' ' && name[i] != '-') continue;
    const std::string_view word = name.substr(word_start, i - word_start);
    const int token = word.empty() ? -1 : token_of(word);
    if (token >= 0) {
      out[length++] = static_cast<unsigned char>(token);
    } else {
      for (const char c : word) out[length++] = static_cast<unsigned char>(c);
    }
    if (i < name.size()) out[length++] = static_cast<unsigned char>(name[i]);
    word_start = i + 1;
  }
  return length;
}

// Names made of a prefix and the code point in hex ("CJK UNIFIED
// IDEOGRAPH-4E00"), kept as runs of consecutive code points instead of names.
struct derived_range {
  char32_t first;
  char32_t last;
  std::uint8_t prefix;  // index into derived_prefixes
};
extern const derived_range derived_ranges[];  // sorted by first, disjoint
extern const std::size_t derived_range_count;
extern const char* const derived_prefixes[];  // each ends in '-'

// The short names of the leading consonants, vowels and trailing consonants
// of the Hangul syllable name rule; trailing index 0 is the empty name.
inline constexpr std::size_t jamo_l_count = 19;
inline constexpr std::size_t jamo_v_count = 21;
inline constexpr std::size_t jamo_t_count = 28;
extern const char* const jamo_l[jamo_l_count];
extern const char* const jamo_v[jamo_v_count];
extern const char* const jamo_t[jamo_t_count];

}  // namespace unicode::name_table
