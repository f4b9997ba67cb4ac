// The typed value of one CSV field, as the field literal language denotes it.
#pragma once

#include <string>
#include <variant>
#include <vector>

namespace literal {

// An integer of any magnitude: sign and digits without leading zeros ("0"
// for zero, which is never negative). The digits are decimal, or hexadecimal
// in lower case when `hex`: a literal in base 2, 8 or 16 keeps a form that
// takes linear time to make and tells the value's size at once, while its
// decimal form takes time quadratic in the length (decimal_digits()).
struct integer_value {
  bool negative = false;
  std::string digits;
  bool hex = false;
};

// The decimal digits of `i`, without its sign.
std::string decimal_digits(const integer_value& i);

struct complex_value {
  double real = 0;
  double imag = 0;
};

// A Unicode text as UTF-8. A lone surrogate (from an escape such as \ud800)
// is kept in its three-byte form (ED A0..BF xx), so any code point sequence
// survives; the workbook writer decides what it can store.
struct text_value {
  std::string utf8;
};

struct bytes_value {
  std::string bytes;
};

struct none_value {};
struct ellipsis_value {};

enum class container_kind { tuple, list, set, dict };

struct field_value;

// A tuple, list, set or dict. A dict's items alternate key, value.
struct container_value {
  container_kind kind = container_kind::tuple;
  std::vector<field_value> items;
};

struct field_value {
  std::variant<integer_value, double, complex_value, text_value, bytes_value,
               bool, none_value, ellipsis_value, container_value>
      v;
};

// A compact, unambiguous rendering for tests and messages:
// "int -12", "float 0.5", "complex(0, 2)", "text 'a\n'", "bytes b'x'",
// "bool True", "None", "Ellipsis", "tuple(int 1, text 'a')", "dict(int 1: int 2)".
std::string dump(const field_value& value);

// The name of a value's kind as users read it: "integer", "float",
// "complex number", "text", "bytes", "boolean", "None", "ellipsis",
// "tuple", "list", "set", "dict".
const char* kind_name(const field_value& value);

}  // namespace literal
