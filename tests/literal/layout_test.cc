// Space, comments and line continuations around a literal (src/literal/tokenizer.cc).
#include <string>

#include "literal_test_util.h"

namespace {

using namespace std::string_view_literals;
using literal_test::check_cases;
using literal_test::literal_case;

constexpr literal_case layout_cases[] = {
    {"42", "int 42"},
    {" 42", ""},  // indentation: the field stays text
    {"\t42", ""},
    {"42   ", "int 42"},
    {"42\t", "int 42"},
    {"42 # items", "int 42"},
    {"42# items", "int 42"},
    {"", ""},
    {"   ", ""},
    {"# only a comment", ""},
    {"# c\n", ""},
    {"\n", ""},
    {"1\n2", ""},
    {"1 2", ""},
    {"1;", ""},
    {"1\n;", ""},
    // Blank and comment lines before and after, with every line end.
    {"\n1", "int 1"},
    {"\r\n1", "int 1"},
    {"\r1", "int 1"},
    {"1\n", "int 1"},
    {"1\r\n", "int 1"},
    {"1\r", "int 1"},
    {"\n\n1\n\n", "int 1"},
    {"  \n1", "int 1"},
    {"\t\r\n1", "int 1"},
    {"# c\n1\n# d", "int 1"},
    {"  # c\n1\n  # d\n", "int 1"},
    {"1\n  \n", "int 1"},
    {"1\n  # c", "int 1"},
    {"1\r\r\n\n", "int 1"},
    // A last line of spaces or tabs alone, with no line end after it.
    {"1\n  ", ""},
    {"1\n\t", ""},
    {"1\r ", ""},
    {"\n ", ""},
    // A form feed sets the indentation back to nothing.
    {"\f1", "int 1"},
    {" \f1", "int 1"},
    {"\t\f1", "int 1"},
    {"\f 1", ""},
    {"1\f", "int 1"},
    {"1 \f # c", "int 1"},
    // Line ends inside brackets are ignored; indentation there is free.
    {"[1,\n2]", "list(int 1, int 2)"},
    {"[1,\r\n2]", "list(int 1, int 2)"},
    {"[1,\r2]", "list(int 1, int 2)"},
    {"[\n  1\n]", "list(int 1)"},
    {"(\n  1\n)", "int 1"},
    {"(1 # one\n, 2 # two\n)", "tuple(int 1, int 2)"},
    {"{1:\n\n 2}", "dict(int 1: int 2)"},
    {"[1]\n[2]", ""},
    {"1,\n2", ""},
    {"(1\n", ""},
    // A backslash joins lines outside brackets; the joined line must go on.
    {"1 \\\n+ 2j", "complex(1, 2)"},
    {"1 + \\\n   2j", "complex(1, 2)"},
    {"1 + \\\r\n2j", "complex(1, 2)"},
    {"- \\\n5", "int -5"},
    {"[1, \\\n2]", "list(int 1, int 2)"},
    {"1 \\\n", ""},
    {"1 \\\n\n", ""},
    {"1 \\\n# c\n", ""},
    {"1 \\\n  ", ""},
    {"1\\", ""},
    {"1 \\ 2", ""},
    {"1 # c \\\n2", ""},
    // Characters that begin no token, NUL, and bytes beyond ASCII.
    {"$", ""},
    {"1 $", ""},
    {"?", ""},
    {"`1`", ""},
    {"1!", ""},
    {"!1", ""},
    {"\x01", ""},
    {"1\0"sv, ""},
    {"'a\0'"sv, ""},
    {"1 # \0"sv, ""},
    {"\xc3\xa9", ""},
    {"1 # caf\xc3\xa9", "int 1"},  // a comment holds any character
};

TEST(ConvertField, Layout) { check_cases(layout_cases); }

// Field texts are UTF-8. A character beyond ASCII belongs to the string
// literal or comment that holds it; anywhere else no token can take it, and
// the text is no literal. Both paths give the same answer.
constexpr literal_case beyond_ascii_cases[] = {
    {"caf\xC3\xA9", ""},
    {"\xC3\xA9", ""},
    {"\xE2\x82\xAC" "5", ""},  // a currency sign before a number
    {"5\xE2\x82\xAC", ""},     // and after it
    {"5 \xE2\x82\xAC", ""},
    {"na\xC3\xAFve", ""},
    {"True\xC3\xA9", ""},
    {"True \xC3\xA9", ""},
    {"-\xC3\xA9", ""},
    {"(\xC3\xA9)", ""},
    {"[caf\xC3\xA9]", ""},
    {"[1, \xC3\xA9]", ""},
    {"1e\xC3\xA9", ""},
    {"0x\xC3\xA9", ""},
    {"\xC2\xA0" "1", ""},      // a no-break space is no blank
    {"1\xC2\xA0", ""},
    {"\xEF\xBB\xBF" "1", ""},  // nor is a byte-order mark
    {"'caf\xC3\xA9'", "text 'caf\xC3\xA9'"},
    {"\"\xE2\x82\xAC" "5\"", "text '\xE2\x82\xAC" "5'"},
    {"'na\xC3\xAFve' 'x'", "text 'na\xC3\xAFvex'"},
    {"r'\\\xC3\xA9'", "text '\\\\\xC3\xA9'"},
    {"'\\\xC3\xA9'", "text '\\\\\xC3\xA9'"},  // no escape: the backslash stays
    {"'''caf\xC3\xA9\n\xE2\x82\xAC'''", "text 'caf\xC3\xA9\\n\xE2\x82\xAC'"},
    {"('\xC3\xA9')", "text '\xC3\xA9'"},
    {"('\xC3\xA9',)", "tuple(text '\xC3\xA9')"},
    {"b'\xC3\xA9'", ""},  // bytes literals hold ASCII only
    {"b'a' b'\xC3\xA9'", ""},
    {"rb'\xC3\xA9'", ""},
    {"b'\\xe9'", "bytes b'\\xe9'"},  // an escape gives any byte
    {"1 # \xC3\xA9", "int 1"},
    {"-1.5 #\xE2\x82\xAC", "float -1.5"},
    {"'x' # \xC3\xA9", "text 'x'"},
    {"True # caf\xC3\xA9", "bool True"},
    {"# \xC3\xA9\n7", "int 7"},
    {"(1, # \xC3\xA9\n 2)", "tuple(int 1, int 2)"},
    {"1 # \xC3\xA9\n\xC3\xA9", ""},  // the next line is outside the comment
};

TEST(ConvertField, CharactersBeyondAscii) {
  for (const literal_case& c : beyond_ascii_cases) {
    SCOPED_TRACE(testing::Message() << "text: [" << c.text << "]");
    EXPECT_EQ(literal_test::convert_dump(c.text), c.dump);
    EXPECT_EQ(literal_test::full_dump(std::string(c.text)), c.dump);
    std::optional<literal::field_value> fast;
    const literal::fast_answer answer = literal::convert_fast(c.text, fast);
    if (answer != literal::fast_answer::undecided) {
      EXPECT_EQ(answer == literal::fast_answer::value ? literal::dump(*fast) : "", c.dump);
    }
  }
}

}  // namespace
