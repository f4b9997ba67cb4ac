// The syntax tree of one field's expression, in the general expression grammar.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "literal/tokenizer.h"

namespace literal {

inline constexpr std::uint32_t no_node = UINT32_MAX;

enum class node_kind : std::uint8_t {
  name,              // text: the name
  number,            // text: the token; number, base
  string,            // adjacent literals joined; value: index into ast::strings; bytes
  formatted_string,  // adjacent literals of which one is formatted: never a literal
  constant,          // text: True, False or None
  ellipsis,
  tuple,             // a: first element
  list,              // a: first element
  set,               // a: first element
  dict,              // a: first entry (key_value or double_starred)
  key_value,         // a: key, b: value
  starred,           // a: operand ('*x')
  double_starred,    // a: operand ('**x')
  list_comp,         // a: element, b: first comp_for
  set_comp,          // a: element, b: first comp_for
  dict_comp,         // a: key_value, b: first comp_for
  generator,         // a: element, b: first comp_for
  comp_for,          // a: target, b: iterable, c: first condition; is_async
  unary,             // text: operator ('-', '+', '~', 'not'), a: operand
  binary,            // text: operator, a: left, b: right ('and' and 'or' too)
  compare,           // a: first operand, b: first compare_item
  compare_item,      // text: operator ('<', 'not in', 'is not', ...), a: operand
  conditional,       // a: body, b: test, c: else branch
  lambda,            // a: first parameter, b: body
  parameter,         // text: name ('/' for the marker, '*' for a bare star); a: default; prefix
  walrus,            // a: name, b: value
  await_expr,        // a: operand
  yield_expr,        // a: operand or no_node; is_from
  call,              // a: callee, b: first argument
  keyword_argument,  // text: name, a: value
  attribute,         // text: name, a: object
  subscript,         // a: object, b: index (a slice, an expression or a tuple of them)
  slice,             // a: lower, b: upper, c: step (each may be no_node)
};

// One node. Children are indices into ast::nodes; a node's list of children
// (elements, arguments, clauses) runs from its first child along `next`.
struct node {
  node_kind kind = node_kind::name;
  number_kind number = number_kind::integer;
  std::uint8_t base = 10;
  bool bytes = false;     // string: a bytes literal
  bool is_async = false;  // comp_for: 'async for'
  bool is_from = false;   // yield_expr: 'yield from'
  std::uint8_t prefix = 0;  // parameter: 0 plain, 1 '*name', 2 '**name'
  std::string_view text;
  std::uint32_t a = no_node;
  std::uint32_t b = no_node;
  std::uint32_t c = no_node;
  std::uint32_t next = no_node;
  std::uint32_t value = 0;
};

// The nodes live in one vector, so a tree of any shape is freed without
// recursion (a chain of 500,000 additions is a legal field).
struct ast {
  std::vector<node> nodes;
  std::vector<std::string> strings;  // decoded values of string nodes
  std::uint32_t root = no_node;

  void clear() {
    nodes.clear();
    strings.clear();
    root = no_node;
  }
};

}  // namespace literal
