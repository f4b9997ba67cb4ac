// The parser and converter over the whole expression grammar (src/literal/parser.cc, convert.cc).
#include <random>
#include <string>

#include "literal_test_util.h"

namespace {

// Whether a text is well-formed shows only through the conversion order: in
// "{[1], E}" the unhashable [1] is entered first and fails the field exactly
// when the whole text, E included, is well-formed.
struct grammar_case {
  // Spliced into a larger text by the tests, as a set element in grammar_cases and as a whole dict
  // entry in dict_entry_cases, so it is judged in that setting and not as a field of its own.
  std::string_view element;
  // True means that converting the spliced text must throw; false means that it must return
  // without a value and without throwing.
  bool well_formed;
};

// Each element follows "[1], " inside braces, and some answers hang on that: "*a" and "x := 1"
// pass because a set display takes them, "yield x" needs its own parentheses, and "x for x in y"
// fails because a comprehension cannot follow another element. The entry "f'{' 'y'" expects that
// an unclosed brace within an f-string does not make the text malformed.
constexpr grammar_case grammar_cases[] = {
    // Names, attributes, calls, subscripts and slices.
    {"a", true},
    {"match", true},
    {"_", true},
    {"a.b.c", true},
    {"1 .real", true},
    {"f()", true},
    {"f(1, 2,)", true},
    {"f(a=1)", true},
    {"f(*a)", true},
    {"f(**k)", true},
    {"f(a, *b, c=1, *d, **e)", true},
    {"f(**k, c=1)", true},
    {"f(x for x in y)", true},
    {"f((x for x in y), 1)", true},
    {"f(a := 1)", true},
    {"f(a)(b)[c].d", true},
    {"a[1]", true},
    {"a[1:2]", true},
    {"a[1:2:3]", true},
    {"a[:]", true},
    {"a[::]", true},
    {"a[::2]", true},
    {"a[1:2, 3]", true},
    {"a[x:y, ::z]", true},
    {"a[1,]", true},
    {"a[*b]", true},
    {"a[x := 1]", true},
    {"f(", false},
    {"f(a b)", false},
    {"f(a=1, b)", false},
    {"f(**k, a)", false},
    {"f(**k, *a)", false},
    {"f(x for x in y, 1)", false},
    {"f(1, x for x in y)", false},
    {"f(1=2)", false},
    {"f((a)=1)", false},
    {"f(*)", false},
    {"f(a, **)", false},
    {"a[]", false},
    {"a[1:2:3:4]", false},
    {"a[x := 1:2]", false},
    {"a.1", false},
    {"a.", false},
    {".a", false},
    {"a.if", false},
    // Operators and their priorities.
    {"not a", true},
    {"not not a", true},
    {"a and not b", true},
    {"a or not b", true},
    {"a and b or c", true},
    {"a < b < c", true},
    {"a == b != c >= d", true},
    {"a not in b", true},
    {"a is not b", true},
    {"a in b", true},
    {"a is b", true},
    {"a | b ^ c & d", true},
    {"a << 1 >> 2", true},
    {"a + b - c", true},
    {"a * b / c // d % e @ f", true},
    {"-a", true},
    {"- - a", true},
    {"~+-a", true},
    {"-a ** -b", true},
    {"a ** b ** c", true},
    {"not a == b", true},
    {"(a, b) == (c, d)", true},
    {"a +", false},
    {"+", false},
    {"a b", false},
    {"a == not b", false},
    {"a + not b", false},
    {"a ** not b", false},
    {"not", false},
    {"a not b", false},
    {"a is not", false},
    {"a <> b", false},
    {"a !b", false},
    {"a = 1", false},
    {"a += 1", false},
    {"a -> b", false},
    {"a; b", false},
    // Conditional expressions, lambdas, assignment expressions, await, yield.
    {"x if y else z", true},
    {"x if y else z if w else v", true},
    {"a if b else lambda: c", true},
    {"x if y", false},
    {"x if y else", false},
    {"lambda: 0", true},
    {"lambda x: x", true},
    {"lambda x, y=1: x", true},
    {"lambda *a, **k: 0", true},
    {"lambda a, /, b: 0", true},
    {"lambda a, /, b, *, c: 0", true},
    {"lambda *, a: 0", true},
    {"lambda x=1, *, y: 0", true},
    {"lambda x=1, *y, z: 0", true},
    {"lambda **k,: 0", true},
    {"lambda x,: 0", true},
    {"lambda: lambda: 0", true},
    {"lambda: (yield)", true},
    {"lambda x", false},
    {"lambda: ", false},
    {"lambda x=1, y: 0", false},
    {"lambda *: 0", false},
    {"lambda *, **k: 0", false},
    {"lambda /: 0", false},
    {"lambda *a, /: 0", false},
    {"lambda a, /, /: 0", false},
    {"lambda *a, *b: 0", false},
    {"lambda **k, a: 0", false},
    {"lambda (x): 0", false},
    {"lambda a.b: 0", false},
    {"lambda ,: 0", false},
    {"lambda x: x = 1", false},
    {"x := 1", true},
    {"(x := 1)", true},
    {"(x) := 1", false},
    {"x.y := 1", false},
    {"x := y := 1", false},
    {"await a", true},
    {"await a.b()", true},
    {"await", false},
    {"await -a", false},
    {"await await a", false},
    {"(yield)", true},
    {"(yield x)", true},
    {"(yield x, *y)", true},
    {"(yield from x)", true},
    {"yield x", false},
    {"(yield", false},
    {"(yield from)", false},
    // Comprehensions and starred elements.
    {"*a", true},
    {"*a.b", true},
    {"[*a, *b]", true},
    {"(*a, b)", true},
    {"(*a)", false},
    {"**a", false},
    {"* *a", false},
    {"*", false},
    {"[x for x in y]", true},
    {"[x for x in y if x if z]", true},
    {"[x for x, y in z]", true},
    {"[x for x, in z]", true},
    {"[x for (x, y) in z]", true},
    {"[x for [x, *y] in z]", true},
    {"[x for x.y in z]", true},
    {"[x for x[0] in z]", true},
    {"[x for *x, y in z]", true},
    {"[x async for x in y]", true},
    {"[x for x in y for y in z]", true},
    {"[x for x in y async for z in x]", true},
    {"[x for x in a in b]", true},
    {"[(a if b else c) for x in y]", true},
    {"{x for x in y}", true},
    {"{x: y for x, y in z}", true},
    {"(x for x in y)", true},
    {"[y := 1 for x in z]", true},
    {"[x for x in]", false},
    {"[x for in y]", false},
    {"[x for 1 in y]", false},
    {"[x for f() in y]", false},
    {"[x for x + 1 in y]", false},
    {"[x for (x := 1) in y]", false},
    {"[x for x in y if]", false},
    {"[x for x in y else z]", false},
    {"[x for x in lambda: y]", false},
    {"[x for x in a if b else c]", false},
    {"[x for x in y if a := 1]", false},
    {"[x async x in y]", false},
    {"[x for ** x in y]", false},
    {"[*a for a in b]", false},
    {"{*a for a in b}", false},
    {"{**a for a in b}", false},
    {"x for x in y", false},
    // String literals, keywords and the rest.
    {"'a' 'b'", true},
    {"f'{x}'", true},
    {"f'{' 'y'", true},
    {"...", true},
    {"'a' b'c'", false},
    {"f'x' b'y'", false},
    {"'\\x4'", false},
    {"(a, b c)", false},
    {"if", false},
    {"else", false},
    {"class", false},
    {"import x", false},
    {"print 'x'", false},
    {"async", false},
    {"a if b else c if d", false},
    {"$", false},
};

// Turns well-formedness into throw or no throw. With "a" the text is "{[1], a}", which parses, so
// entering [1] throws before the name a can end the conversion as plain text. With "a +" the text
// is "{[1], a +}", which does not parse, so nothing is entered and the result is merely empty.
TEST(ConvertField, WellFormedTexts) {
  for (const grammar_case& c : grammar_cases) {
    const std::string text = "{[1], " + std::string(c.element) + "}";
    SCOPED_TRACE(text);
    bool threw = false;
    // Declared outside the try block so that it can be checked after either outcome.
    std::optional<literal::field_value> v;
    try {
      v = literal::convert_field(text);
    } catch (const run_error& e) {
      threw = true;
      // The whole message is compared, so an error of another kind, such as the nesting limit,
      // cannot pass for the expected one. It carries no file or line in front because
      // convert_field gets no place here.
      EXPECT_STREQ(e.what(), "unhashable list used as a set element");
    }
    // Checks both directions: a malformed element that throws fails the test just as a well-formed
    // one that does not.
    EXPECT_EQ(threw, c.well_formed);
    // Holds for both kinds of case: a throw leaves v unassigned, and a malformed text is no
    // literal.
    EXPECT_FALSE(v.has_value());
  }
}

// A dict is entered pair by pair, so its entries show the same way.
constexpr grammar_case dict_entry_cases[] = {
    {"**a", true},          {"a: b", true},        {"(a := 1): 2", true},
    {"a: (b := 1)", true},  {"a: lambda: 0", true}, {"a := 1: 2", false},
    {"a: b := 1", false},   {"a", false},          {"*a", false},
    {"a: *b", false},       {"**a: b", false},
};

// The unhashable key stands in the first pair, so it fails the field only once the entry after it
// has parsed too: "{[1]: 2, a: b}" throws, while "{[1]: 2, a}" mixes a pair with a lone element
// and gives no value.
TEST(ConvertField, WellFormedDictEntries) {
  for (const grammar_case& c : dict_entry_cases) {
    const std::string text = "{[1]: 2, " + std::string(c.element) + "}";
    SCOPED_TRACE(text);
    bool threw = false;
    try {
      // The expectation is reached only when nothing is thrown, and then the text must have given
      // no value.
      EXPECT_FALSE(literal::convert_field(text).has_value());
    } catch (const run_error&) {
      threw = true;
    }
    EXPECT_EQ(threw, c.well_formed);
  }
}

// Joins n copies of s without a separator; an n of zero or less gives an empty string.
std::string repeat(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Folds the three outcomes of a conversion into one string, so that a test can compare any of them
// with a single EXPECT_EQ: "value", "no literal" or the message of the run_error. Other exceptions
// pass through and fail the calling test. With a place, the message starts with the file, line and
// field.
std::string nesting_failure(const std::string& text, const field_place* place = nullptr) {
  try {
    const auto v = literal::convert_field(text, place);
    return v ? "value" : "no literal";
  } catch (const run_error& e) {
    return e.what();
  }
}

// Pins the limit from both sides: 200 open brackets convert, the 201st throws. Going over the
// limit is an error and not plain text, unlike other texts that cannot be read as a literal.
TEST(ConvertField, NestingLimit) {
  const std::string too_deep = "brackets nested too deeply (more than 200 levels)";
  const std::string at_limit = repeat("[", 200) + repeat("]", 200);
  const auto v = literal::convert_field(at_limit);
  ASSERT_TRUE(v.has_value());
  // The innermost list is empty and dumps as "list()", so 199 wrappers around it make up the 200
  // levels.
  EXPECT_EQ(literal::dump(*v), repeat("list(", 199) + "list()" + repeat(")", 199));
  EXPECT_EQ(nesting_failure(repeat("[", 201) + repeat("]", 201)), too_deep);
  // None of these brackets is ever closed, yet the outcome is the limit's error and not "no
  // literal": the depth is reported ahead of the missing closers.
  EXPECT_EQ(nesting_failure(repeat("[", 100000)), too_deep);
  EXPECT_EQ(nesting_failure(repeat("(", 100000)), too_deep);
  EXPECT_EQ(nesting_failure(repeat("{", 100000)), too_deep);
  // Parentheses of calls and, in the next check, brackets of subscripts count like those of
  // displays, although a name at the start already rules out a literal.
  EXPECT_EQ(nesting_failure("f" + repeat("(", 100000)), too_deep);
  EXPECT_EQ(nesting_failure("a" + repeat("[a", 100000)), too_deep);
  // Brackets count wherever they stand, also behind operators.
  EXPECT_EQ(nesting_failure(repeat("-(", 201) + "1" + repeat(")", 201)), too_deep);
  EXPECT_EQ(nesting_failure(repeat("lambda: (", 201) + "0" + repeat(")", 201)), too_deep);
  const std::string deep = repeat("[", 100000);
  const field_place place{.file = "deep.csv", .line = 7, .field = 1, .text = deep};
  // The message quotes only the first 40 brackets of the 100000 and then an ellipsis, whose UTF-8
  // bytes are E2 80 A6.
  EXPECT_EQ(nesting_failure(deep, &place),
            "deep.csv: line 7, field 1: " + repeat("[", 40) + "\xE2\x80\xA6: " + too_deep);
  // Long flat chains are no nesting.
  EXPECT_EQ(nesting_failure("1" + repeat(" + 1", 100000)), "no literal");
  EXPECT_EQ(nesting_failure("a" + repeat(".a", 100000)), "no literal");
  // Each pair closes before the next one opens, so the depth never exceeds one however many calls
  // follow.
  EXPECT_EQ(nesting_failure("f" + repeat("()", 100000)), "no literal");
  EXPECT_EQ(nesting_failure("a" + repeat(" < a", 100000)), "no literal");
  // A tuple without parentheses, with a trailing comma: 10000 elements at no bracket depth at all.
  EXPECT_EQ(nesting_failure(repeat("1,", 10000)), "value");
  // Length alone is no obstacle either: the string holds 1 << 20, or 1048576, characters.
  EXPECT_EQ(nesting_failure("'" + std::string(1 << 20, 'x') + "'"), "value");
}

// Operators never nest: a run of prefix operators or a chain of '**',
// conditionals or lambdas of any length is read without a limit, and as no
// operator but a single sign forms a literal, each is plain text.
TEST(ConvertField, OperatorRunsAreNoLiterals) {
  // Outcomes are the strings nesting_failure returns. A reader that called itself once per
  // operator would go 100000 calls deep on most of these texts. The case with 200 brackets around
  // a run of signs sits exactly at the bracket limit, so it would throw if even one sign counted
  // as a level.
  const struct {
    std::string text;
    std::string_view outcome;
  } cases[] = {
      {repeat("-", 201), "no literal"},
      {repeat("-", 100000), "no literal"},
      {repeat("-", 100000) + "1", "no literal"},
      {repeat("+", 100000) + "1", "no literal"},
      {repeat("~", 100000) + "1", "no literal"},
      {"Total " + repeat("-", 100000), "no literal"},
      {"+" + repeat("-", 100000) + "+", "no literal"},
      {repeat("not ", 100000) + "a", "no literal"},
      {repeat("not -", 100000) + "1", "no literal"},
      {"2" + repeat("**2", 100000), "no literal"},
      {"2" + repeat("**-2", 100000), "no literal"},
      {repeat("lambda:", 100000) + "0", "no literal"},
      {repeat("a if b else ", 100000) + "c", "no literal"},
      {repeat("lambda: a if b else ", 100000) + "c", "no literal"},
      {repeat("[", 200) + repeat("-", 100000) + "1" + repeat("]", 200), "no literal"},
      // Lambda defaults nest without brackets: past the limit, no literal.
      {repeat("lambda a=", 100000) + "0" + repeat(":0", 100000), "no literal"},
      // Well-formed however long, so an unhashable key before it still fails.
      {"{[1]: 2, 3: " + repeat("-", 100000) + "x}", "unhashable list used as a dict key"},
      {"{[1]: 2, 3: 2" + repeat("**2", 100000) + "}", "unhashable list used as a dict key"},
      {"{[1]: 2, 3: " + repeat("a if b else ", 100000) + "c}",
       "unhashable list used as a dict key"},
      // A sign is still one sign.
      {"-1", "value"},
      {"--1", "no literal"},
  };
  for (const auto& c : cases) {
    // The texts run to as many as two million characters, so the trace shows only the start. Cases
    // that begin with the same run, such as the first three, look alike in it.
    SCOPED_TRACE(c.text.substr(0, 40));
    EXPECT_EQ(nesting_failure(c.text), c.outcome);
  }
}

// Random rows of tokens, near-literal and not: convert_field returns or throws
// run_error, never anything else, and answers the same twice.
TEST(ConvertField, RandomTokenSoups) {
  // The pieces "{[1]}" and "{[]: 0}" are unhashable by themselves, which lets short random texts
  // reach the error path.
  static constexpr std::string_view pieces[] = {
      "1",   "0x1F", "007", "1.5", "2j",  "1e",   "'a'",  "b'x'", "f'x'", "'''",  "\"",
      "a",   "True", "None", "...", "(",   ")",    "[",    "]",    "{",    "}",    ",",
      ":",   "+",    "-",    "*",   "**",  "not",  "lambda", "for", "in",  "if",   "else",
      " ",   "\n",   "\\\n", "#c\n", ":=", "=",    ".",    "await", "yield", "\\", "@",
      "~",   "is",   "async", "\t", "\r",  "[1]",  "{}",   "_",    "0b2",  "$",    ";",
      "{[1]}", "{[]: 0}"};
  // The fixed seed repeats the same texts on every run with one standard library; the
  // distributions may map the generator's numbers differently in another.
  std::mt19937 random(20261215);
  std::uniform_int_distribution<int> length(1, 12);
  // Both bounds are inclusive, hence the - 1: without it the index could fall one past the end of
  // pieces.
  std::uniform_int_distribution<std::size_t> pick(0, std::size(pieces) - 1);
  int values = 0, errors = 0;
  for (int round = 0; round < 5000; ++round) {
    std::string text;
    // Pieces are joined with nothing between them, so neighbours can fuse into new tokens: "1" and
    // "2j" become "12j", "not" and "a" become the name "nota". The length is drawn once, when the
    // loop starts.
    for (int i = length(random); i > 0; --i) text += pieces[pick(random)];
    SCOPED_TRACE(text);
    std::string first, second;
    try {
      const auto v = literal::convert_field(text);
      // An empty string stands for no literal, so a change from value to no literal between the
      // two conversions shows up in the comparison too.
      first = v ? literal::dump(*v) : "";
      values += v.has_value();
    } catch (const run_error& e) {
      first = e.what();
      // Searching backwards from position 0 can match only at the start, so this is a prefix test.
      // Unhashable elements and keys are the only errors expected: at most 12 pieces cannot come
      // near 200 open brackets.
      EXPECT_EQ(first.rfind("unhashable ", 0), 0u) << first;
      ++errors;
    }
    // Repeats the conversion without touching the counters, so each text counts once. An exception
    // other than run_error is caught in neither block and fails the test.
    try {
      const auto v = literal::convert_field(text);
      second = v ? literal::dump(*v) : "";
    } catch (const run_error& e) {
      second = e.what();
    }
    EXPECT_EQ(first, second);
  }
  // The soups reach both outcomes, so they exercise more than the reader's refusals.
  EXPECT_GT(values, 0);
  EXPECT_GT(errors, 0);
}

}  // namespace
