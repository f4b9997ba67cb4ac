// String literals through convert_field (src/literal/string_literal.cc, convert.cc).
#include "literal_test_util.h"

namespace {

using literal_test::check_cases;
using literal_test::literal_case;

// The tokenizer's part of string literals: prefixes, quotes, where a literal
// ends, joining; the escapes themselves are the decoder's and have their own
// tests.
constexpr literal_case string_cases[] = {
    {"'abc'", "text 'abc'"},
    {"\"abc\"", "text 'abc'"},
    {"'007'", "text '007'"},
    {"''", "text ''"},
    {"\"\"", "text ''"},
    {"'''abc'''", "text 'abc'"},
    {"\"\"\"abc\"\"\"", "text 'abc'"},
    {"''''''", "text ''"},
    {"'''a'b\"c'''", "text 'a\\'b\"c'"},
    {"'a\"b'", "text 'a\"b'"},
    {"'''a\nb'''", "text 'a\\nb'"},
    {"'''a\r\nb'''", "text 'a\\nb'"},
    {"'''a\rb'''", "text 'a\\nb'"},
    {"'a\nb'", ""},
    {"'a\rb'", ""},
    {"'it's'", ""},
    {"'abc", ""},
    {"'''abc''", ""},
    {"'''", ""},
    {"''''", ""},
    {"'abc\"", ""},
    // A backslash keeps the next character from ending or breaking the literal.
    {"'a\\'b'", "text 'a\\'b'"},
    {"'a\\\\'", "text 'a\\\\'"},
    {"'a\\\nb'", "text 'ab'"},
    {"'a\\\r\nb'", "text 'ab'"},
    {"'\\'", ""},
    {"r'a\\'b'", "text 'a\\\\\\'b'"},
    {"r'a\\\nb'", "text 'a\\\\\\nb'"},
    {"r'\\'", ""},
    {"r'\\\\'", "text '\\\\\\\\'"},
    {"'''a\\'''b'''", "text 'a\\'\\'\\'b'"},
    // Prefixes, letters in either case and order.
    {"u'x'", "text 'x'"},
    {"U'x'", "text 'x'"},
    {"r'a\\nb'", "text 'a\\\\nb'"},
    {"R'a\\nb'", "text 'a\\\\nb'"},
    {"b'x'", "bytes b'x'"},
    {"B\"x\"", "bytes b'x'"},
    {"br'\\n'", "bytes b'\\\\n'"},
    {"rb'\\n'", "bytes b'\\\\n'"},
    {"Rb'x'", "bytes b'x'"},
    {"bR'x'", "bytes b'x'"},
    {"b'''x'''", "bytes b'x'"},
    {"f'x'", ""},
    {"F'x'", ""},
    {"fr'x'", ""},
    {"rf'x'", ""},
    {"fR'x'", ""},
    {"ur'x'", ""},
    {"ub'x'", ""},
    {"bu'x'", ""},
    {"rr'x'", ""},
    {"bb'x'", ""},
    {"bf'x'", ""},
    {"abc'x'", ""},
    {"x'y'", ""},
    {"_'y'", ""},
    // Escapes reach the decoder.
    {"'a\\nb'", "text 'a\\nb'"},
    {"'\\x41'", "text 'A'"},
    {"'\\x4'", ""},
    {"'\\d'", "text '\\\\d'"},
    {"'\\N{BULLET}'", "text '\xe2\x80\xa2'"},
    {"'\xc3\xa9'", "text '\xc3\xa9'"},
    // Adjacent literals join; bytes and text do not mix; operators do not join.
    {"'a' 'b'", "text 'ab'"},
    {"'a''b'", "text 'ab'"},
    {"'a' u'b' r'\\c'", "text 'ab\\\\c'"},
    {"'a' # c", "text 'a'"},
    {"'a' \\\n 'b'", "text 'ab'"},
    {"('a'\n 'b')", "text 'ab'"},
    {"['a' # one\n 'b']", "list(text 'ab')"},
    {"'a'\n'b'", ""},
    {"b'a' b'b'", "bytes b'ab'"},
    {"b'a' 'b'", ""},
    {"'a' b'b'", ""},
    {"f'x' 'y'", ""},
    {"'y' f'x'", ""},
    {"'a' + 'b'", ""},
    {"-'a'", ""},
    {"'a'.upper()", ""},
    {"'a'[0]", ""},
    {" 'a'", ""},
};

TEST(ConvertField, StringLiterals) { check_cases(string_cases); }

}  // namespace
