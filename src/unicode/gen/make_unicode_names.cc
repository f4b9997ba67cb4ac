// make_unicode_names: writes the Unicode name table (see unicode_names_table.h)
// as a C++ source file, from the Unicode Character Database.
//
//   make_unicode_names UCD_FOLDER OUTPUT.cc
//
// Reads UnicodeData.txt (character names, and the ranges whose names follow a
// rule), NameAliases.txt (aliases of every kind) and Jamo.txt (the short names
// of the Hangul syllable rule). Names of the form PREFIX-<own code point in
// hex> become runs of code points instead of table entries, so the large
// ideograph sets cost a few bytes a run. The other names are shortened by
// one-byte tokens for their most frequent words and front-coded in sorted
// order. Runs on the build host; a cross build passes a prebuilt copy.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <limits>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "unicode/gen/generator.h"
#include "unicode/gen/unicode_names_table.h"

namespace {

namespace table = unicode::name_table;
using unicode::generator::parse_code_point;

struct failure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::string trim(std::string_view s) {
  const auto first = s.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(" \t\r");
  return std::string(s.substr(first, last - first + 1));
}

std::vector<std::string> split(const std::string& line, char sep) {
  std::vector<std::string> fields;
  std::string field;
  std::istringstream in(line);
  while (std::getline(in, field, sep)) fields.push_back(field);
  return fields;
}

// The hex digits that names such as "CJK UNIFIED IDEOGRAPH-4E00" end in:
// upper case, at least four.
std::string canonical_hex(char32_t cp) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04X", static_cast<unsigned>(cp));
  return buf;
}

// Reads the data lines of a database file: comments and blank lines dropped.
template <class F>
void for_each_line(const std::string& path, F&& f) {
  std::ifstream in(path);
  if (!in) throw failure(path + ": cannot open");
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    const auto hash = line.find('#');
    const std::string data = trim(line.substr(0, hash));
    if (!data.empty()) f(data, path + ":" + std::to_string(number));
  }
}

struct name_entry {
  std::string name;
  char32_t cp;
};

// The code points first..last, whose names are the prefix and the code point
// in hex; one code point is a range of one.
struct derived_name_range {
  char32_t first;
  char32_t last;
  std::string prefix;
};

// The prefix that the names of a <..., First>/<..., Last> range take, empty
// for ranges that have no names (surrogates, private use). A range of a kind
// not known here stops the build rather than leaving its names out.
std::optional<std::string> range_prefix(std::string_view label) {
  auto starts = [&](std::string_view p) { return label.substr(0, p.size()) == p; };
  if (starts("CJK Ideograph")) return "CJK UNIFIED IDEOGRAPH-";
  if (starts("Tangut Ideograph")) return "TANGUT IDEOGRAPH-";
  if (starts("Khitan Small Script")) return "KHITAN SMALL SCRIPT CHARACTER-";
  if (starts("Nushu Character")) return "NUSHU CHARACTER-";
  if (label.find("Surrogate") != std::string_view::npos ||
      label.find("Private Use") != std::string_view::npos)
    return "";
  return std::nullopt;
}

void check_name(const std::string& name, const std::string& where) {
  if (name.empty() || name.size() > table::max_name_length)
    throw failure(where + ": bad name length");
  for (char c : name) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' || c == '-';
    if (!ok) throw failure(where + ": unexpected character in name '" + name + "'");
  }
}

