// Finding a file's delimiter (src/merge/delimiter_search.cc): the sep= line, the verdict of the first records, the choice and what it tells.
#include "merge/delimiter_search.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "error_text.h"

namespace {

using merge::delimiter_search;

// The lower-case "sep=" must stand at the very start, after at most one whole UTF-8 byte order
// mark, and be followed by exactly one delimiter byte and then a line end or the end of the text.
// So "sep=;;" has a byte too many, "sep=" has none, and a quote or a two-byte character is
// refused.
TEST(DelimiterSearch, SepLine) {
  const struct {
    std::string_view start;
    std::optional<char> delimiter;
  } cases[] = {
      {"sep=;\n1;2", ';'},
      {"sep=;\r\n", ';'},
      {"sep=|\r", '|'},
      {"sep=\t\n", '\t'},
      {"sep=,", ','},
      {"sep= \n", ' '},
      {"\xEF\xBB\xBFsep=;\n", ';'},
      {"sep=;;\n", std::nullopt},
      {"sep=\n", std::nullopt},
      {"sep=", std::nullopt},
      {"sep=\"\n", std::nullopt},
      {"sep=\xC2\xA7\n", std::nullopt},
      {"Sep=;\n", std::nullopt},
      {" sep=;\n", std::nullopt},
      {"\xEF\xBB sep=;\n", std::nullopt},
      {"\xEF\xBB\xBF\xEF\xBB\xBFsep=;\n", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    // The starts hold tabs, line ends and raw bytes; PrintToString escapes them so that a failing
    // case can be read.
    SCOPED_TRACE(testing::PrintToString(std::string(c.start)));
    EXPECT_EQ(merge::sep_line_delimiter(c.start), c.delimiter);
  }
}

// Builds a reader for whichever delimiter is being tried. The ASCII encoding matters: it makes the
// byte \xC3 in Verdicts a record that cannot be read.
const merge::reader_maker ascii_reader = [](char delimiter) {
  return merge::csv_reader("a.csv", merge::input_encoding::ascii, delimiter, "d/a.csv");
};

// "clear ';'", "tie ',' ';'" or "one column".
std::string verdict_of(std::string_view head, bool whole) {
  const merge::delimiter_verdict v = merge::judge_delimiters(head, whole, ascii_reader);
  switch (v.what) {
    case merge::delimiter_verdict::kind::clear:
      return "clear " + merge::delimiter_spelling(v.delimiter);
    case merge::delimiter_verdict::kind::tie:
      return "tie " + merge::delimiter_spelling(v.delimiter) + " " + merge::delimiter_spelling(v.rival);
    case merge::delimiter_verdict::kind::one_column:
      break;
  }
  return "one column";
}

std::string lines(std::string_view line, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += line;
  return text;
}

// In the title case a comma gives 2, 1 and 1 fields and a semicolon 1, 3 and 3, so the two
// agreeing semicolon records win. Ten comma records followed by eleven semicolon ones tie, because
// the first 20 records hold ten of each; counting the 21st would tip the verdict to the semicolon.
TEST(DelimiterSearch, Verdicts) {
  const struct {
    // Owned, not a view: some heads are built with lines(), and a view of such a temporary would
    // dangle.
    std::string head;
    bool whole;
    std::string verdict;
  } cases[] = {
      {"a,b\n1,2\n", true, "clear ','"},
      {"a;b\n1;2\n", true, "clear ';'"},
      {"a\tb\n", true, "clear tab"},
      {"a|b|c\n", true, "clear '|'"},
      {"one\ntwo\n", true, "one column"},
      {"", true, "one column"},
      // Agreement decides: a title line above, records that disagree.
      {"Title, 2024\nx;y;z\n1;2;3\n", true, "clear ';'"},
      {"a;b\n1;2;3\n", true, "clear ';'"},
      {"a,b;c\n1,2;3\n", true, "tie ',' ';'"},
      {"a,b\n1;2\n", true, "tie ',' ';'"},
      // Quotes are the candidate's own: a quoted semicolon splits nothing.
      {"id,tags\n1,\"a;b\"\n2,\"c;d\"\n", true, "clear ','"},
      {"\"a,b\";c\n\"d,e\";f\n", true, "clear ';'"},
      // Blank lines do not count, nor do records after the 20th.
      {"\n\n\na;b\n", true, "clear ';'"},
      {lines("x\n", 20) + "a;b\n", true, "one column"},
      {lines("x\n", 19) + "a;b\n", true, "clear ';'"},
      {lines("a,b\n", 10) + lines("a;b\n", 11), true, "tie ',' ';'"},
      // A last line without a line end counts only at the end of the file.
      {"a;b", true, "clear ';'"},
      {"a;b", false, "one column"},
      // A record that cannot be read ends the judging there.
      {"a;b\n\xC3;\n1;2\n", true, "clear ';'"},
      {"\xC3;b\na;b\n", true, "one column"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.head));
    EXPECT_EQ(verdict_of(c.head, c.whole), c.verdict);
  }
}

// What choose_delimiter decides and tells: "DELIMITER [skip] | warning... | notice...".
std::string choice_of(std::string_view head, delimiter_search search) {
  // Both callbacks append here by reference, in the order they are called, so the text is complete
  // only once choose_delimiter has returned.
  std::string told;
  const auto warning = [&](std::string_view w) { told += " | warning " + std::string(w); };
  const auto notice = [&](std::string_view n) { told += " | notice " + std::string(n); };
  const merge::delimiter_choice choice =
      merge::choose_delimiter(head, true, search, ascii_reader, "a.csv", "d/a.csv", warning, notice);
  return merge::delimiter_spelling(choice.delimiter) + (choice.skip_first_record ? " skip" : "") + told;
}

// Under sep_line only a sep= line moves the choice away from the comma: a better semicolon brings
// just a warning, a tie nothing. Under automatic the first records decide when there is no sep=
// line, and a notice gives the reason, even for the fallback to a comma.
TEST(DelimiterSearch, Choices) {
  const struct {
    std::string_view head;
    delimiter_search search;
    std::string choice;
  } cases[] = {
      {"sep=;\n1;2\n", delimiter_search::sep_line, "';' skip"},
      {"a;b\n", delimiter_search::sep_line,
       "',' | warning d/a.csv: semicolons split the first records better than commas; for "
       "semicolon-separated files use --delimiter ';'"},
      {"a,b;c\n", delimiter_search::sep_line, "','"},
      {"a,b\n", delimiter_search::sep_line, "','"},
      {"sep=|\na|b\n", delimiter_search::automatic, "'|' skip | notice d/a.csv: read with --delimiter '|' (its sep= line)"},
      {"a\tb\n", delimiter_search::automatic,
       "tab | notice d/a.csv: read with --delimiter tab (it splits the first records best)"},
      {"x\n", delimiter_search::automatic,
       "',' | notice d/a.csv: read with --delimiter ',' (none of ',', ';', tab and '|' splits the first "
       "records: one column)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.head)));
    EXPECT_EQ(choice_of(c.head, c.search), c.choice);
  }
  // The same tied head quietly gives a comma under sep_line, but is an error under automatic. The
  // error says a.csv where warnings and notices say d/a.csv, so swapping the two name arguments
  // would show.
  EXPECT_EQ(test_support::error_text([] { choice_of("a,b;c\n", delimiter_search::automatic); }),
            "a.csv: --delimiter auto cannot tell ',' from ';': both split the first records equally "
            "well; name it with --delimiter CHAR");
}

TEST(DelimiterSearch, Spelling) {
  EXPECT_EQ(merge::delimiter_spelling(';'), "';'");
  EXPECT_EQ(merge::delimiter_spelling('\t'), "tab");
  // The doubled backslash makes the expected text hold a visible escape, not the control byte
  // itself.
  EXPECT_EQ(merge::delimiter_spelling('\x1B'), "'\\x1B'");
}

}  // namespace
