// The syntax tree of one field's expression, in the general expression grammar.
#pragma once

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "literal/tokenizer.h"

namespace literal {

inline constexpr std::uint32_t no_node = UINT32_MAX;

// Beside each kind: its children by role, in the order add() and the a, b, c
// slots take them, and the other fields it uses. Whether a text is
// well-formed is all that most kinds are read for, so some forms share a
// node: 'async for' is a comp_for, 'yield from x' a yield_expr, and a
// parameter '*args' or '**kwargs' keeps its name alone.
enum class node_kind : std::uint8_t {
  name,              // text: the name
  number,            // text: the token; number, base
  string,            // adjacent literals joined; string_index; bytes
  formatted_string,  // adjacent literals of which one is formatted: never a literal
  constant,          // text: True, False or None
  ellipsis,
  tuple,             // first_item
  list,              // first_item
  set,               // first_item
  dict,              // first_item (key_value or double_starred)
  key_value,         // key, value
  starred,           // operand ('*x')
  double_starred,    // operand ('**x')
  list_comp,         // element, first_clause
  set_comp,          // element, first_clause
  dict_comp,         // element (a key_value), first_clause
  generator,         // element, first_clause
  comp_for,          // target, iterable, first_condition
  unary,             // operand; text: operator ('-', '+', '~', 'not')
  binary,            // left, right; text: operator ('and' and 'or' too)
  compare,           // left (the first operand), first_comparison
  compare_item,      // operand; text: operator ('<', 'not in', 'is not', ...)
  conditional,       // body, condition, else_branch
  lambda,            // first_parameter, body
  parameter,         // default_value; text: name ('/' for the marker, '*' for a bare star)
  walrus,            // target, value
  await_expr,        // operand
  yield_expr,        // operand or no_node
  call,              // callee, first_argument
  keyword_argument,  // value; text: name
  attribute,         // object; text: name
  subscript,         // object, index (a slice, an expression or a tuple of them)
  slice,             // lower, upper, step (each may be no_node)
};

// One node. Children are indices into ast::nodes; a node's list of children
// (elements, arguments, clauses) runs from its first child along `next`.
// The slots a, b and c mean what the kind says: the parser fills them in the
// order listed beside the kind. The roles that the converter and the parser
// read back have accessors named for them, which assert the kind in debug
// builds. The slots stay plain fields so that a node stays small and flat.
struct node {
  node_kind kind = node_kind::name;
  number_kind number = number_kind::integer;
  std::uint8_t base = 10;
  bool bytes = false;  // string: a bytes literal
  std::string_view text;
  std::uint32_t a = no_node;
  std::uint32_t b = no_node;
  std::uint32_t c = no_node;
  std::uint32_t next = no_node;
  std::uint32_t string_index = 0;  // string: index into ast::strings

  std::uint32_t first_item() const { return role(a, {k::tuple, k::list, k::set, k::dict}); }
  std::uint32_t key() const { return role(a, {k::key_value}); }
  std::uint32_t value() const { return role(b, {k::key_value}); }
  std::uint32_t operand() const { return role(a, {k::unary, k::starred}); }
  std::uint32_t left() const { return role(a, {k::binary}); }
  std::uint32_t right() const { return role(b, {k::binary}); }

 private:
  using k = node_kind;  // short, for the lists of kinds above

  // `slot`, after checking that the node is of one of `kinds`.
  std::uint32_t role(std::uint32_t slot,
                     [[maybe_unused]] std::initializer_list<node_kind> kinds) const {
    assert(std::find(kinds.begin(), kinds.end(), kind) != kinds.end());
    return slot;
  }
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
