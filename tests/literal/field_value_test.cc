// The dump of a field value (src/literal/field_value.cc) that other literal tests compare.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "literal/field_value.h"

namespace {

using literal::field_value;

// For a dict the items are a flat list in which keys and values alternate, so its length must be
// even.
field_value container(literal::container_kind kind, std::vector<field_value> items) {
  return field_value{literal::container_value{kind, std::move(items)}};
}

// The values are built directly, without the parser, so a failure here points at dump or
// kind_name. The rows pin that a negative zero keeps its sign, that text keeps UTF-8 bytes as they
// are while bytes escape 0xff, and that a double quote is not escaped.
TEST(Dump, Scalars) {
  const double inf = std::numeric_limits<double>::infinity();
  // The two names of a type differ: dump starts with "int" where kind_name says "integer".
  const struct {
    field_value value;
    std::string_view dump;
    std::string_view kind;
  } cases[] = {
      {{literal::integer_value{true, "12"}}, "int -12", "integer"},
      {{0.5}, "float 0.5", "float"},
      {{0.1 + 0.2}, "float 0.30000000000000004", "float"},
      {{1e16}, "float 1e+16", "float"},
      {{inf}, "float inf", "float"},
      {{-inf}, "float -inf", "float"},
      {{-0.0}, "float -0", "float"},
      {{literal::complex_value{0, 2}}, "complex(0, 2)", "complex number"},
      {{literal::complex_value{-0.0, inf}}, "complex(-0, inf)", "complex number"},
      {{literal::text_value{"a\n'\\\t\r\x01\x7f\xc3\xa9"}},
       "text 'a\\n\\'\\\\\\t\\r\\x01\\x7f\xc3\xa9'", "text"},
      {{literal::bytes_value{"x\xff\""}}, "bytes b'x\\xff\"'", "bytes"},
      {{true}, "bool True", "boolean"},
      {{false}, "bool False", "boolean"},
      {{literal::none_value{}}, "None", "None"},
      {{literal::ellipsis_value{}}, "Ellipsis", "ellipsis"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(literal::dump(c.value), c.dump);
    EXPECT_EQ(literal::kind_name(c.value), c.kind);
  }
}

TEST(Dump, Containers) {
  using literal::container_kind;
  const field_value one{literal::integer_value{false, "1"}};
  const field_value a{literal::text_value{"a"}};
  EXPECT_EQ(literal::dump(container(container_kind::tuple, {one, a})), "tuple(int 1, text 'a')");
  EXPECT_EQ(literal::dump(container(container_kind::list, {})), "list()");
  EXPECT_EQ(literal::dump(container(container_kind::set, {one})), "set(int 1)");
  // Four items make two entries: 1 with 'a', then 'a' with 1.
  EXPECT_EQ(literal::dump(container(container_kind::dict, {one, a, a, one})),
            "dict(int 1: text 'a', text 'a': int 1)");
  // These are C strings, so EXPECT_STREQ compares their characters where EXPECT_EQ would compare
  // addresses. The containers are empty, so only their kind can tell them apart.
  EXPECT_STREQ(literal::kind_name(container(container_kind::tuple, {})), "tuple");
  EXPECT_STREQ(literal::kind_name(container(container_kind::list, {})), "list");
  EXPECT_STREQ(literal::kind_name(container(container_kind::set, {})), "set");
  EXPECT_STREQ(literal::kind_name(container(container_kind::dict, {})), "dict");
}

}  // namespace
