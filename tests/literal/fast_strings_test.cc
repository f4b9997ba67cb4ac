// String literals decided by the fast path against the full reader: every
// text that convert_fast decides must get the same answer from
// convert_field_full, over prefixes, quotes, escapes (good and malformed)
// and whatever may follow a closing quote.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "literal/convert.h"
#include "literal/fast_path.h"
#include "literal_test_util.h"

namespace {

using literal::fast_answer;

using literal_test::full_dump;

// Every row pins the answer of convert_fast. Rows it decides are also read by the full reader,
// while an undecided row claims nothing about whether the text is a literal. So 'x'[0] stands as
// undecided here, although a subscript is no literal.
TEST(FastStrings, Table) {
  const struct {
    // A view with an explicit length lets the last row carry a NUL: quote, a, NUL, quote is four
    // characters, and a plain C string would end after the second.
    std::string_view text;
    fast_answer answer;
    // Compared only when the answer is value; no_literal and undecided rows leave it empty.
    std::string_view dump;
  } cases[] = {
      {"'abc'", fast_answer::value, "text 'abc'"},
      {"\"abc\"", fast_answer::value, "text 'abc'"},
      {"''", fast_answer::value, "text ''"},
      {"u'x'", fast_answer::value, "text 'x'"},
      {"R'\\d'", fast_answer::value, "text '\\\\d'"},
      {"b'\\x41'", fast_answer::value, "bytes b'A'"},
      {"Rb'\\x41'", fast_answer::value, "bytes b'\\\\x41'"},
      {"'it\\'s'", fast_answer::value, "text 'it\\'s'"},
      {"'\\x4'", fast_answer::no_literal, ""},
      {"'\\N{NO SUCH NAME}'", fast_answer::no_literal, ""},
      {"b'\\u0041'", fast_answer::value, "bytes b'\\\\u0041'"},
      {"f'{x}'", fast_answer::no_literal, ""},
      {"rf'{x}'[0]", fast_answer::no_literal, ""},
      {"'a' f'{x}' + 1", fast_answer::no_literal, ""},
      {"'x' 'y'", fast_answer::value, "text 'xy'"},
      {"u'x'\tR'\\d' \"z\" # joined", fast_answer::value, "text 'x\\\\dz'"},
      {"b'x' B'y'", fast_answer::value, "bytes b'xy'"},
      {"'x' b'y'", fast_answer::no_literal, ""},
      {"'\\x4' 'y'", fast_answer::no_literal, ""},
      {"'x' ", fast_answer::value, "text 'x'"},
      {"ub'x'", fast_answer::undecided, ""},
      {"'''x'''", fast_answer::undecided, ""},
      {"'x' 'y", fast_answer::undecided, ""},
      {"'x' + 'y'", fast_answer::undecided, ""},
      {"'x' \f'y'", fast_answer::undecided, ""},
      {"'x' # \xC3\xA9", fast_answer::value, "text 'x'"},
      {"'x'[0]", fast_answer::undecided, ""},
      {"'x", fast_answer::undecided, ""},
      {"'x\\'", fast_answer::undecided, ""},
      {"'a\nb'", fast_answer::undecided, ""},
      {"'a\\\nb'", fast_answer::undecided, ""},
      {"'caf\xC3\xA9'", fast_answer::value, "text 'caf\xC3\xA9'"},
      {"b'caf\xC3\xA9'", fast_answer::no_literal, ""},
      {std::string_view("'a\0'", 4), fast_answer::undecided, ""},
  };
  for (const auto& c : cases) {
    // PrintToString escapes control characters, so rows with a line end or a form feed stay
    // readable in a failure.
    SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
    std::optional<literal::field_value> out;
    const fast_answer answer = literal::convert_fast(c.text, out);
    EXPECT_EQ(answer, c.answer);
    if (answer == fast_answer::value) {
      EXPECT_EQ(literal::dump(*out), c.dump);
    }
    // full_dump gives "" for no literal but "throws" for an error, so a no_literal row passes only
    // if the full reader also returns without a value and without throwing.
    if (answer != fast_answer::undecided) {
      EXPECT_EQ(answer == fast_answer::value ? literal::dump(*out) : "",
                full_dump(std::string(c.text)));
    }
  }
}

TEST(FastStrings, AgreeWithFullReaderOnGeneratedLiterals) {
  // Repeated entries weight the draw: the empty prefix comes up in 3 of 18 picks, which keeps
  // plain literals frequent among the rarer and invalid prefixes.
  const std::vector<std::string> prefixes = {"", "", "", "u", "U", "r", "R", "b", "B", "rb",
                                             "bR", "Br", "f", "rf", "ur", "bu", "x", "_"};
  const std::vector<std::string> quotes = {"'", "\"", "'''"};
  // Pieces are joined blindly, so neighbours can form new shapes: a lone backslash as the last
  // piece escapes the closing quote, and a quote piece can end the literal early. The NUL needs
  // the count constructor, since "\0" as a C string would be empty.
  const std::vector<std::string> pieces = {
      "a", "Z", "0", " ", "\t", "\\n", "\\t", "\\\\", "\\'", "\\\"", "'", "\"", "\\x41", "\\x4",
      "\\xZZ", "\\101", "\\777", "\\8", "\\u00e9", "\\u00", "\\U0001F600", "\\U00110000",
      "\\ud800", "\\N{BULLET}", "\\N{bullet}", "\\N{NO SUCH}", "\\N{", "\\q", "{", "}", "#",
      "\\", "\\\r\n", "\n", "\xC3\xA9", "\x7F", "\x01", "_x0041_", std::string(1, '\0')};
  // Four of the 29 tails are empty, so many texts end right at the closing quote.
  const std::vector<std::string> tails = {"", "", "", "", " ", "'", " 'b'", "[0]", "+'c'",
                                          ".upper()", ",", "#", "\n", "x", "\\", " f'x'",
                                          "\tb'y'", "u'c' # d", " rb'\\x'", " f'{' ", "'\\q'",
                                          " 'e'  'g'\t", " '\\x4' 'h'", " 'i", "# \xC3\xA9",
                                          " 'j' + 1", " ''' '", "\f'k'", "ub'l'"};
  // The seed is fixed and the picks use a plain remainder instead of a library distribution, so
  // the same texts come up on every run and platform.
  std::mt19937_64 random(42);
  auto pick = [&](const std::vector<std::string>& v) -> const std::string& {
    return v[random() % v.size()];
  };
  std::uint64_t decided = 0, values = 0, mismatches = 0;
  for (int i = 0; i < 300'000; ++i) {
    const std::string& quote = pick(quotes);
    std::string text = pick(prefixes) + quote;
    // The count is drawn once, in the loop's initializer, and gives zero to four pieces.
    for (int n = static_cast<int>(random() % 5); n > 0; --n) text += pick(pieces);
    // About one text in eight gets no closing quote here.
    if (random() % 8 != 0) text += quote;
    text += pick(tails);
    std::optional<literal::field_value> fast;
    const fast_answer answer = literal::convert_fast(text, fast);
    // An undecided text has no answer to compare; skipping it before the count keeps the floors
    // below honest.
    if (answer == fast_answer::undecided) continue;
    ++decided;
    if (answer == fast_answer::value) ++values;
    const std::string fast_dump = answer == fast_answer::value ? literal::dump(*fast) : "";
    const std::string expected = full_dump(text);
    // The count goes up only when the dumps differ, because && stops early. Every mismatch is
    // counted, but just the first ten are printed.
    if (fast_dump != expected && ++mismatches <= 10) {
      ADD_FAILURE() << "text " << testing::PrintToString(text) << ": fast path gives ["
                    << fast_dump << "], full reader [" << expected << "]";
    }
  }
  EXPECT_EQ(mismatches, 0u);
  // The generator must reach the decided shapes, malformed escapes among them.
  EXPECT_GT(decided, 20'000u);
  EXPECT_GT(values, 15'000u);
  // What is decided but no value is a no_literal answer, so this floor keeps refusals from
  // dropping out of the comparison unnoticed.
  EXPECT_GT(decided - values, 2'000u);
}

}  // namespace
