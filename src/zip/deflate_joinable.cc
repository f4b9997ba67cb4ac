#include "zip/deflate_joinable.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>

#include "run_error.h"

namespace package {

namespace {

[[noreturn]] void malformed() {
  throw run_error("the compressor wrote a deflate stream whose blocks do not decode");
}

// Reads a deflate stream bit by bit, the low bit of each byte first. Past
// the end it reads zeros, for a little way: a walk that goes on far beyond
// the last byte is not in a deflate stream, and is refused there.
class bit_reader {
 public:
  bit_reader(const unsigned char* data, std::size_t size) : data_(data), size_(size) {}

  // At least `n` bits (at most 56) ready for peek() and drop().
  void need(int n) {
    if (count_ < n) refill();
  }
  std::uint32_t peek(int n) const { return static_cast<std::uint32_t>(bits_ & ((1ULL << n) - 1)); }
  void drop(int n) {
    bits_ >>= n;
    count_ -= n;
  }
  std::uint32_t take(int n) {
    need(n);
    const std::uint32_t v = peek(n);
    drop(n);
    return v;
  }

  // Bits read since the start of the stream.
  std::uint64_t position() const { return std::uint64_t{next_} * 8 - count_; }

  void align_to_byte() { drop(count_ % 8); }
  // Skips `n` whole bytes; the reader must be on a byte boundary.
  void skip_bytes(std::size_t n) {
    const std::uint64_t at = position() / 8 + n;
    if (at > size_) malformed();
    next_ = static_cast<std::size_t>(at);
    bits_ = 0;
    count_ = 0;
  }

 private:
  // Loads bytes until at least 56 bits are ready.
  void refill() {
    if (next_ <= size_ && size_ - next_ >= 8) {
      // Eight bytes at once, as many whole ones kept as fit. The bits of
      // the bytes above them are loaded too, but are the same bits that
      // the next load puts there.
      std::uint64_t word;
      std::memcpy(&word, data_ + next_, 8);
      if constexpr (std::endian::native == std::endian::big) {
        std::uint64_t swapped = 0;
        for (int i = 0; i < 8; ++i, word >>= 8) swapped = swapped << 8 | (word & 0xFF);
        word = swapped;
      }
      bits_ |= word << count_;
      const int bytes = (63 - count_) / 8;
      next_ += static_cast<std::size_t>(bytes);
      count_ += bytes * 8;
      return;
    }
    if (next_ > size_ + 16) malformed();
    while (count_ <= 56) {
      const std::uint64_t byte = next_ < size_ ? data_[next_] : 0;
      bits_ |= byte << count_;
      ++next_;
      count_ += 8;
    }
  }

  const unsigned char* data_;
  std::size_t size_;
  std::size_t next_ = 0;  // the next byte to load
  std::uint64_t bits_ = 0;
  int count_ = 0;  // bits loaded and not yet dropped
};

constexpr int max_code_length = 15;

// A table indexed by the next `bits` bits of the stream. Each entry holds a
// symbol and the bits to drop for it (symbol << 5 | bits): the length of
// its code and, in the tables of a block's codes, the extra bits that
// follow it, so that a walk steps over both at once. 0 where no code
// starts with those bits.
struct huffman_table {
  int bits = 1;
  std::array<std::uint16_t, 1 << max_code_length> entries{};

  // From the code length of each symbol (0: not used), as the format
  // assigns codes: shorter first, then in symbol order. `extra(symbol)`
  // gives the extra bits after the symbol's code. Symbols from `symbols`
  // on have codes but do not exist: the bits of their codes get no entry.
  template <typename Extra>
  void build(const std::uint8_t* lengths, int count, Extra extra, int symbols) {
    int per_length[max_code_length + 1] = {};
    int longest = 0;
    for (int s = 0; s < count; ++s) {
      ++per_length[lengths[s]];
      if (lengths[s] > longest) longest = lengths[s];
    }
    per_length[0] = 0;
    // More codes than the lengths leave room for: no such stream exists.
    int room = 1;
    for (int len = 1; len <= max_code_length; ++len) {
      room = room * 2 - per_length[len];
      if (room < 0) malformed();
    }
    int next_code[max_code_length + 1] = {};
    for (int len = 1, code = 0; len <= max_code_length; ++len) {
      code = (code + per_length[len - 1]) << 1;
      next_code[len] = code;
    }
    bits = longest > 0 ? longest : 1;
    const std::size_t size = std::size_t{1} << bits;
    std::fill_n(entries.begin(), size, std::uint16_t{0});
    for (int s = 0; s < count; ++s) {
      const int len = lengths[s];
      if (len == 0) continue;
      // Codes go into the stream from their top bit down.
      unsigned code = static_cast<unsigned>(next_code[len]++);
      unsigned reversed = 0;
      for (int i = 0; i < len; ++i, code >>= 1) reversed = reversed << 1 | (code & 1);
      const auto entry = s < symbols ? static_cast<std::uint16_t>(s << 5 | (len + extra(s))) : 0;
      for (std::size_t i = reversed; i < size; i += std::size_t{1} << len) entries[i] = entry;
    }
  }

  // The entry for the next bits; the reader must hold at least `bits` bits.
  std::uint16_t peek(const bit_reader& in) const { return entries[in.peek(bits)]; }

