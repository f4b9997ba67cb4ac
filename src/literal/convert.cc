// convert_field first tries the common shapes (fast_path.h). Otherwise it
// reads the whole text as one expression of the general grammar (tokenizer,
// then parser) and only then converts the literal subset of the tree, left
// to right and depth first, checking set elements and dict keys as it goes
// so that an unhashable one fails at the point where it is met.

#include "literal/convert.h"

#include <string>
#include <utility>
#include <vector>

#include "literal/ast.h"
#include "literal/fast_path.h"
#include "literal/number.h"
#include "literal/parser.h"
#include "literal/tokenizer.h"

namespace literal {
namespace {

bool is_hashable(const field_value& value) {
  const auto* c = std::get_if<container_value>(&value.v);
  if (!c) return true;
  if (c->kind != container_kind::tuple) return false;
  for (const field_value& item : c->items)
    if (!is_hashable(item)) return false;
  return true;
}

class converter {
 public:
  converter(const ast& tree, const field_place* place) : tree_(tree), place_(place) {}

  // The value of the node, or nullopt when it is no literal.
  std::optional<field_value> convert(std::uint32_t index) const;

 private:
  const node& at(std::uint32_t index) const { return tree_.nodes[index]; }
  std::optional<field_value> number(const node& n, bool negative) const;
  std::optional<field_value> signed_number(const node& n) const;
  std::optional<field_value> complex_sum(const node& n) const;
  std::optional<field_value> display(const node& n, container_kind kind) const;
  // Throws run_error "unhashable <kind> used as <role>" when `value` cannot
  // be hashed, as a set element or dict key must be.
  void throw_if_unhashable(const field_value& value, const char* role) const;

  const ast& tree_;
  const field_place* place_;
};

std::optional<field_value> converter::number(const node& n, bool negative) const {
  switch (n.number) {
    case number_kind::integer: {
      integer_value i;
      if (n.base == 10) {
        i.digits = integer_digits(n.text, 10);
      } else {
        i.digits = hex_digits(n.text.substr(2), n.base);
        i.hex = true;
      }
      i.negative = negative && i.digits != "0";  // -0 is 0
      return field_value{std::move(i)};
    }
    case number_kind::floating: {
      const double d = float_value(n.text);
      return field_value{negative ? -d : d};
    }
    case number_kind::imaginary: {
      const double d = float_value(n.text.substr(0, n.text.size() - 1));
      // The negation of 0+dj negates both parts.
      return field_value{negative ? complex_value{-0.0, -d} : complex_value{0.0, d}};
    }
  }
  return std::nullopt;
}

// signed_number -> ['-'|'+'] NUMBER   (parentheses anywhere are already gone)
std::optional<field_value> converter::signed_number(const node& n) const {
  if (n.kind == node_kind::number) return number(n, false);
  if (n.kind == node_kind::unary && (n.text == "-" || n.text == "+") &&
      at(n.operand()).kind == node_kind::number)
    return number(at(n.operand()), n.text == "-");
  return std::nullopt;
}

// complex_sum -> real ('+'|'-') IMAGINARY, real being a signed integer or float
std::optional<field_value> converter::complex_sum(const node& n) const {
  const node& right = at(n.right());
  if (right.kind != node_kind::number || right.number != number_kind::imaginary)
    return std::nullopt;
  const node& left = at(n.left());
  const node& left_number = left.kind == node_kind::unary ? at(left.operand()) : left;
  if (left_number.kind != node_kind::number || left_number.number == number_kind::imaginary)
    return std::nullopt;
  const std::optional<field_value> real = signed_number(left);
  if (!real) return std::nullopt;
  double a;
  if (const auto* i = std::get_if<integer_value>(&real->v)) {
    a = i->hex ? hex_to_double(i->digits) : integer_to_double(i->digits);
    if (i->negative) a = -a;
  } else {
    a = std::get<double>(real->v);
  }
  const double b = float_value(right.text.substr(0, right.text.size() - 1));
  // As complex(a, 0) plus or minus complex(0, b).
  if (n.text == "+") return field_value{complex_value{a + 0.0, 0.0 + b}};
  return field_value{complex_value{a - 0.0, 0.0 - b}};
}

void converter::throw_if_unhashable(const field_value& value, const char* role) const {
  if (is_hashable(value)) return;
  std::string what = "unhashable ";
  what += kind_name(value);
  what += " used as ";
  what += role;
  throw_at(place_, what);
}

// display -> tuple | list | set | dict, every element a literal
std::optional<field_value> converter::display(const node& n, container_kind kind) const {
  container_value c;
  c.kind = kind;
  for (std::uint32_t i = n.first_item(); i != no_node; i = at(i).next) {
    const node& item = at(i);
    if (kind == container_kind::dict) {
      if (item.kind != node_kind::key_value) return std::nullopt;  // **x
      std::optional<field_value> key = convert(item.key());
      if (!key) return std::nullopt;
      std::optional<field_value> value = convert(item.value());
      if (!value) return std::nullopt;
      throw_if_unhashable(*key, "a dict key");
      c.items.push_back(std::move(*key));
      c.items.push_back(std::move(*value));
      continue;
    }
    std::optional<field_value> element = convert(i);
    if (!element) return std::nullopt;
    if (kind == container_kind::set) throw_if_unhashable(*element, "a set element");
    c.items.push_back(std::move(*element));
  }
  return field_value{std::move(c)};
}

std::optional<field_value> converter::convert(std::uint32_t index) const {
  const node& n = at(index);
  switch (n.kind) {
    case node_kind::number:
    case node_kind::unary:
      return signed_number(n);
    case node_kind::string:
      if (n.bytes) return field_value{bytes_value{tree_.strings[n.string_index]}};
      return field_value{text_value{tree_.strings[n.string_index]}};
    case node_kind::constant:
      if (n.text == "None") return field_value{none_value{}};
      return field_value{n.text == "True"};
    case node_kind::ellipsis:
      return field_value{ellipsis_value{}};
    case node_kind::binary:
      if (n.text == "+" || n.text == "-") return complex_sum(n);
      return std::nullopt;
    case node_kind::tuple:
      return display(n, container_kind::tuple);
    case node_kind::list:
      return display(n, container_kind::list);
    case node_kind::set:
      return display(n, container_kind::set);
    case node_kind::dict:
      return display(n, container_kind::dict);
    default:
      return std::nullopt;  // names, calls, comprehensions, starred elements, ...
  }
}

// Buffers reused from field to field.
struct scratch {
  std::vector<token> tokens;
  ast tree;
};

}  // namespace

std::optional<field_value> convert_field_full(std::string_view text, const field_place* place) {
  thread_local scratch buffers;
  if (!tokenize(text, buffers.tokens)) return std::nullopt;
  if (!parse(buffers.tokens, buffers.tree, place)) return std::nullopt;
  return converter(buffers.tree, place).convert(buffers.tree.root);
}

void convert_field(std::string_view text, const field_place* place,
                   std::optional<field_value>& out) {
  switch (convert_fast(text, out)) {
    case fast_answer::value: return;
    case fast_answer::no_literal: out.reset(); return;
    case fast_answer::undecided: break;
  }
  out = convert_field_full(text, place);
}

std::optional<field_value> convert_field(std::string_view text, const field_place* place) {
  std::optional<field_value> value;
  convert_field(text, place, value);
  return value;
}

}  // namespace literal
