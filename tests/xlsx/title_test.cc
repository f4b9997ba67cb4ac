// Worksheet titles: the cleaning rules on a fresh workbook (which already
// holds "Sheet"), long names cut in the middle, then uniqueness across a
// sequence of additions.
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "package_reader.h"
#include "xlsx/sheet_title.h"
#include "xlsx/workbook.h"

namespace {

struct title_case {
  std::string input;
  std::string expected;
};

std::string repeat(std::string_view s, int n) {
  std::string r;
  for (int i = 0; i < n; ++i) r += s;
  return r;
}

const std::string a30(30, 'a');
const std::string a31(31, 'a');
const std::string a15(15, 'a');
const std::string ellipsis = "\xE2\x80\xA6";  // U+2026

const title_case clean_cases[] = {
    {"plain", "plain"},
    {"a[b]c:d*e?f/g\\h", "a_b_c_d_e_f_g_h"},
    {"[]:*?/\\", "_______"},
    {"'quoted'", "quoted"},
    {"''twice''", "twice"},
    {"'''", "Sheet (2)"},                    // nothing left: "Sheet", in use
    {"it's", "it's"},                        // inner apostrophes stay
    {"' spaced '", " spaced "},
    {"", "Sheet (2)"},
    {"sheet", "sheet (2)"},                  // "Sheet" is in use, ignoring case
    {"SHEET", "SHEET (2)"},
    {"Sheet (2)", "Sheet (2)"},
    {a31, a31},
    // Longer names are cut in the middle: 15 characters of the start, the
    // ellipsis, 15 of the end.
    {a31 + "bcd", a15 + ellipsis + std::string(12, 'a') + "bcd"},
    {"dpc-covid19-ita-regioni-20200224", "dpc-covid19-ita" + ellipsis + "egioni-20200224"},
    {"'" + a30 + "bc'", a15 + ellipsis + std::string(13, 'a') + "bc"},  // apostrophes first
    {a30 + "'b'", a15 + ellipsis + std::string(13, 'a') + "'b"},  // an inner one stays
    {"'" + a31 + "'", a31},
    // Two UTF-16 units, beyond the BMP: the end takes what the start leaves.
    {a30 + "\xF0\x9F\x98\x80", a15 + ellipsis + std::string(13, 'a') + "\xF0\x9F\x98\x80"},
    {std::string(14, 'a') + "\xF0\x9F\x98\x80" + std::string(20, 'z'),
     std::string(14, 'a') + ellipsis + std::string(16, 'z')},
    {std::string(29, 'a') + "\xF0\x9F\x98\x80", std::string(29, 'a') + "\xF0\x9F\x98\x80"},
    {repeat("\xC3", 31) + "x",  // stray lead bytes, then cut
     repeat("\xEF\xBF\xBD", 15) + ellipsis + repeat("\xEF\xBF\xBD", 14) + "x"},
    {"tab\there\nline", "tab_here_line"},    // controls cannot stand in an attribute
    {"bad\xFF" "byte", "bad\xEF\xBF\xBD" "byte"},
    {"sur\xED\xA0\x80" "rogate", "sur\xEF\xBF\xBD" "rogate"},
    {"a&b<c>\"d\"", "a&b<c>\"d\""},
    {"Donn\xC3\xA9" "es", "Donn\xC3\xA9" "es"},
};

TEST(SheetTitle, Cleaned) {
  for (const auto& c : clean_cases) {
    SCOPED_TRACE(c.input);
    xlsx::workbook book;
    EXPECT_EQ(book.add_worksheet(c.input).title(), c.expected);
  }
}

struct sequence_case {
  std::vector<std::string> added;  // after the starting sheet "Sheet"
  std::vector<std::string> expected;
};

const sequence_case sequence_cases[] = {
    {{"Sheet", "Sheet", "sheet"}, {"Sheet (2)", "Sheet (3)", "sheet (4)"}},
    {{"Sheet (2)", "Sheet"}, {"Sheet (2)", "Sheet (3)"}},
    // A numbered title's base is cut in the middle too.
    {{a31, a31, a31},
     {std::string(13, 'a') + ellipsis + std::string(13, 'a') + " (2)",
      std::string(13, 'a') + ellipsis + std::string(13, 'a') + " (3)"}},
    // Names that agree at both ends: numbered, the ends kept.
    {{"sales export of the northern region 2024-01-31",
      "sales export of the southern region 2024-01-31",
      "sales export of the western region 2024-01-31"},
     {"sales export of" + ellipsis + "gion 2024-01-31",
      "sales export " + ellipsis + "on 2024-01-31 (2)",
      "sales export " + ellipsis + "on 2024-01-31 (3)"}},
    // Names whose cut titles differ need no number.
    {{"dpc-covid19-ita-regioni-20200224", "dpc-covid19-ita-regioni-20200225"},
     {"dpc-covid19-ita" + ellipsis + "egioni-20200224",
      "dpc-covid19-ita" + ellipsis + "egioni-20200225"}},
    {{"x", "X", "x", "X", "x", "X", "x", "X", "x", "X"},
     {"x", "X (2)", "x (3)", "X (4)", "x (5)", "X (6)", "x (7)", "X (8)", "x (9)", "X (10)"}},
    // Capitals match their small letters in every script.
    {{"donn\xC3\xA9" "es", "DONN\xC3\x89" "ES"}, {"donn\xC3\xA9" "es", "DONN\xC3\x89" "ES (2)"}},
    {{"\xC5\x81\xC3\xB3" "d\xC5\xBA", "\xC5\x82\xC3\x93" "D\xC5\xB9"},
     {"\xC5\x81\xC3\xB3" "d\xC5\xBA", "\xC5\x82\xC3\x93" "D\xC5\xB9 (2)"}},  // Łódź ŁÓDŹ
    {{"\xCE\xA3\xCE\xB9\xCE\xB3\xCE\xBC\xCE\xB1", "\xCF\x83\xCE\xB9\xCE\xB3\xCE\xBC\xCE\xB1"},
     {"\xCE\xA3\xCE\xB9\xCE\xB3\xCE\xBC\xCE\xB1",
      "\xCF\x83\xCE\xB9\xCE\xB3\xCE\xBC\xCE\xB1 (2)"}},  // Σιγμα σιγμα
    {{"\xD0\x9F\xD1\x80\xD0\xB8", "\xD0\xBF\xD0\xA0\xD0\x98"},
     {"\xD0\x9F\xD1\x80\xD0\xB8", "\xD0\xBF\xD0\xA0\xD0\x98 (2)"}},  // При пРИ
    // ß folds to ss, as the spreadsheet application compares titles.
    {{"stra\xC3\x9F" "e", "STRASSE"}, {"stra\xC3\x9F" "e", "STRASSE (2)"}},
    {{"\xC3\xBF", "\xC5\xB8"}, {"\xC3\xBF", "\xC5\xB8 (2)"}},  // ÿ Ÿ
    // The spreadsheet application reserves "History" in any case.
    {{"History", "HISTORY", "history (2)"}, {"History (2)", "HISTORY (3)", "history (2) (2)"}},
    {{"Histories", "History log"}, {"Histories", "History log"}},
};

TEST(SheetTitle, UniqueIgnoringCase) {
  for (const auto& c : sequence_cases) {
    SCOPED_TRACE(c.added.front());
    xlsx::workbook book;
    std::vector<std::string> got;
    for (const auto& title : c.added) got.push_back(book.add_worksheet(title).title());
    got.erase(got.begin(), got.begin() + (got.size() - c.expected.size()));
    EXPECT_EQ(got, c.expected);
  }
}

// Pairs of titles that are one title under full case folding get two titles;
// pairs that folding keeps apart keep their own.
TEST(SheetTitle, FullCaseFolding) {
  const struct {
    const char* first;
    const char* second;
    bool same;
  } cases[] = {
      {"\xE1\xBA\xA0", "\xE1\xBA\xA1", true},           // Ạ ạ
      {"\xEF\xBC\xA1", "\xEF\xBD\x81", true},           // fullwidth Ａ ａ
      {"\xD4\xB1", "\xD5\xA1", true},                   // Armenian Ա ա
      {"\xC7\x85", "\xC7\x86", true},                   // ǅ ǆ (title case, small)
      {"\xC7\x84", "\xC7\x85", true},                   // Ǆ ǅ
      {"\xEF\xAC\x80", "FF", true},                     // the ligature ﬀ and FF
      {"\xEF\xAC\x83" "ce", "OFFICE", false},           // ﬃce and OFFICE: "o" is missing
      {"o\xEF\xAC\x83" "ce", "OFFICE", true},           // oﬃce and OFFICE
      {"\xE1\xBA\x9E", "ss", true},                     // capital sharp s
      {"\xCE\x90", "\xCE\xB9\xCC\x88\xCC\x81", true},  // ΐ and ι with two accents
      {"\xC4\xB0", "i\xCC\x87", true},                  // İ and i with a dot above
      {"I", "\xC4\xB1", true},                          // I and dotless ı, as LibreOffice
      {"i", "\xC4\xB1", true},                          // takes them
      {"\xC4\xB0", "I", false},                         // but İ is none of them
      {"\xF0\x90\x90\x80", "\xF0\x90\x90\xA8", true},  // Deseret, beyond the BMP
      {"\xE4\xB8\xAD", "\xE4\xB8\xAD", true},           // no case at all
      {"e\xCC\x81", "\xC3\xA9", false},                 // folding is no normalisation
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.first << " " << c.second);
    xlsx::workbook book;
    EXPECT_EQ(book.add_worksheet(c.first).title(), c.first);
    EXPECT_EQ(book.add_worksheet(c.second).title(),
              c.same ? std::string(c.second) + " (2)" : std::string(c.second));
    EXPECT_EQ(xlsx::title_key(c.first) == xlsx::title_key(c.second), c.same);
  }
}

