#include "merge/natural_order.h"

#include <string>

#include "xlsx/sheet_title.h"

namespace merge {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

int sign_of(int n) { return (n > 0) - (n < 0); }

// The natural order of two folded keys. UTF-8 bytes compare as their code
// points do, and every comparison starts where both keys are at the start
// of a character, so bytes are compared as they come.
int compare_folded(std::string_view x, std::string_view y) {
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < x.size() && j < y.size()) {
    if (is_digit(x[i]) && is_digit(y[j])) {
      // The numbers: past their leading zeros, the longer is the larger;
      // of the same length, their digits decide.
      while (i < x.size() && x[i] == '0') ++i;
      while (j < y.size() && y[j] == '0') ++j;
      std::size_t end_x = i;
      std::size_t end_y = j;
      while (end_x < x.size() && is_digit(x[end_x])) ++end_x;
      while (end_y < y.size() && is_digit(y[end_y])) ++end_y;
      if (end_x - i != end_y - j) return end_x - i < end_y - j ? -1 : 1;
      if (const int digits = x.substr(i, end_x - i).compare(y.substr(j, end_y - j))) {
        return sign_of(digits);
      }
      i = end_x;
      j = end_y;
      continue;
    }
    const auto a = static_cast<unsigned char>(x[i]);
    const auto b = static_cast<unsigned char>(y[j]);
    if (a != b) return a < b ? -1 : 1;
    ++i;
    ++j;
  }
  const bool x_left = i < x.size();
  const bool y_left = j < y.size();
  return static_cast<int>(x_left) - static_cast<int>(y_left);
}

}  // namespace

int natural_compare(std::string_view a, std::string_view b) {
  if (const int folded = compare_folded(xlsx::title_key(a), xlsx::title_key(b))) return folded;
  return sign_of(a.compare(b));
}

}  // namespace merge