void read_unicode_data(const std::string& path, std::vector<name_entry>& names,
                       std::vector<derived_name_range>& derived) {
  std::optional<std::pair<char32_t, std::string>> open_range;
  bool hangul_seen = false;
  for_each_line(path, [&](const std::string& line, const std::string& where) {
    const auto fields = split(line, ';');
    if (fields.size() < 2) throw failure(where + ": too few fields");
    const char32_t cp = parse_code_point(fields[0], where);
    const std::string& name = fields[1];
    if (name.empty()) throw failure(where + ": empty name");
    if (name.front() == '<') {
      constexpr std::string_view first_tag = ", First>", last_tag = ", Last>";
      const std::string_view n = name;
      if (n.size() > first_tag.size() && n.ends_with(first_tag)) {
        if (open_range) throw failure(where + ": range inside a range");
        open_range.emplace(cp, std::string(n.substr(1, n.size() - 1 - first_tag.size())));
      } else if (n.size() > last_tag.size() && n.ends_with(last_tag)) {
        const std::string label(n.substr(1, n.size() - 1 - last_tag.size()));
        if (!open_range || open_range->second != label || open_range->first > cp)
          throw failure(where + ": range end without its start");
        if (label == "Hangul Syllable") {
          // The syllable names follow the arithmetic rule, which fixes the range.
          if (open_range->first != 0xAC00 || cp != 0xD7A3)
            throw failure(where + ": Hangul syllables outside AC00..D7A3");
          hangul_seen = true;
        } else {
          const auto prefix = range_prefix(label);
          if (!prefix) throw failure(where + ": range '" + label + "' has no known name rule");
          if (!prefix->empty()) derived.push_back({open_range->first, cp, *prefix});
        }
        open_range.reset();
      }
      // <control> has no name of its own; its names are aliases.
      return;
    }
    check_name(name, where);
    const std::string hex = canonical_hex(cp);
    if (name.size() > hex.size() + 1 && name.ends_with("-" + hex)) {
      derived.push_back({cp, cp, name.substr(0, name.size() - hex.size())});
    } else {
      names.push_back({name, cp});
    }
  });
  if (open_range) throw failure(path + ": unterminated range");
  if (!hangul_seen) throw failure(path + ": no Hangul syllable range");
}

void read_name_aliases(const std::string& path, std::vector<name_entry>& names) {
  for_each_line(path, [&](const std::string& line, const std::string& where) {
    const auto fields = split(line, ';');
    if (fields.size() < 3) throw failure(where + ": too few fields");
    const std::string alias = trim(fields[1]);
    check_name(alias, where);
    names.push_back({alias, parse_code_point(fields[0], where)});
  });
}

struct jamo_names {
  std::vector<std::string> l{table::jamo_l_count}, v{table::jamo_v_count}, t{table::jamo_t_count};
};

jamo_names read_jamo(const std::string& path) {
  jamo_names j;
  std::vector<bool> l_seen(j.l.size()), v_seen(j.v.size()), t_seen(j.t.size());
  for_each_line(path, [&](const std::string& line, const std::string& where) {
    const auto fields = split(line, ';');
    if (fields.empty()) throw failure(where + ": too few fields");
    const char32_t cp = parse_code_point(fields[0], where);
    const std::string short_name = fields.size() > 1 ? trim(fields[1]) : "";
    auto put = [&](std::vector<std::string>& names, std::vector<bool>& seen, char32_t base) {
      if (cp < base || cp - base >= names.size()) return false;
      names[cp - base] = short_name;
      seen[cp - base] = true;
      return true;
    };
    if (!put(j.l, l_seen, 0x1100) && !put(j.v, v_seen, 0x1161) && !put(j.t, t_seen, 0x11A7))
      return;  // jamo outside the syllable rule
  });
  t_seen[0] = true;  // no trailing consonant
  for (const auto* s : {&l_seen, &v_seen, &t_seen})
    if (std::find(s->begin(), s->end(), false) != s->end())
      throw failure(path + ": a jamo short name is missing");
  // The lookup splits a syllable name where consonant letters give way to
  // vowel letters and back, so it relies on these letter classes.
  auto only = [](const std::vector<std::string>& names, bool vowels) {
    for (const auto& n : names)
      for (const char c : n)
        if ((std::string_view("AEIOUWY").find(c) != std::string_view::npos) != vowels) return false;
    return true;
  };
  if (!only(j.l, false) || !only(j.v, true) || !only(j.t, false))
    throw failure(path + ": a jamo short name mixes vowel and consonant letters");
  return j;
}

