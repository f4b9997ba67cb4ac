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
    {"1 # caf\xc3\xa9", ""},
};

TEST(ConvertField, Layout) { check_cases(layout_cases); }

}  // namespace