TEST(SheetTitle, SuffixCutAtThirtyOne) {
  xlsx::workbook book;
  book.add_worksheet(a31);
  for (int n = 2; n <= 9; ++n) book.add_worksheet(a31);
  EXPECT_EQ(book.add_worksheet(a31).title(),
            std::string(12, 'a') + ellipsis + std::string(13, 'a') + " (10)");
  // A base whose cut would split a character keeps the character whole.
  book.add_worksheet(std::string(26, 'b') + "\xF0\x9F\x98\x80");
  EXPECT_EQ(book.add_worksheet(std::string(26, 'b') + "\xF0\x9F\x98\x80").title(),
            std::string(13, 'b') + ellipsis + std::string(11, 'b') + "\xF0\x9F\x98\x80 (2)");
}

TEST(SheetTitle, RemovalFreesTheTitle) {
  xlsx::workbook book;
  EXPECT_EQ(book.add_worksheet("Sheet").title(), "Sheet (2)");
  book.remove_worksheet("sheet");  // titles are removed by exact match only
  book.remove_worksheet("Sheet");
  EXPECT_EQ(book.add_worksheet("SHEET").title(), "SHEET");
  EXPECT_EQ(book.add_worksheet("sheet (2)").title(), "sheet (2) (2)");
}

// The workbook remembers which suffix to try next for each title; it must
// still give every title the first free suffix, as a plain search from
// " (2)" on does, through additions of colliding, explicitly numbered and
// differently cased titles and removals that free a number below.
TEST(SheetTitle, RememberedSuffixesGiveTheFirstFreeOne) {
  const std::string long_a = std::string(31, 'a') + "-";
  const std::string pool[] = {
      "x", "X", "x (2)", "x (4)", "X (5)", "Sheet", "history", long_a, long_a + "tail",
      std::string(27, 'a') + " (3)", std::string(26, 'a') + " (12)", "x (2) (2)"};
  std::uint32_t state = 2026;
  const auto next = [&](std::uint32_t n) {
    state = state * 1103515245u + 12345u;
    return (state >> 8) % n;
  };
  xlsx::workbook book;
  std::vector<std::string> titles = {"Sheet"};  // as the workbook holds them, in order
  // "History" is reserved from the start.
  std::set<std::string> keys = {xlsx::title_key("Sheet"), xlsx::title_key("History")};
  for (int step = 0; step < 3000; ++step) {
    if (next(10) == 0 && !titles.empty()) {
      // Removes the first sheet with a title, as the workbook does.
      const std::string title = titles[next(static_cast<std::uint32_t>(titles.size()))];
      book.remove_worksheet(title);
      for (auto it = titles.begin(); it != titles.end(); ++it) {
        if (*it == title) {
          keys.erase(xlsx::title_key(*it));
          titles.erase(it);
          break;
        }
      }
      continue;
    }
    const std::string& wanted = pool[next(std::size(pool))];
    const std::string clean = xlsx::clean_title(wanted);
    std::string expected = clean;
    for (unsigned n = 2; keys.count(xlsx::title_key(expected)) != 0; ++n) {
      expected = xlsx::numbered_title(clean, n);
    }
    SCOPED_TRACE(testing::Message() << "step " << step << ": " << wanted);
    ASSERT_EQ(book.add_worksheet(wanted).title(), expected);
    titles.push_back(expected);
    keys.insert(xlsx::title_key(expected));
  }
}

TEST(SheetTitle, SavedInWorkbookOrder) {
  xlsx_test::temporary_folder folder;
  xlsx::workbook book;
  const std::vector<std::string> titles = {
      "Sheet", book.add_worksheet("b&<>'\"").title(), book.add_worksheet("_x0041_").title(),
      book.add_worksheet("caf\xC3\xA9").title()};
  book.save(folder.path() / "titles.xlsx");
  const auto entries = xlsx_test::read_package(folder.path() / "titles.xlsx");
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(xlsx_test::part(entries, "xl/workbook.xml").c_str()));
  std::vector<std::string> saved;
  for (auto sheet : doc.child("workbook").child("sheets").children("sheet")) {
    saved.push_back(sheet.attribute("name").value());
  }
  // A literal _xHHHH_ in a title is escaped like one in a cell.
  EXPECT_EQ(saved, (std::vector<std::string>{"Sheet", "b&<>'\"", "_x005F_x0041_",
                                             "caf\xC3\xA9"}));
}

}  // namespace
