/*
 * Folds one character by binary search in the generated table, which must stay sorted by code.
 */
#include "unicode/case_fold.h"

#include <algorithm>

namespace unicode {

folded_chars case_fold(char32_t c) {
  const tables::case_fold* begin = tables::case_folds;
  const tables::case_fold* end = begin + tables::case_fold_count;
  const auto* it = std::lower_bound(begin, end, c, [](const tables::case_fold& f, char32_t v) {
    return f.code < v;
  });
  // The search may stop at a larger code, so c then has no mapping.
  if (it == end || it->code != c) return {{c}, 1};
  // Slots past length stay zero.
  folded_chars folded{{}, it->length};
  std::copy_n(it->folded, it->length, folded.chars);
  return folded;
}

}  // namespace unicode
