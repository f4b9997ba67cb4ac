#include "zip/deflate_policy.h"

#include <iterator>

namespace package {

namespace {

// The levels of each kind, measured on every bench corpus: bench/RESULTS.md
// has the figures and the commands that give them.
struct policy_row {
  piece_kind kind;
  int libdeflate_level;
  int zlib_level;  // where the build has no libdeflate
};
constexpr policy_row policy[] = {
    {piece_kind::sheet, 6, 6},
    {piece_kind::text_rich_sheet, 9, 7},
    {piece_kind::shared_strings, 9, 9},
    {piece_kind::small_part, 6, 6},
};
static_assert(std::size(policy) == piece_kind_count);
static_assert([] {
  for (int i = 0; i < piece_kind_count; ++i) {
    if (policy[i].kind != static_cast<piece_kind>(i)) return false;
  }
  return true;
}(), "the rows stand in the order of piece_kind");

#ifdef CSVMERGE_WITH_LIBDEFLATE
constexpr deflate_library default_library = deflate_library::libdeflate;
#else
constexpr deflate_library default_library = deflate_library::zlib;
#endif

}  // namespace

deflate_codec codec_for(piece_kind kind) {
  const policy_row& row = policy[static_cast<int>(kind)];
  if (default_library == deflate_library::libdeflate) {
    return {deflate_library::libdeflate, row.libdeflate_level};
  }
  return {deflate_library::zlib, row.zlib_level};
}

}  // namespace package
