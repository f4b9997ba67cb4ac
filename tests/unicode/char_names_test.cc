// Character names of \N{...}: the table of src/unicode/gen/make_unicode_names.cc.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "unicode/char_names.h"

namespace {

using namespace std::string_view_literals;

struct name_case {
  // A plain literal converts only up to its first NUL, so a name containing one needs the sv
  // suffix or an explicit length.
  std::string_view name;
  std::optional<char32_t> cp;  // nullopt: no such name
};

// Lets the tables below show at a glance which names must be refused.
constexpr std::nullopt_t unknown = std::nullopt;

// Compares whole optionals, so a miss and a hit on U+0000 stay distinct: "NULL" must give 0, not
// nullopt. The trace names the failing row.
void check(const name_case& c) {
  SCOPED_TRACE(std::string(c.name));
  EXPECT_EQ(unicode::code_point_named(c.name), c.cp);
}

TEST(LookupCharacterName, Names) {
  // The hits cover mixed case, digits and hyphens, including a hyphen followed by a space. The
  // misses are near ones: a name cut short, extended, padded with a space or followed by a NUL.
  // "LATIN SMALL LETTER A" has 20 characters, so the length of 21 takes in the NUL after it.
  const name_case cases[] = {
      {"BULLET", 0x2022},
      {"bullet", 0x2022},
      {"Latin Small Letter A", 0x0061},
      {"SPACE", 0x0020},
      {"HENTAIGANA LETTER E-1", 0x1B001},
      {"TANGUT COMPONENT-001", 0x18800},
      {"TIBETAN MARK BKA- SHOG GI MGO RGYAN", 0x0FD0},
      {"BOX DRAWINGS LIGHT DIAGONAL UPPER CENTRE TO MIDDLE LEFT AND MIDDLE RIGHT TO LOWER CENTRE", 0x1FBA8},
      {"NO SUCH NAME", unknown},
      {"", unknown},
      {"BULLE", unknown},
      {"BULLETS", unknown},
      {"BULLET ", unknown},
      {" BULLET", unknown},
      {"BULLET\0"sv, unknown},
      {std::string_view("LATIN SMALL LETTER A\0", 21), unknown},
      {"LATIN SMALL LETTER A WITH", unknown},
      {"0", unknown},
      {"~~~~", unknown},
  };
  for (const auto& c : cases) check(c);
}

TEST(LookupCharacterName, Aliases) {
  // An alias adds a name without replacing one, so two rows may share a code point, as 0x01A2 and
  // 0xFEFF do. "<control>" is a label that the database puts where a name would be, and must not
  // be found.
  const name_case cases[] = {
      {"LATIN CAPITAL LETTER GHA", 0x01A2},  // correction
      {"LATIN CAPITAL LETTER OI", 0x01A2},   // the name it corrects still works
      {"LINE FEED", 0x000A},                 // control
      {"NULL", 0x0000},                      // control
      {"LF", 0x000A},                        // abbreviation
      {"nbsp", 0x00A0},                      // abbreviation
      {"ZWJ", 0x200D},                       // abbreviation
      {"PADDING CHARACTER", 0x0080},         // figment
      {"BYTE ORDER MARK", 0xFEFF},           // alternate
      {"ZERO WIDTH NO-BREAK SPACE", 0xFEFF}, // the name beside it
      {"<control>", unknown},
  };
  for (const auto& c : cases) check(c);
}

TEST(LookupCharacterName, HangulSyllables) {
  // These names are spelled from the parts of the syllable, which also give the code point: HAN
  // has lead 18, vowel 0 and tail 4, so 0xAC00 + (18 * 21 + 0) * 28 + 4 = 0xD55C. The misses lack
  // a vowel, use letters that form no part, leave some over at the end, or have the wrong spacing.
  const name_case cases[] = {
      {"HANGUL SYLLABLE GA", 0xAC00},
      {"HANGUL SYLLABLE GAG", 0xAC01},
      {"HANGUL SYLLABLE GAGG", 0xAC02},
      {"HANGUL SYLLABLE HAN", 0xD55C},
      {"HANGUL SYLLABLE GEUL", 0xAE00},
      {"HANGUL SYLLABLE A", 0xC544},  // the leading consonant with no short name
      {"HANGUL SYLLABLE HIH", 0xD7A3},
      {"hangul syllable gag", 0xAC01},
      {"HANGUL SYLLABLE", unknown},
      {"HANGUL SYLLABLE ", unknown},
      {"HANGUL SYLLABLE G", unknown},
      {"HANGUL SYLLABLE GAX", unknown},
      {"HANGUL SYLLABLE QA", unknown},
      {"HANGUL SYLLABLE GAGGG", unknown},
      {"HANGUL SYLLABLE GAAG", unknown},
      {"HANGUL SYLLABLE  GA", unknown},
      {"HANGUL SYLLABLEGA", unknown},
  };
  for (const auto& c : cases) check(c);
}

TEST(LookupCharacterName, IdeographsNamedByCodePoint) {
  // Here the name is a prefix plus the code point in hex, so a lookup must check the digits as
  // well as the range. Each prefix accepts only its own ranges: F900 is found as a compatibility
  // ideograph but not as a unified one. The rows sit at the edges of ranges, where an off-by-one
  // would show.
  const name_case cases[] = {
      {"CJK UNIFIED IDEOGRAPH-4E00", 0x4E00},
      {"CJK UNIFIED IDEOGRAPH-9FFF", 0x9FFF},
      {"CJK UNIFIED IDEOGRAPH-3400", 0x3400},
      {"CJK UNIFIED IDEOGRAPH-20000", 0x20000},
      {"CJK UNIFIED IDEOGRAPH-2A6DF", 0x2A6DF},
      {"cjk unified ideograph-4e00", 0x4E00},
      {"CJK UNIFIED IDEOGRAPH-0041", unknown},
      {"CJK UNIFIED IDEOGRAPH-A000", unknown},   // just past a range
      {"CJK UNIFIED IDEOGRAPH-2A6E0", unknown},  // between two ranges
      {"CJK UNIFIED IDEOGRAPH-04E00", unknown},  // a leading zero too many
      {"CJK UNIFIED IDEOGRAPH-4E0", unknown},
      {"CJK UNIFIED IDEOGRAPH-", unknown},
      {"CJK UNIFIED IDEOGRAPH-4E00 ", unknown},
      {"CJK UNIFIED IDEOGRAPH 4E00", unknown},
      {"CJK UNIFIED IDEOGRAPH-110000", unknown},
      {"CJK COMPATIBILITY IDEOGRAPH-F900", 0xF900},
      {"CJK COMPATIBILITY IDEOGRAPH-FAD9", 0xFAD9},
      {"CJK COMPATIBILITY IDEOGRAPH-2F800", 0x2F800},
      {"CJK COMPATIBILITY IDEOGRAPH-2FA1D", 0x2FA1D},
      {"CJK COMPATIBILITY IDEOGRAPH-FA6E", unknown},  // a gap in the block
      {"CJK COMPATIBILITY IDEOGRAPH-4E00", unknown},  // another set's prefix
      {"CJK UNIFIED IDEOGRAPH-F900", unknown},
      {"TANGUT IDEOGRAPH-17000", 0x17000},
      {"TANGUT IDEOGRAPH-187F7", 0x187F7},
      {"TANGUT IDEOGRAPH-18D08", 0x18D08},
      {"TANGUT IDEOGRAPH-187F8", unknown},
      {"KHITAN SMALL SCRIPT CHARACTER-18B00", 0x18B00},
      {"khitan small script character-18cd5", 0x18CD5},
      {"KHITAN SMALL SCRIPT CHARACTER-18CD6", unknown},
      {"NUSHU CHARACTER-1B170", 0x1B170},
      {"NUSHU CHARACTER-1B2FB", 0x1B2FB},
      {"NUSHU CHARACTER-1B16F", unknown},
  };
  for (const auto& c : cases) check(c);
}

// Every name and alias of the character database that the build made the
// table from is found, which checks every block of the table and every run
// of derived names.
std::vector<std::vector<std::string>> read_fields(const std::string& path) {
  std::vector<std::vector<std::string>> lines;
  // A file that cannot be opened yields no lines rather than an error, which is why the callers
  // assert that the result is not empty.
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> fields;
    std::istringstream split(line);
    // Empty fields between semicolons are kept, so field numbers stay fixed, but an empty one
    // after the last semicolon is dropped.
    for (std::string f; std::getline(split, f, ';');) fields.push_back(f);
    lines.push_back(fields);
  }
  return lines;
}

