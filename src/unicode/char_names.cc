// The lookup of Unicode character names and name aliases: a binary search
// over the front-coded blocks of a table generated from the Unicode
// Character Database; names that follow a rule (Hangul syllables, ideographs
// named by code point) are parsed and checked against that rule instead of
// being stored.
#include "unicode/char_names.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>

#include "unicode/gen/unicode_names_table.h"

namespace unicode {

namespace {

namespace names = name_table;

// --- the name table ---

// The byte that stands for `word` in encoded names, or -1.
int word_token(std::string_view word) {
  const char* const* const first = names::words;
  const char* const* const last = first + names::word_count;
  const auto at = std::lower_bound(first, last, word,
                                   [](const char* w, std::string_view x) { return std::string_view(w) < x; });
  return at != last && std::string_view(*at) == word ? static_cast<int>(0x80 + (at - first)) : -1;
}

// The first entry of a block, which is stored whole.
std::string_view block_first_name(std::size_t block) {
  const unsigned char* entry = names::name_data + names::block_starts[block];
  return {reinterpret_cast<const char*>(entry + 2), entry[1]};
}

// `query` is upper case. Encodes it as the table's names are encoded, finds
// the last block whose first name is not greater, then walks that block.
std::optional<char32_t> lookup_in_table(std::string_view query) {
  unsigned char encoded[names::max_name_length];  // never longer than the name
  if (query.size() > sizeof encoded) return std::nullopt;
  // Names are ASCII; a byte beyond it would read as a word token.
  if (std::any_of(query.begin(), query.end(), [](char c) { return static_cast<unsigned char>(c) > 0x7F; }))
    return std::nullopt;
  const std::string_view key(reinterpret_cast<const char*>(encoded),
                             names::encode_name(query, encoded, word_token));

  std::size_t low = 0, high = names::block_count;  // the block is in [low, high)
  while (high - low > 1) {
    const std::size_t mid = low + (high - low) / 2;
    if (block_first_name(mid) <= key) {
      low = mid;
    } else {
      high = mid;
    }
  }
  const unsigned char* p = names::name_data + names::block_starts[low];
  const unsigned char* const end = names::name_data + names::block_starts[low + 1];
  char name[names::max_name_length];
  std::int64_t cp = 0;
  while (p < end) {
    const std::size_t shared = p[0], rest = p[1];
    std::copy_n(reinterpret_cast<const char*>(p + 2), rest, name + shared);
    const std::string_view current(name, shared + rest);
    p += 2 + rest;
    std::uint32_t zigzag = 0;
    for (int shift = 0;; shift += 7) {
      zigzag |= static_cast<std::uint32_t>(*p & 0x7F) << shift;
      if ((*p++ & 0x80) == 0) break;
    }
    cp += (zigzag & 1) ? -static_cast<std::int64_t>(zigzag >> 1) - 1 : static_cast<std::int64_t>(zigzag >> 1);
    if (current == key) return static_cast<char32_t>(cp);
    if (current > key) break;  // sorted: it cannot come later
  }
  return std::nullopt;
}

template <std::size_t n>
std::optional<std::size_t> jamo_index(const char* const (&short_names)[n], std::string_view s) {
  for (std::size_t i = 0; i < n; ++i)
    if (s == short_names[i]) return i;
  return std::nullopt;
}

// "HANGUL SYLLABLE " + leading + vowel + trailing short names. Leading and
// trailing short names are consonant letters only and vowel short names are
// made of A E I O U W Y only, so the three parts split at the letter class.
std::optional<char32_t> lookup_hangul(std::string_view query) {
  constexpr std::string_view prefix = "HANGUL SYLLABLE ";
  if (!query.starts_with(prefix)) return std::nullopt;
  const std::string_view jamo = query.substr(prefix.size());
  auto vowel = [](char c) { return std::string_view("AEIOUWY").find(c) != std::string_view::npos; };
  const auto v_begin = static_cast<std::size_t>(std::find_if(jamo.begin(), jamo.end(), vowel) - jamo.begin());
  const auto v_end = static_cast<std::size_t>(
      std::find_if_not(jamo.begin() + static_cast<std::ptrdiff_t>(v_begin), jamo.end(), vowel) - jamo.begin());
  const auto l = jamo_index(names::jamo_l, jamo.substr(0, v_begin));
  const auto v = jamo_index(names::jamo_v, jamo.substr(v_begin, v_end - v_begin));
  const auto t = jamo_index(names::jamo_t, jamo.substr(v_end));
  if (!l || !v || !t) return std::nullopt;
  return static_cast<char32_t>(0xAC00 + (*l * names::jamo_v_count + *v) * names::jamo_t_count + *t);
}

// PREFIX-XXXX with the code point in upper-case hex, four digits at least and
// no more than it needs, inside a run that carries that prefix.
std::optional<char32_t> lookup_derived(std::string_view query) {
  const std::size_t dash = query.rfind('-');
  if (dash == std::string_view::npos) return std::nullopt;
  const std::string_view digits = query.substr(dash + 1);
  if (digits.size() < 4 || digits.size() > 6 || (digits.size() > 4 && digits[0] == '0'))
    return std::nullopt;
  // Every digit read as hex, the query being upper case as the names are.
  std::uint32_t cp = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), cp, 16);
  if (error != std::errc() || end != digits.data() + digits.size() || cp > 0x10FFFF)
    return std::nullopt;
  const names::derived_range* const first = names::derived_ranges;
  const names::derived_range* const last = first + names::derived_range_count;
  const auto after = std::upper_bound(first, last, static_cast<char32_t>(cp),
                                      [](char32_t c, const names::derived_range& r) { return c < r.first; });
  if (after == first) return std::nullopt;
  const names::derived_range& run = *(after - 1);
  if (cp > run.last || query.substr(0, dash + 1) != names::derived_prefixes[run.prefix])
    return std::nullopt;
  return static_cast<char32_t>(cp);
}

}  // namespace

std::optional<char32_t> code_point_named(std::string_view name) {
  char upper[names::max_name_length];
  if (name.empty() || name.size() > sizeof upper) return std::nullopt;
  std::transform(name.begin(), name.end(), upper,
                 [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
  const std::string_view query(upper, name.size());
  if (auto cp = lookup_in_table(query)) return cp;
  if (auto cp = lookup_hangul(query)) return cp;
  return lookup_derived(query);
}

}  // namespace unicode
