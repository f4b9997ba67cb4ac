#include "xlsx/formula_text.h"

namespace xlsx {

bool starts_like_formula(std::string_view utf8) {
  std::size_t first = 0;
  while (first < utf8.size() && (utf8[first] == ' ' || utf8[first] == '\t')) ++first;
  if (first == utf8.size()) return false;
  switch (utf8[first]) {
    case '=':
    case '+':
    case '-':
    case '@':
      return true;
    default:
      break;
  }
  // U+FF0B, U+FF0D, U+FF1D and U+FF20 are EF BC 8B, EF BC 8D, EF BC 9D and
  // EF BC A0 in UTF-8.
  const std::string_view rest = utf8.substr(first);
  return rest.size() >= 3 && rest[0] == '\xEF' && rest[1] == '\xBC' &&
         (rest[2] == '\x8B' || rest[2] == '\x8D' || rest[2] == '\x9D' || rest[2] == '\xA0');
}

}  // namespace xlsx