// The folder of that database, as the build was configured.
constexpr const char* ucd = CSVMERGE_UNICODE_DIR;

// Returns an optional only to match the type of code_point_named; it is never empty, and stoul
// throws when the text does not start with a hex number.
std::optional<char32_t> code_point(const std::string& hex) {
  return static_cast<char32_t>(std::stoul(hex, nullptr, 16));
}

TEST(LookupCharacterName, EveryNameInTheDatabase) {
  const auto lines = read_fields(std::string(ucd) + "/UnicodeData.txt");
  // Without this stop, a wrong folder would leave the loop with nothing to check.
  ASSERT_FALSE(lines.empty()) << "no UnicodeData.txt under " << ucd;
  int checked = 0;
  for (const auto& f : lines) {
    const std::string& name = f.at(1);
    const auto cp = code_point(f.at(0));
    // Large ranges appear as two lines, such as "<CJK Ideograph, First>" and its Last, in place of
    // one line per character. The prefix also matches the extensions, whose labels begin the same
    // way.
    if (name.starts_with("<CJK Ideograph") || name.starts_with("<Tangut Ideograph") ||
        name.starts_with("<Hangul Syllable")) {
      // A range's first and last code points; their names follow the rule.
      std::string rule_name = name.starts_with("<CJK")      ? "CJK UNIFIED IDEOGRAPH-" + f[0]
                              : name.starts_with("<Tangut") ? "TANGUT IDEOGRAPH-" + f[0]
                                                            : "";
      // Hangul names cannot be built by appending the code point, so they are left to the
      // HangulSyllables test.
      if (rule_name.empty()) continue;
      SCOPED_TRACE(rule_name);
      EXPECT_EQ(unicode::code_point_named(rule_name), cp);
      continue;
    }
    // The labels that remain, such as those of controls, surrogates and private use, are not
    // names.
    if (name[0] == '<') continue;
    SCOPED_TRACE(name);
    EXPECT_EQ(unicode::code_point_named(name), cp);
    // Counts only names written out in the file; the range ends above leave the loop pass before
    // this.
    ++checked;
  }
  // Guards against a truncated file or a filter that skips too much, either of which would
  // otherwise pass unnoticed.
  EXPECT_GT(checked, 30000);
}

TEST(LookupCharacterName, EveryAliasInTheDatabase) {
  const auto lines = read_fields(std::string(ucd) + "/NameAliases.txt");
  ASSERT_FALSE(lines.empty()) << "no NameAliases.txt under " << ucd;
  for (const auto& f : lines) {
    // The third field, the kind of alias, only helps to read a failure. The at() calls throw on a
    // line with too few fields, so the plain indexing below stays in range.
    SCOPED_TRACE(f.at(1) + " (" + f.at(2) + ")");
    // Each alias is looked up by itself, so several for one code point must all lead to it.
    EXPECT_EQ(unicode::code_point_named(f[1]), code_point(f[0]));
  }
}

}  // namespace
