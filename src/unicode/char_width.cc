#include "unicode/char_width.h"

#include <algorithm>

#include "unicode/gen/unicode_tables.h"

namespace unicode {

std::size_t char_width(char32_t c) {
  const tables::width_range* begin = tables::width_ranges;
  const tables::width_range* end = begin + tables::width_range_count;
  // The first range that ends at or after c; c is in it when it starts there.
  const auto* it = std::lower_bound(begin, end, c, [](const tables::width_range& r, char32_t v) {
    return r.last < v;
  });
  return it != end && it->first <= c ? it->columns : 1;
}

}  // namespace unicode
