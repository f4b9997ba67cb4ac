// A number text is written as it is only when the double nearest to it
// would be formatted back to the very same text; otherwise the round trip
// decides. Checked against that round trip on a table of edge cases and on
// generated decimals of every length, point position and sign.
#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>

#include "xlsx/number_text.h"

namespace {

// The general path: the nearest double, and its shortest text.
std::string round_trip(std::string_view text) {
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return "(unreadable)";
  char out[64];
  return std::string(out, std::to_chars(out, out + sizeof out, value).ptr);
}

TEST(ShortestNumber, EdgeCases) {
  const struct {
    std::string_view text;
    bool shortest;
  } cases[] = {
      {"645.27", true},
      {"-645.27", true},
      {"0.5", true},
      {"-0.5", true},
      {"0.7045", true},
      {"0.05", true},
      {"0.001", true},              // ties with 1e-03: the full form wins
      {"0.0012", true},             // 1.2e-03 is longer
      {"0.0001", false},            // 1e-04 is shorter
      {"0.00012", false},
      {"123456789012.345", true},   // 15 significant digits
      {"1234567890123.456", false}, // 16: the double may not give them back
      {"0.123456789012345", true},
      {"0.1234567890123456", false},
      {"0.00123456789012345", true},
      {"0.001234567890123456", false},
      {"99999999999999.9", true},
      {"9007199254740.993", false},
      {"0.1", true},
      {"0.3", true},
      {"1.0", false},               // written as 1
      {"2.50", false},              // written as 2.5
      {"0.0", false},
      {"-0.0", false},              // written as -0
      {"1.", false},
      {".5", false},
      {"-.5", false},
      {"01.5", false},
      {"00.5", false},
      {"1e3", false},
      {"1.5e3", false},
      {"1.5E-3", false},
      {"+1.5", false},
      {"--1.5", false},
      {"1_0.5", false},
      {" 1.5", false},
      {"1.5 ", false},
      {"1.5.5", false},
      {"12", false},                // an integer: not a float literal
      {"", false},
      {"-", false},
      {".", false},
      {"-.", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(xlsx::is_shortest_number(c.text), c.shortest);
    if (c.shortest) {
      EXPECT_EQ(round_trip(c.text), c.text);
    }
  }
}

// Decimals with 1 to 18 digits, the point anywhere among them or up to four
// zeros before them, either sign. Every text taken as shortest must come
// back from the round trip unchanged, and every text of the described
// shape that does come back must be taken (the shortcut is not idle).
TEST(ShortestNumber, AgreesWithTheRoundTripOnGeneratedDecimals) {
  std::uint64_t state = 0x9E3779B97F4A7C15ull;
  auto next = [&state] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  std::size_t taken = 0;
  for (int round = 0; round < 400000; ++round) {
    const int length = 1 + static_cast<int>(next() % 18);
    std::string digits;
    for (int i = 0; i < length; ++i) digits += static_cast<char>('0' + next() % 10);
    // Mostly nonzero at the ends, so that many texts have the right shape.
    if (next() % 4 != 0) digits.back() = static_cast<char>('1' + next() % 9);
    if (next() % 4 != 0) digits.front() = static_cast<char>('1' + next() % 9);
    std::string text = next() % 2 ? "-" : "";
    if (next() % 3 == 0) {
      text += "0.";
      text.append(next() % 5, '0');
      text += digits;
    } else {
      const std::size_t point = 1 + next() % length;
      text += digits.substr(0, point);
      text += '.';
      text += digits.substr(point);
    }
    SCOPED_TRACE(text);
    const bool shortest = xlsx::is_shortest_number(text);
    const bool same = round_trip(text) == text;
    if (shortest) {
      ++taken;
      ASSERT_TRUE(same) << round_trip(text);
    }
    // Within 15 significant digits and two zeros after "0.", a text that
    // comes back unchanged is taken.
    const std::size_t first = text.find_first_of("123456789");
    const std::size_t point = text.find('.');
    std::size_t significant = text.size() - first - (first < point ? 1 : 0);
    const bool below_one = first > point;
    if (same && significant <= 15 && (!below_one || first - point - 1 <= 2)) {
      ASSERT_TRUE(shortest);
    }
  }
  EXPECT_GT(taken, 100000u);
}

}  // namespace
