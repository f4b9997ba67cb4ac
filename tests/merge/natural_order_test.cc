// The natural order of names (src/merge/natural_order.cc) that --sort gives
// the sheets: numbers by value, case and leading zeros as ties only.
#include "merge/natural_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Each list is in natural order, every name strictly before the next.
const std::vector<std::vector<std::string>> ordered = {
    {"day1", "day2", "day10", "day11", "day100"},
    {"a", "a1", "a2", "a10", "ab"},                  // a prefix first; digits before letters
    {"x 1", "x-1", "x.1", "x1", "x_1", "xa"},        // space and punctuation before digits
    {"file9b", "file10a"},                           // the number decides before what follows
    {"v1.2", "v1.10", "v2.0"},                       // each run of digits on its own
    {"Day2", "day2", "DAY10"},                       // case is a tie only
    {"apple", "Banana", "cherry"},                   // not A-Z before a-z
    {"day02", "day2", "day3"},                       // leading zeros are a tie only
    {"0", "00", "000", "1"},
    {"n007", "n7", "n08"},
    {"2024-01-31", "2024-02-01", "2024-10-01"},
    {"99999999999999999999", "100000000000000000000"},  // beyond any integer type
    {"z", "\xC3\xA9", "\xEF\xBC\xA1"},               // z, é, fullwidth Ａ: code points
    {"\xC3\x89t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},       // Été, été: case first
    {"stra\xC3\x9F" "e1", "STRASSE2"},               // ß folds to ss
    {"", "a"},
};

TEST(NaturalOrder, Lists) {
  for (const auto& list : ordered) {
    SCOPED_TRACE(testing::PrintToString(list));
    for (std::size_t i = 0; i < list.size(); ++i) {
      EXPECT_EQ(merge::natural_compare(list[i], list[i]), 0) << list[i];
      for (std::size_t j = i + 1; j < list.size(); ++j) {
        EXPECT_LT(merge::natural_compare(list[i], list[j]), 0) << list[i] << " " << list[j];
        EXPECT_GT(merge::natural_compare(list[j], list[i]), 0) << list[j] << " " << list[i];
      }
    }
    // And a sort by it gives the list back from any order.
    std::vector<std::string> shuffled(list.rbegin(), list.rend());
    std::rotate(shuffled.begin(), shuffled.begin() + shuffled.size() / 2, shuffled.end());
    std::sort(shuffled.begin(), shuffled.end(), [](const std::string& a, const std::string& b) {
      return merge::natural_compare(a, b) < 0;
    });
    EXPECT_EQ(shuffled, list);
  }
}

// Only the same text compares equal, so that the order is total: bytes that
// are no UTF-8 too, by their bytes once they agree as replacement characters.
TEST(NaturalOrder, OnlyTheSameTextIsEqual) {
  EXPECT_LT(merge::natural_compare("a\xFE", "a\xFF"), 0);
  EXPECT_GT(merge::natural_compare("a\xFF", "a\xFE"), 0);
  EXPECT_NE(merge::natural_compare("x\xC3", "x\xEF\xBF\xBD"), 0);
  EXPECT_EQ(merge::natural_compare("same", "same"), 0);
  EXPECT_NE(merge::natural_compare("a1", "a01"), 0);
}

}  // namespace