// Sorts, drops repeats of a name for the same character, and refuses one
// name for two characters.
void sort_names(std::vector<name_entry>& names) {
  std::sort(names.begin(), names.end(), [](const name_entry& a, const name_entry& b) {
    return a.name != b.name ? a.name < b.name : a.cp < b.cp;
  });
  std::vector<name_entry> unique;
  for (auto& e : names) {
    if (!unique.empty() && unique.back().name == e.name) {
      if (unique.back().cp != e.cp) throw failure("name '" + e.name + "' given to two characters");
      continue;
    }
    unique.push_back(std::move(e));
  }
  names = std::move(unique);
}

// Joins single code points and ranges into maximal runs of one prefix.
std::vector<derived_name_range> merge_runs(std::vector<derived_name_range> ranges) {
  std::sort(ranges.begin(), ranges.end(),
            [](const derived_name_range& a, const derived_name_range& b) {
              return a.first < b.first;
            });
  std::vector<derived_name_range> runs;
  for (auto& p : ranges) {
    if (!runs.empty() && p.first <= runs.back().last)
      throw failure("overlapping name ranges at " + canonical_hex(p.first));
    if (!runs.empty() && runs.back().prefix == p.prefix && runs.back().last + 1 == p.first) {
      runs.back().last = p.last;
    } else {
      runs.push_back(std::move(p));
    }
  }
  return runs;
}

// The words that save the most bytes when each becomes one byte, sorted.
std::vector<std::string> choose_words(const std::vector<name_entry>& names) {
  std::map<std::string, std::size_t> count;
  for (const auto& e : names) {
    std::size_t start = 0;
    for (std::size_t i = 0; i <= e.name.size(); ++i) {
      if (i < e.name.size() && e.name[i] != ' ' && e.name[i] != '-') continue;
      if (i - start > 1) ++count[e.name.substr(start, i - start)];
      start = i + 1;
    }
  }
  std::vector<std::pair<std::size_t, std::string>> ranked;  // (bytes saved, word)
  for (const auto& [word, n] : count) ranked.emplace_back((word.size() - 1) * n, word);
  std::sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) {
    return a.first != b.first ? a.first > b.first : a.second < b.second;
  });
  if (ranked.size() < table::word_count) throw failure("too few distinct words in the names");
  std::vector<std::string> words;
  for (std::size_t i = 0; i < table::word_count; ++i) words.push_back(ranked[i].second);
  std::sort(words.begin(), words.end());
  return words;
}

struct encoded_entry {
  std::string bytes;  // compared bytewise, as the lookup compares
  char32_t cp;
};

std::vector<encoded_entry> encode_names(const std::vector<name_entry>& names,
                                        const std::vector<std::string>& words) {
  auto token_of = [&](std::string_view word) {
    const auto at = std::lower_bound(words.begin(), words.end(), word);
    return at != words.end() && *at == word ? static_cast<int>(0x80 + (at - words.begin())) : -1;
  };
  std::vector<encoded_entry> encoded;
  for (const auto& e : names) {
    std::string bytes(e.name.size(), '\0');
    const std::size_t length =
        table::encode_name(e.name, reinterpret_cast<unsigned char*>(bytes.data()), token_of);
    bytes.resize(length);
    encoded.push_back({std::move(bytes), e.cp});
  }
  std::sort(encoded.begin(), encoded.end(),
            [](const encoded_entry& a, const encoded_entry& b) { return a.bytes < b.bytes; });
  for (std::size_t i = 1; i < encoded.size(); ++i)
    if (encoded[i - 1].bytes == encoded[i].bytes) throw failure("two names encode alike");
  return encoded;
}

void put_varint(std::vector<unsigned char>& data, std::uint32_t v) {
  while (v >= 0x80) {
    data.push_back(static_cast<unsigned char>(v | 0x80));
    v >>= 7;
  }
  data.push_back(static_cast<unsigned char>(v));
}

