// The fast path against the full reader: every text that convert_fast
// decides must get the same answer from convert_field_full.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "literal/convert.h"
#include "literal/fast_path.h"
#include "literal_test_util.h"

namespace {

using literal::fast_answer;

using literal_test::full_dump;

struct differential_counts {
  std::uint64_t decided = 0;
  std::uint64_t values = 0;
  std::uint64_t mismatches = 0;
};

// Compares the two paths on `text`, reporting the first few mismatches.
void compare(const std::string& text, differential_counts& counts) {
  std::optional<literal::field_value> fast;
  const fast_answer answer = literal::convert_fast(text, fast);
  if (answer == fast_answer::undecided) return;
  ++counts.decided;
  if (answer == fast_answer::value) ++counts.values;
  const std::string fast_dump = answer == fast_answer::value ? literal::dump(*fast) : "";
  const std::string expected = full_dump(text);
  if (fast_dump != expected && ++counts.mismatches <= 10) {
    ADD_FAILURE() << "text [" << text << "]: fast path gives [" << fast_dump
                  << "], full reader [" << expected << "]";
  }
}

// Pieces that meet at the edges of the fast path's shapes: signs, points,
// exponents, prefixes, underscores, keywords, string prefixes and quotes,
// brackets, comments, line ends and white space.
const std::vector<std::string> pieces = {
    "0",    "1",     "7",   "9",    "00",    "42",  "-",    "+",     ".",    "e",
    "E",    "x",     "X",   "j",    "_",     "a",   "f",    "b",     "r",    "True",
    "False", "None", "abc", " ",    "\t",    "'",   "\"",   "(",     ")",    "[",
    "]",    "{",     "}",   ",",    "#",     "\n",  "\r",   "\\",    "...",  "1e400",
    "0x",   "F",     "--",  "e-",   "1.5",   "if",  "else", "not",   ":",    "*",
    "/",    "%",     "\f",  "0b",   "0o",    "1e",  "2024", "-03",   "@",    "$",
    "<",    "=",     "!",   "~",    "&",     "|",   "^",    "`",     "?",    "**",
    // Displays that cannot be hashed: converting them as a set element or
    // dict key throws.
    "{[]}", "{{}:1}", "{1,[2]}",
    // Characters beyond ASCII, which only string literals and comments hold.
    "\xC3\xA9", "\xE2\x82\xAC",
};

TEST(FastPath, AgreesWithFullReaderOnPieceSequences) {
  std::mt19937_64 random(20261215);
  std::uniform_int_distribution<std::size_t> piece(0, pieces.size() - 1);
  std::uniform_int_distribution<int> length(1, 6);
  differential_counts counts;
  std::string text;
  for (int i = 0; i < 2'000'000; ++i) {
    text.clear();
    for (int n = length(random); n > 0; --n) text += pieces[piece(random)];
    compare(text, counts);
  }
  EXPECT_EQ(counts.mismatches, 0u);
  // The generator must reach the decided shapes, values among them.
  EXPECT_GT(counts.decided, 200'000u);
  EXPECT_GT(counts.values, 50'000u);
}

// Field shapes as files hold them: numbers with random digits in every
// position of sign, point and exponent, dates, codes, hex and words.
TEST(FastPath, AgreesWithFullReaderOnFieldShapes) {
  std::mt19937_64 random(7);
  const auto digits = [&](int max) {
    std::string s;
    for (int n = static_cast<int>(random() % (max + 1)); n > 0; --n) {
      s += static_cast<char>('0' + random() % 10);
    }
    return s;
  };
  const char* const words[] = {"name", "Rosa Laurent", "north", "True", "None", "text, with comma",
                               "x_1", "b", "rb", "late, closed", "inf", "nan", "not"};
  differential_counts counts;
  for (int i = 0; i < 1'000'000; ++i) {
    std::string text;
    switch (random() % 7) {
      case 0:  // integers, with or without sign and leading zeros
        text = (random() % 3 == 0 ? "-" : "") + digits(20);
        break;
      case 1: {  // floats: digits, point, digits, exponent
        text = (random() % 3 == 0 ? "-" : "") + digits(8);
        if (random() % 4 != 0) text += "." + digits(8);
        if (random() % 3 == 0) {
          text += random() % 2 ? "e" : "E";
          const int sign = static_cast<int>(random() % 3);
          text += sign == 0 ? "" : sign == 1 ? "+" : "-";
          text += digits(4);
        }
        break;
      }
      case 2:  // dates and ranges
        text = digits(4) + "-" + digits(2) + (random() % 2 ? "-" + digits(2) : "");
        break;
      case 3:  // hexadecimal codes
        text = random() % 2 ? "0x" : "0X";
        for (int n = static_cast<int>(random() % 12); n > 0; --n) {
          text += "0123456789abcdefABCDEFg_"[random() % 24];
        }
        break;
      case 4: {  // words, alone or followed by more text, maybe a display
        text = words[random() % std::size(words)];
        if (random() % 2) text += pieces[random() % pieces.size()] + digits(3);
        const char* const joins[] = {", ", " if ", "(", "[", " + ", ", 1, ", ": ", " or "};
        const char* const displays[] = {"{[]}", "{{}: 1}", "{1, [2]}", "[{[]}]", "({[]},)"};
        if (random() % 3 == 0) {
          text += joins[random() % std::size(joins)];
          text += displays[random() % std::size(displays)];
        }
        break;
      }
      case 5:  // a number with something after it
        text = digits(5) + pieces[random() % pieces.size()] + digits(2);
        break;
      default:  // a number, an operator, a display that cannot be hashed
        text = digits(2) + "*/%<|, "[random() % 7] + "{[1]}";
        break;
    }
    compare(text, counts);
  }
  EXPECT_EQ(counts.mismatches, 0u);
  EXPECT_GT(counts.values, 300'000u);
}

struct fast_case {
  std::string_view text;
  fast_answer answer;
  std::string_view dump;  // of the value, when there is one
};

constexpr fast_case fast_cases[] = {
    {"592591", fast_answer::value, "int 592591"},
    {"-7", fast_answer::value, "int -7"},
    {"-0", fast_answer::value, "int 0"},
    {"-00", fast_answer::value, "int 0"},
    {"007", fast_answer::no_literal, ""},
    {"214.71", fast_answer::value, "float 214.71"},
    {"-0.0", fast_answer::value, "float -0"},
    {"1.0006e-03", fast_answer::value, "float 0.0010006"},
    {"1e400", fast_answer::value, "float inf"},
    {"-1e400", fast_answer::value, "float -inf"},
    {"1e-400", fast_answer::value, "float 0"},
    {"0x1F", fast_answer::value, "int 31"},
    {"0xFFFFFFFFFFFFFFFF", fast_answer::value, "int 18446744073709551615"},
    {"0x0000000000000001F", fast_answer::value, "int 31"},
    {"0x10000000000000000", fast_answer::value, "int 18446744073709551616"},
    {"0X20000000000001", fast_answer::value, "int 9007199254740993"},
    {"True", fast_answer::value, "bool True"},
    {"None", fast_answer::value, "None"},
    {"2024-03-17", fast_answer::no_literal, ""},
    {"text, with comma 31", fast_answer::no_literal, ""},
    {"say \"alpha\", then [a, b]", fast_answer::no_literal, ""},
    {"x, {[1]}", fast_answer::no_literal, ""},  // x ends the conversion
    {"10/20", fast_answer::no_literal, ""},
    {"5%", fast_answer::no_literal, ""},
    {"1/{[1]}", fast_answer::no_literal, ""},
    {"$x", fast_answer::no_literal, ""},
    {"", fast_answer::no_literal, ""},
    // Left to the reader.
    // Grouped by underscores.
    {"1_000", fast_answer::value, "int 1000"},
    {"-1_000_000", fast_answer::value, "int -1000000"},
    {"0x_dead_beef", fast_answer::value, "int 3735928559"},
    {"0XdE_aD", fast_answer::value, "int 57005"},
    // In parentheses, after one sign, with blanks or a comment after it.
    {"42 ", fast_answer::value, "int 42"},
    {"+5", fast_answer::value, "int 5"},
    {"+ 5", fast_answer::value, "int 5"},
    {"-(5)", fast_answer::value, "int -5"},
    {"(-7)", fast_answer::value, "int -7"},
    {"((1))", fast_answer::value, "int 1"},
    {"( 2.5 )", fast_answer::value, "float 2.5"},
    {"-(0)", fast_answer::value, "int 0"},
    {"-(0.0)", fast_answer::value, "float -0"},
    {"-(0x1F)", fast_answer::value, "int -31"},
    {"42 # items", fast_answer::value, "int 42"},
    {"(7)#", fast_answer::value, "int 7"},
    // A display that meets a name first.
    {"[a, b]", fast_answer::no_literal, ""},
    {"(a, b)", fast_answer::no_literal, ""},
    {"{a: b}", fast_answer::no_literal, ""},
    {"{a, b}", fast_answer::no_literal, ""},
    {"[1, a]", fast_answer::no_literal, ""},
    {"{ 1 , a}", fast_answer::no_literal, ""},
    {"{a: {[1]: 2}}", fast_answer::no_literal, ""},  // a ends the conversion
    {"(a) + 1j", fast_answer::no_literal, ""},
    // Integers with a base prefix, whole or refused whole.
    {"0o17", fast_answer::value, "int 15"},
    {"0B1_011", fast_answer::value, "int 11"},
    {"-0x1F", fast_answer::value, "int -31"},
    {"-0b0", fast_answer::value, "int 0"},
    {"0_0", fast_answer::value, "int 0"},
    {"0b102", fast_answer::no_literal, ""},
    {"0o8", fast_answer::no_literal, ""},
    {"0x1g", fast_answer::no_literal, ""},
    {"0x_", fast_answer::no_literal, ""},
    {"0_7", fast_answer::no_literal, ""},
    {"1__000", fast_answer::no_literal, ""},
    {"1_", fast_answer::no_literal, ""},
    // Operations that are no literal.
    {"--7", fast_answer::no_literal, ""},
    {"-+1 + 2j", fast_answer::no_literal, ""},
    {"1+2", fast_answer::no_literal, ""},
    {"0x1e+5", fast_answer::no_literal, ""},
    // Left to the reader.
    {"1_0e5", fast_answer::undecided, ""},
    {"1e+5j", fast_answer::undecided, ""},
    {"1+2.5", fast_answer::undecided, ""},
    {"((1)", fast_answer::undecided, ""},
    {"(1))", fast_answer::undecided, ""},
    {"(1,)", fast_answer::undecided, ""},
    {" (1)", fast_answer::undecided, ""},
    {"1 # a\nb", fast_answer::undecided, ""},
    {"[True, a]", fast_answer::undecided, ""},
    {"[b'x']", fast_answer::undecided, ""},
    {"{1: a}", fast_answer::undecided, ""},
    {"{[1], a}", fast_answer::undecided, ""},  // the reader throws
    {"1e", fast_answer::undecided, ""},
    {"True, 1", fast_answer::undecided, ""},
    {"b'x'", fast_answer::value, "bytes b'x'"},
    {"1, {[1]}", fast_answer::undecided, ""},  // the reader throws
    {"1+2j", fast_answer::undecided, ""},
    {"'a'", fast_answer::value, "text 'a'"},
};

TEST(FastPath, Shapes) {
  for (const fast_case& c : fast_cases) {
    SCOPED_TRACE(c.text);
    std::optional<literal::field_value> v;
    EXPECT_EQ(literal::convert_fast(c.text, v), c.answer);
    EXPECT_EQ(v ? literal::dump(*v) : "", c.dump);
    if (c.answer != fast_answer::undecided) {
      EXPECT_EQ(full_dump(std::string(c.text)), c.dump);
    }
  }
  EXPECT_EQ(full_dump("1, {[1]}"), "throws");
  EXPECT_EQ(full_dump("{[1], a}"), "throws");
}

// Numbers in parentheses, after signs, grouped by underscores, with blanks
// and comments after them, and displays that begin with names, each edge
// of these shapes varied at random.
TEST(FastPath, AgreesWithFullReaderOnWrappedNumbersAndDisplays) {
  std::mt19937_64 random(99);
  const auto pick = [&](const auto& list) { return std::string(list[random() % std::size(list)]); };
  const char* const opens[] = {"", "", "(", "( ", "((", "(\t", " (", "[", "{"};
  const char* const signs[] = {"", "", "-", "+", "- ", "+\t", "--", "-+", "\f-"};
  const char* const numbers[] = {"5", "0", "00", "007", "1_000", "1__0", "0_0", "-3", "2.5", ".5", "1.",
                                 "1e3", "1_0.5", "0x1F", "0x_ff", "0X_F_f", "0x", "0x_", "1_", "5j",
                                 "0b11", "1e400", "0.0", "12345678901234567890", "0b102", "0o8",
                                 "0O_7_7", "0x1g", "1__0", "0_", "00_0", "0b", "1+2", "0x1e+5", "1-2",
                                 "1e+5", "5+0j", "-1", "+1"};
  const char* const closes[] = {"", "", ")", " )", "))", ") ", ",)", "\f", " ", "]", "}"};
  const char* const tails[] = {"", "", "#", " # note", "#x\ny", "# \xc3\xa9", "#\r", "j", " 1",
                               ", {[1]}", "+1j", "[0]", "\t"};
  const char* const names[] = {"a", "x_1", "True", "None", "not", "lambda", "if", "b", "rb", "f",
                               "_", "a1"};
  const char* const after_names[] = {"", "]", ")", "}", ", b]", ": b}", ", {[1]}", "'x'", "\"y\"",
                                     ": {[1]: 2}}", " for a in b]", "\xc3\xa9)", ".b)", "(1)]"};
  differential_counts counts;
  for (int i = 0; i < 1'000'000; ++i) {
    std::string text;
    if (random() % 3 == 0) {
      text = "[({"[random() % 3];
      text += std::string(random() % 3, ' ');
      if (random() % 2) text += pick(numbers) + std::string(random() % 2, ' ') + ",  "[random() % 3];
      text += std::string(random() % 3, ' ');
      text += pick(names) + pick(after_names);
    } else {
      // Mostly as many closing parentheses as opening ones, sometimes one
      // more or less.
      const int outer = static_cast<int>(random() % 3), inner = static_cast<int>(random() % 3);
      int closing = outer + inner;
      if (random() % 4 == 0) closing += random() % 2 ? 1 : -1;
      const auto parens = [&](int n, char paren) {
        std::string p;
        for (; n > 0; --n) p += std::string(1, paren) + std::string(random() % 2, ' ');
        return p;
      };
      text = parens(outer, '(') + pick(signs) + parens(inner, '(') + pick(numbers) +
             std::string(random() % 2, ' ') + parens(closing, ')') +
             (random() % 3 ? "" : pick(opens) + pick(closes)) + pick(tails);
    }
    compare(text, counts);
  }
  EXPECT_EQ(counts.mismatches, 0u);
  EXPECT_GT(counts.decided, 150'000u);
  EXPECT_GT(counts.values, 40'000u);
}

// A long text can nest brackets beyond the reader's limit behind a shape
// that a short text would be decided by; the fast path must leave it to the
// reader, which throws.
TEST(FastPath, LongTextsReachTheNestingLimit) {
  const std::string deep = std::string(300, '[') + "1" + std::string(300, ']');
  for (const std::string& text : {"a, " + deep, "1*" + deep, "x if " + deep + " else y"}) {
    SCOPED_TRACE(text.substr(0, 20));
    std::optional<literal::field_value> v;
    EXPECT_EQ(literal::convert_fast(text, v), fast_answer::undecided);
    EXPECT_THROW(literal::convert_field(text), run_error);
  }
}

}  // namespace
