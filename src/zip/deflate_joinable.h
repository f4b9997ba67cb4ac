// Turns a complete raw deflate stream, as a library that only compresses
// whole buffers writes it, into a piece that more deflate data may follow:
// the mark on its final block is cleared and an empty stored block ends it
// on a byte boundary, the bytes a sync flush would have ended it with. The
// block headers are found by walking every block's codes (no bytes are
// produced), about a tenth of the time of inflating it.
#pragma once

#include <cstddef>

namespace package {

// Bytes that make_joinable() may add after the stream.
inline constexpr std::size_t joinable_extra = 5;

// Rewrites the complete stream of `size` bytes at `data`, which has room
// for `size + joinable_extra`, and returns its new size. Throws run_error
// when the bytes are not exactly one complete deflate stream.
std::size_t make_joinable(unsigned char* data, std::size_t size);

}  // namespace package