std::vector<unsigned char> front_code(const std::vector<encoded_entry>& entries,
                                      std::vector<std::uint32_t>& block_starts) {
  std::vector<unsigned char> data;
  const std::string* previous = nullptr;
  char32_t previous_cp = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::string& name = entries[i].bytes;
    std::size_t shared = 0;
    if (i % table::block_size == 0) {
      block_starts.push_back(static_cast<std::uint32_t>(data.size()));
      previous_cp = 0;
    } else {
      while (shared < previous->size() && shared < name.size() && (*previous)[shared] == name[shared])
        ++shared;
    }
    data.push_back(static_cast<unsigned char>(shared));
    data.push_back(static_cast<unsigned char>(name.size() - shared));
    data.insert(data.end(), name.begin() + static_cast<std::ptrdiff_t>(shared), name.end());
    const std::int64_t delta = static_cast<std::int64_t>(entries[i].cp) - previous_cp;
    put_varint(data, static_cast<std::uint32_t>(delta >= 0 ? 2 * delta : -2 * delta - 1));
    previous = &name;
    previous_cp = entries[i].cp;
  }
  block_starts.push_back(static_cast<std::uint32_t>(data.size()));
  return data;
}

template <class T>
void write_numbers(std::ostream& out, const std::vector<T>& values) {
  std::size_t column = 0;
  for (const auto v : values) {
    const std::string s = std::to_string(static_cast<unsigned long>(v)) + ",";
    if (column + s.size() > 100) {
      out << '\n';
      column = 0;
    }
    out << s;
    column += s.size();
  }
  out << '\n';
}

void write_strings(std::ostream& out, const char* declaration, const std::vector<std::string>& values) {
  out << declaration << " = {";
  for (const auto& v : values) out << '"' << v << "\",";
  out << "};\n";
}

std::string table_source(const std::vector<name_entry>& names,
                         const std::vector<derived_name_range>& runs, const jamo_names& jamo) {
  const auto words = choose_words(names);
  std::vector<std::uint32_t> block_starts;
  const auto data = front_code(encode_names(names, words), block_starts);

  std::vector<std::string> prefixes;
  std::map<std::string, std::size_t> prefix_index;
  for (const auto& r : runs)
    if (prefix_index.emplace(r.prefix, prefixes.size()).second) prefixes.push_back(r.prefix);
  // derived_range::prefix holds the index in a byte.
  if (prefixes.size() > std::numeric_limits<std::uint8_t>::max())
    throw failure("too many name prefixes");

  std::ostringstream out;
  out << "// Generated by make_unicode_names from the Unicode Character Database. Do not edit.\n"
      << "// " << names.size() << " names and aliases, " << runs.size() << " runs of derived names.\n"
      << "#include \"unicode/gen/unicode_names_table.h\"\n\n"
      << "namespace unicode::name_table {\n\n";
  write_strings(out, "const char* const words[word_count]", words);
  out << "\nconst unsigned char name_data[] = {\n";
  write_numbers(out, data);
  out << "};\n\nconst std::uint32_t block_starts[] = {\n";
  write_numbers(out, block_starts);
  out << "};\n\n"
      << "const std::size_t block_count = " << block_starts.size() - 1 << ";\n\n"
      << "const derived_range derived_ranges[] = {\n";
  for (const auto& r : runs)
    out << "    {0x" << canonical_hex(r.first) << ", 0x" << canonical_hex(r.last) << ", "
        << prefix_index.at(r.prefix) << "},\n";
  out << "};\n"
      << "const std::size_t derived_range_count = " << runs.size() << ";\n";
  write_strings(out, "const char* const derived_prefixes[]", prefixes);
  out << '\n';
  write_strings(out, "const char* const jamo_l[jamo_l_count]", jamo.l);
  write_strings(out, "const char* const jamo_v[jamo_v_count]", jamo.v);
  write_strings(out, "const char* const jamo_t[jamo_t_count]", jamo.t);
  out << "\n}  // namespace unicode::name_table\n";
  return out.str();
}

}  // namespace

int main(int argc, char** argv) {
  return unicode::generator::run("make_unicode_names", argc, argv, [](const std::string& folder) {
    std::vector<name_entry> names;
    std::vector<derived_name_range> derived;
    read_unicode_data(folder + "/UnicodeData.txt", names, derived);
    read_name_aliases(folder + "/NameAliases.txt", names);
    const jamo_names jamo = read_jamo(folder + "/Jamo.txt");
    sort_names(names);
    return table_source(names, merge_runs(std::move(derived)), jamo);
  });
}
