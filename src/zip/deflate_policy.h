// What a piece of the package holds, as the writer of its part knows it,
// and the codec that compresses each kind: the one place that chooses a
// codec. The writer says what a piece is; the package applies the codec
// named for that kind, from one table, the same for every piece of a kind
// whatever the machine, so that the same files give the same workbook.
#pragma once

#include "zip/deflate_codec.h"

namespace package {

enum class piece_kind {
  sheet,            // worksheet XML: cells of numbers and shared-string indices
  text_rich_sheet,  // worksheet XML that is largely text inline in its cells
  shared_strings,   // the shared strings part: texts one after the other
  small_part,       // a whole small part, or the closing tags of a streamed one
};
inline constexpr int piece_kind_count = 4;

// The codec of `kind` in this build: libdeflate's levels, or zlib's where
// the build has no libdeflate.
deflate_codec codec_for(piece_kind kind);

}  // namespace package
