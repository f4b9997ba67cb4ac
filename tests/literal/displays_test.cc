// Containers and displays in convert_field (src/literal/convert.cc): refusals and their order.
#include <string>

#include "error_text.h"
#include "literal_test_util.h"

namespace {

using literal_test::check_cases;
using literal_test::convert_dump;
using literal_test::literal_case;

// Each row pairs the text of a field with the dump expected of its value. The comma makes a tuple,
// not the parentheses: "(5)" is the int 5, while "5," and "(5,)" are tuples of one. So "1,000" is
// no thousand but the tuple of 1 and 0, and "1,050" is refused because 050 has a leading zero
// without being zero. In the complex sums a real number stands on the left and an imaginary one on
// the right. A sign may stand before the left number, as in "-(1)+2j", but not before the right
// one, as in "1+-2j".
constexpr literal_case display_cases[] = {
    {"1,234", "tuple(int 1, int 234)"},
    {"1,000", "tuple(int 1, int 0)"},
    {"1,050", ""},
    {"5,", "tuple(int 5)"},
    {"(5,)", "tuple(int 5)"},
    {"(5)", "int 5"},
    {"((5),)", "tuple(int 5)"},
    {"1, 2,", "tuple(int 1, int 2)"},
    {"()", "tuple()"},
    {"[]", "list()"},
    {"{}", "dict()"},
    {"( )", "tuple()"},
    {"[1, 2]", "list(int 1, int 2)"},
    {"[1, 2,]", "list(int 1, int 2)"},
    {"(1, 'a')", "tuple(int 1, text 'a')"},
    {"[a, b]", ""},
    {"[1, a]", ""},
    {"{1: 2}", "dict(int 1: int 2)"},
    {"{1: 2, 'k': [3],}", "dict(int 1: int 2, text 'k': list(int 3))"},
    {"{1}", "set(int 1)"},
    {"{1, 'a', None,}", "set(int 1, text 'a', None)"},
    {"{(1, 2): 3}", "dict(tuple(int 1, int 2): int 3)"},
    {"{(1, (2, 'x'))}", "set(tuple(int 1, tuple(int 2, text 'x')))"},
    {"[1, (2, 3), {4: [5]}, {6}]",
     "list(int 1, tuple(int 2, int 3), dict(int 4: list(int 5)), set(int 6))"},
    {"[True, None, ..., b'x', 1.5, 2j]",
     "list(bool True, None, Ellipsis, bytes b'x', float 1.5, complex(0, 2))"},
    {"[-1, -(2), (-3.0)]", "list(int -1, int -2, float -3)"},
    {"[\n 1,\n 2,\n]", "list(int 1, int 2)"},
    {"{\r\n1: 2\r\n}", "dict(int 1: int 2)"},
    {"set()", ""},
    {"[1,,]", ""},
    {"[,]", ""},
    {"(,)", ""},
    {",", ""},
    {"1,,", ""},
    {"{1: 2, 3}", ""},
    {"{1, 2: 3}", ""},
    {"{1:}", ""},
    {"[1", ""},
    {"[1)", ""},
    {"(1]", ""},
    {"1]", ""},
    {"{*a}", ""},
    {"[*a]", ""},
    {"[*[1]]", ""},
    {"(*[1],)", ""},
    {"{**{1: 2}}", ""},
    {"{1: 2, **{}}", ""},
    {"[x for x in y]", ""},
    {"[1 for x in ()]", ""},
    {"{1: 2 for x in ()}", ""},
    {"(1 for x in ())", ""},
    // Complex sums.
    {"1+2j", "complex(1, 2)"},
    {"1.5-0.5j", "complex(1.5, -0.5)"},
    {"1 + 2J", "complex(1, 2)"},
    {"-1+2j", "complex(-1, 2)"},
    {"+1-2j", "complex(1, -2)"},
    {"(1+2j)", "complex(1, 2)"},
    {"(-1)+2j", "complex(-1, 2)"},
    {"-(1)+2j", "complex(-1, 2)"},
    {"(1)+(2j)", "complex(1, 2)"},
    {"((1))+((2j))", "complex(1, 2)"},
    {"0x10+1j", "complex(16, 1)"},
    {"1e400+1j", "complex(inf, 1)"},
    {"-0.0+1j", "complex(0, 1)"},
    {"1+2j,", "tuple(complex(1, 2))"},
    {"[1-1j]", "list(complex(1, -1))"},
    {"2j+1", ""},
    {"1+2", ""},
    {"1.5+2.5", ""},
    {"1+2j+3", ""},
    {"1+2j-3j", ""},
    {"1+-2j", ""},
    {"1+(-2j)", ""},
    {"1++2j", ""},
    {"--1+2j", ""},
    {"True+1j", ""},
    {"'a'+1j", ""},
    {"1j+2j", ""},
    {"-(1+2j)", ""},
    {"+(1+2j)", ""},
    {"(1+2j)+3", ""},
    {"1*2j", ""},
    {"1+2j*3", ""},
};

TEST(ConvertField, Displays) { check_cases(display_cases); }

// Conversion runs left to right, depth first, and enters keys and set elements
// as it goes: an unhashable one met before anything that is no literal fails.
struct failure_case {
  std::string_view text;
  std::string_view message;
};

// The message names the value being entered, not the one inside it that causes the failure: "{(1,
// [2])}" blames the tuple, although its list is what cannot be hashed. In "{[1], a}" the list is
// entered before the name a is reached, so the error is about the list. A nested display is
// finished before its outer one goes on, which is why "{1: {[1]: 2}, a: 3}" fails on the inner key
// and never gets to a.
constexpr failure_case unhashable_cases[] = {
    {"{[1]: 2}", "unhashable list used as a dict key"},
    {"{[1], a}", "unhashable list used as a set element"},
    {"[{[1]}]", "unhashable list used as a set element"},
    {"{[1]: 2, 3: f(x)}", "unhashable list used as a dict key"},
    {"{{}: 1}", "unhashable dict used as a dict key"},
    {"{{1}}", "unhashable set used as a set element"},
    {"{(1, [2])}", "unhashable tuple used as a set element"},
    {"{((1, (2, [3])),): 0}", "unhashable tuple used as a dict key"},
    {"{1: {[1]: 2}, a: 3}", "unhashable list used as a dict key"},
    {"[1, {[]}, a]", "unhashable list used as a set element"},
    {"{1, 2, [3], x}", "unhashable list used as a set element"},
    {"{[]: 1, 2: a}", "unhashable list used as a dict key"},
};

// The counterpart of the table above: each row holds an unhashable key or element too, but
// something else stops the conversion before it is entered. Either a part that is no literal comes
// earlier, as in "{a, [1]}", or the text as a whole is not well-formed, which is settled before
// any value is converted, as in "{[1], 1 +}".
constexpr literal_case order_cases[] = {
    {"{[1]: a}", ""},           // the value is converted before the pair is entered
    {"{[1]: 2, 3: 4 +}", ""},   // not well-formed: nothing is converted
    {"{a, [1]}", ""},
    {"{a: [], []: 1}", ""},
    {"{1: a, []: 1}", ""},
    {"[a, {[1]}]", ""},
    {"{[1], (}", ""},
    {"{[1], 1 +}", ""},
    {"{[1], 'a' b'b'}", ""},     // bytes mixed with text is no well-formed text
    {"{[1], '\\x4'}", ""},       // nor is a malformed escape
    {"{[1],} $", ""},
    {" {[1]}", ""},             // nor is an indented one
    {"{[1]}\n1", ""},
    {"({[1]},) + x", ""},          // a sum converts only numbers
    {"-{[1]}", ""},
};

TEST(ConvertField, ConversionOrder) {
  // No place is passed here, so the message has to be the bare reason, without a file or line in
  // front.
  for (const failure_case& c : unhashable_cases) {
    // Names the row in a failure, since all rows share the one expectation below.
    SCOPED_TRACE(c.text);
    EXPECT_EQ(test_support::error_text([&] { literal::convert_field(c.text); }), c.message);
  }
  literal_test::check_cases(order_cases);
}

// The text is that of the first unhashable row, so the only difference is the place: file, line,
// field and the field's text come before the same reason.
TEST(ConvertField, ErrorNamesThePlace) {
  const std::string text = "{[1]: 2}";
  const field_place place{.file = "sales.csv", .line = 3, .field = 2, .text = text};
  EXPECT_EQ(test_support::error_text([&] { literal::convert_field(text, &place); }),
            "sales.csv: line 3, field 2: {[1]: 2}: unhashable list used as a dict key");
}

}  // namespace
