// The shared strings table under hostile texts: the hash depends on a key
// that differs from table to table, and a text that finds no place near its
// home goes inline instead of making every later lookup longer.
#include "xlsx/shared_strings.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "xlsx/xml_text.h"
#include "zip/deflate_worker.h"
#include "zip/spill_file.h"

namespace {

using xlsx::hash_key;
using xlsx::shared_strings;

std::optional<std::uint32_t> index_of(shared_strings& table, const std::string& text) {
  return table.index_of(text, xlsx::scan_text(text));
}

TEST(HashText, DependsOnTheKey) {
  const hash_key a{1, 2}, b{1, 3}, c{5, 2};
  for (const std::string& text : {std::string(), std::string("x"), std::string("north"),
                                  std::string("sixteen bytes!!!"), std::string(100, 'z')}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(xlsx::hash_text(text, a), xlsx::hash_text(text, a));
    EXPECT_NE(xlsx::hash_text(text, a), xlsx::hash_text(text, b));
    EXPECT_NE(xlsx::hash_text(text, a), xlsx::hash_text(text, c));
  }
  // Length is part of the hash: trailing NULs do not vanish.
  EXPECT_NE(xlsx::hash_text(std::string("ab"), a), xlsx::hash_text(std::string("ab\0", 3), a));
  // Two tables draw different keys.
  const hash_key first = xlsx::random_hash_key(), second = xlsx::random_hash_key();
  EXPECT_TRUE(first.k0 != second.k0 || first.k1 != second.k1);
}

// Texts that all share one home slot, as a crafted file would under a known
// key: the first max_probes of them fill the slots from the home on, the
// rest go inline at the cost of max_probes slots each, and the stored ones
// are still found.
TEST(SharedStrings, ProbingStopsNearTheHome) {
  const hash_key key{0x0123456789abcdefull, 0xfedcba9876543210ull};
  const std::size_t mask = shared_strings::first_slots - 1;
  const std::uint64_t home = xlsx::hash_text("0", key) & mask;
  std::vector<std::string> colliding;
  for (std::uint64_t i = 0; colliding.size() < shared_strings::max_probes + 3; ++i) {
    std::string text = std::to_string(i);
    if ((xlsx::hash_text(text, key) & mask) == home) colliding.push_back(std::move(text));
  }
  std::string other = "other";
  while ((xlsx::hash_text(other, key) & mask) == home) other += '+';

  package::spill_file spill(std::filesystem::temp_directory_path(), "spill");
  package::deflate_worker worker;
  shared_strings table(worker, spill, key);
  for (std::size_t i = 0; i < colliding.size(); ++i) {
    SCOPED_TRACE(colliding[i]);
    const std::optional<std::uint32_t> index = index_of(table, colliding[i]);
    if (i < shared_strings::max_probes) {
      EXPECT_EQ(index, std::optional<std::uint32_t>(i));
    } else {
      EXPECT_EQ(index, std::nullopt);
    }
  }
  for (std::size_t i = 0; i < shared_strings::max_probes; i += 17) {
    EXPECT_EQ(index_of(table, colliding[i]), std::optional<std::uint32_t>(i));
  }
  EXPECT_EQ(index_of(table, colliding.back()), std::nullopt);
  // The table itself is far from full.
  EXPECT_EQ(index_of(table, other), std::optional<std::uint32_t>(shared_strings::max_probes));
  EXPECT_EQ(table.count(), shared_strings::max_probes + 1);
  table.suspend();
  worker.wait_idle();
}

// Growing keeps every text findable under its index.
TEST(SharedStrings, GrowingKeepsEveryIndex) {
  package::spill_file spill(std::filesystem::temp_directory_path(), "spill");
  package::deflate_worker worker;
  shared_strings table(worker, spill);
  const std::size_t count = shared_strings::first_slots * 4;
  const auto text = [](std::size_t i) {
    std::string t = "t";
    t += std::to_string(i);
    return t;
  };
  for (std::size_t i = 0; i < count; ++i) {
    ASSERT_EQ(index_of(table, text(i)), std::optional<std::uint32_t>(i));
  }
  for (std::size_t i = 0; i < count; ++i) {
    ASSERT_EQ(index_of(table, text(i)), std::optional<std::uint32_t>(i));
  }
  EXPECT_EQ(table.count(), count);
  table.suspend();
  worker.wait_idle();
}

// Texts alike in their first and last eight bytes and their length, looked
// up in a shuffled order, again and again: each keeps the index it was
// given first, however the lookups before it went.
TEST(SharedStrings, LookAlikesKeepTheirIndexes) {
  package::spill_file spill(std::filesystem::temp_directory_path(), "spill");
  package::deflate_worker worker;
  shared_strings table(worker, spill);
  std::vector<std::string> texts;
  for (int i = 0; i < 500; ++i) {
    char middle[8];
    std::snprintf(middle, sizeof middle, "%04d", i);
    texts.push_back(std::string("same head-") + middle + "-same tail");
  }
  for (const char* t : {"", "a", "ab", "abc", "ba", "abcd", "dcba", "abcdefg", "gfedcba"}) texts.push_back(t);
  std::map<std::string, std::uint32_t> expected;
  std::uint32_t state = 1;
  for (int round = 0; round < 4; ++round) {
    for (std::size_t k = 0; k < texts.size(); ++k) {
      state = state * 1103515245u + 12345u;
      const std::string& text = texts[(state >> 8) % texts.size()];
      const auto [it, added] = expected.emplace(text, static_cast<std::uint32_t>(expected.size()));
      ASSERT_EQ(index_of(table, text), std::optional<std::uint32_t>(it->second)) << text;
    }
  }
  EXPECT_EQ(table.count(), expected.size());
  table.suspend();
  worker.wait_idle();
}

}  // namespace