  // The next entry, its bits dropped; the reader must hold at least `bits`
  // bits and the extra bits after them.
  std::uint16_t next(bit_reader& in) const {
    const std::uint16_t e = peek(in);
    if (e == 0) malformed();
    in.drop(e & 31);
    return e;
  }
};

int no_extra_bits(int) { return 0; }

struct walk_tables {
  huffman_table code_lengths, literals, distances;
};

constexpr int end_of_block = 256;
constexpr int max_literal_symbols = 286;
constexpr int max_distance_symbols = 30;

// The extra bits after a length code, and after a distance code.
int length_extra_bits(int symbol) { return symbol < 265 || symbol == 285 ? 0 : (symbol - 261) / 4; }
int distance_extra_bits(int symbol) { return symbol < 4 ? 0 : symbol / 2 - 1; }

// Reads the codes of a block to its end-of-block code. Whether a code is a
// literal or a length follows no pattern a processor could predict, so
// both take the same path: the distance code is looked up after every
// code, and its bits dropped only after a length.
void walk_codes(bit_reader& in, const huffman_table& literals, const huffman_table& distances) {
  for (;;) {
    // A code, its extra bits, a distance code and its extra bits.
    in.need(max_code_length + 5 + max_code_length + 13);
    const int symbol = literals.next(in) >> 5;
    if (symbol == end_of_block) return;
    const std::uint16_t d = distances.peek(in);
    const bool length = symbol > end_of_block;
    if (length & (d == 0)) malformed();
    in.drop(length ? d & 31 : 0);
  }
}

// The code tables of a block with its own codes.
void read_dynamic_tables(bit_reader& in, walk_tables& t) {
  const int literal_count = static_cast<int>(in.take(5)) + 257;
  const int distance_count = static_cast<int>(in.take(5)) + 1;
  const int length_code_count = static_cast<int>(in.take(4)) + 4;
  if (literal_count > max_literal_symbols || distance_count > max_distance_symbols) malformed();
  static constexpr std::uint8_t order[19] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                             11, 4,  12, 3, 13, 2, 14, 1, 15};
  std::uint8_t length_code_lengths[19] = {};
  for (int i = 0; i < length_code_count; ++i) {
    length_code_lengths[order[i]] = static_cast<std::uint8_t>(in.take(3));
  }
  t.code_lengths.build(length_code_lengths, 19, no_extra_bits, 19);

  std::uint8_t lengths[max_literal_symbols + max_distance_symbols] = {};
  const int total = literal_count + distance_count;
  for (int i = 0; i < total;) {
    in.need(7 + 7);
    const int symbol = t.code_lengths.next(in) >> 5;
    if (symbol < 16) {
      lengths[i++] = static_cast<std::uint8_t>(symbol);
      continue;
    }
    std::uint8_t value = 0;
    int repeat = 0;
    if (symbol == 16) {  // the previous length again
      if (i == 0) malformed();
      value = lengths[i - 1];
      repeat = 3 + static_cast<int>(in.take(2));
    } else if (symbol == 17) {
      repeat = 3 + static_cast<int>(in.take(3));
    } else {
      repeat = 11 + static_cast<int>(in.take(7));
    }
    if (i + repeat > total) malformed();
    for (; repeat > 0; --repeat) lengths[i++] = value;
  }
  if (lengths[end_of_block] == 0) malformed();
  t.literals.build(lengths, literal_count, length_extra_bits, max_literal_symbols);
  t.distances.build(lengths + literal_count, distance_count, distance_extra_bits,
                    max_distance_symbols);
}

// The tables of a block with the format's fixed codes.
const walk_tables& fixed_tables() {
  static const std::unique_ptr<walk_tables> fixed = [] {
    auto t = std::make_unique<walk_tables>();
    std::uint8_t lengths[288];
    for (int s = 0; s < 288; ++s) lengths[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
    t->literals.build(lengths, 288, length_extra_bits, max_literal_symbols);
    std::uint8_t distance_lengths[32];
    std::fill_n(distance_lengths, 32, std::uint8_t{5});
    t->distances.build(distance_lengths, 32, distance_extra_bits, max_distance_symbols);
    return t;
  }();
  return *fixed;
}

}  // namespace

std::size_t make_joinable(unsigned char* data, std::size_t size) {
  thread_local const std::unique_ptr<walk_tables> dynamic = std::make_unique<walk_tables>();
  const std::uint64_t limit = std::uint64_t{size} * 8;
  bit_reader in(data, size);
  std::uint64_t final_header = 0;
  for (bool last_block = false; !last_block;) {
    const std::uint64_t header = in.position();
    last_block = in.take(1) != 0;
    switch (in.take(2)) {
      case 0: {  // stored: a byte boundary, the length, its complement, the bytes
        in.align_to_byte();
        const std::uint32_t length = in.take(16);
        if ((in.take(16) ^ 0xFFFFu) != length) malformed();
        in.skip_bytes(length);
        break;
      }
      case 1: {
        const walk_tables& t = fixed_tables();
        walk_codes(in, t.literals, t.distances);
        break;
      }
      case 2:
        read_dynamic_tables(in, *dynamic);
        walk_codes(in, dynamic->literals, dynamic->distances);
        break;
      default: malformed();
    }
    if (in.position() > limit) malformed();
    if (last_block) final_header = header;
  }
  const std::uint64_t end = in.position();
  if ((end + 7) / 8 != size) malformed();  // bytes after the final block

  data[final_header / 8] &= static_cast<unsigned char>(~(1u << (final_header % 8)));
  // An empty stored block where the stream ended: three zero bits (not
  // final, stored), zeros to the byte boundary, the length 0 and its
  // complement.
  std::size_t n = static_cast<std::size_t>(end / 8);
  const unsigned used = static_cast<unsigned>(end % 8);
  if (used == 0) {
    data[n++] = 0;
  } else {
    data[n] &= static_cast<unsigned char>((1u << used) - 1);
    ++n;
    if (used > 5) data[n++] = 0;  // the three bits do not fit in this byte
  }
  data[n++] = 0x00;
  data[n++] = 0x00;
  data[n++] = 0xFF;
  data[n++] = 0xFF;
  return n;
}

}  // namespace package
