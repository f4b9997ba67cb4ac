// Recursive descent with one function per grammar rule; binary operators by
// precedence climbing from one priority table, with an explicit stack of the
// operators that wait for their right operand. Only brackets recurse: a run
// of prefix operators, a chain of '**' and a chain of conditionals or lambdas
// are read in loops, so no text of operators can exhaust the stack or hit
// the nesting limit. A syntax error sets a sticky flag and moves to the end
// token, so every rule unwinds without exceptions (most text fields are not
// well-formed, and that is no failure).

#include "literal/parser.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "literal/string_literal.h"

namespace literal {
namespace {

struct binary_priority {
  std::string_view op;
  int left;   // binds when greater than the caller's limit
  int right;  // the limit for its right operand
};

// Lowest first. '**' is right associative and binds tighter than a unary
// operator on its left (-2**2 is -(2**2)) but not on its right (2**-1).
constexpr binary_priority binary_priorities[] = {
    {"or", 1, 1},     {"and", 2, 2},
    {"==", 4, 4},     {"!=", 4, 4},  {"<", 4, 4},   {"<=", 4, 4}, {">", 4, 4},
    {">=", 4, 4},     {"in", 4, 4},  {"not in", 4, 4}, {"is", 4, 4}, {"is not", 4, 4},
    {"|", 5, 5},      {"^", 6, 6},   {"&", 7, 7},   {"<<", 8, 8}, {">>", 8, 8},
    {"+", 9, 9},      {"-", 9, 9},   {"*", 10, 10}, {"/", 10, 10}, {"//", 10, 10},
    {"%", 10, 10},    {"@", 10, 10}, {"**", 12, 11},
};
constexpr int not_priority = 3;         // 'not x' holds comparisons and tighter
constexpr int comparison_priority = 4;  // comparisons chain: a < b < c
constexpr int bitwise_or_limit = 4;     // operands of '*' and '**' in displays
constexpr int unary_priority = 11;      // '-x' holds only '**'

// A pending operator keeps the limit of its right operand in a byte.
constexpr bool fits_limit(int priority) { return priority <= std::numeric_limits<std::int8_t>::max(); }
static_assert(std::ranges::all_of(binary_priorities,
                                  [](const binary_priority& p) { return fits_limit(p.right); }) &&
                  fits_limit(not_priority) && fits_limit(unary_priority),
              "a priority does not fit pending_operator::limit");

// The message of brackets nested beyond max_nesting, with the limit in it.
std::string nesting_limit_message() {
  return "brackets nested too deeply (more than " + std::to_string(max_nesting) + " levels)";
}

// Replaces CR LF and lone CR by LF, as a line end inside a literal denotes LF.
std::string_view normalise_line_ends(std::string_view body, std::string& buffer) {
  if (body.find('\r') == std::string_view::npos) return body;
  buffer.clear();
  for (std::size_t i = 0; i < body.size(); ++i) {
    if (body[i] != '\r') {
      buffer += body[i];
      continue;
    }
    buffer += '\n';
    if (i + 1 < body.size() && body[i + 1] == '\n') ++i;
  }
  return buffer;
}

class parser {
 public:
  parser(const std::vector<token>& tokens, ast& tree, const field_place* place)
      : tokens_(tokens), tree_(tree), place_(place) {}

  bool run();

 private:
  struct node_list {
    std::uint32_t first = no_node;
    std::uint32_t last = no_node;
  };

  // An operator read by parse_binary that waits for its right operand.
  struct pending_operator {
    std::string_view text;
    std::uint32_t left = no_node;  // a binary operator's left operand
    std::int8_t limit = 0;         // the right operand takes the operators that bind above this
    node_kind kind = node_kind::unary;  // unary, binary or compare
  };

  // A conditional or lambda whose last part, an expression, is still to come.
  struct open_expression {
    node_kind kind;                     // conditional or lambda
    std::uint32_t head = no_node;       // a conditional's body, a lambda's first parameter
    std::uint32_t condition = no_node;  // a conditional's
  };

  // Counts one level of bracket nesting for as long as it lives.
  class level_guard {
   public:
    explicit level_guard(parser& p) : p_(p) {
      if (++p_.level_ > max_nesting) p_.too_deep();
    }
    ~level_guard() { --p_.level_; }
    level_guard(const level_guard&) = delete;
    level_guard& operator=(const level_guard&) = delete;

   private:
    parser& p_;
  };

  const token& tok() const { return tokens_[pos_]; }
  const token& next_tok() const { return tokens_[pos_ + 1 < tokens_.size() ? pos_ + 1 : pos_]; }
  bool is_op(std::string_view s) const { return tok().kind == token_kind::op && tok().text == s; }
  bool is_kw(std::string_view s) const {
    return tok().kind == token_kind::keyword && tok().text == s;
  }
  bool accept_op(std::string_view s) {
    if (!is_op(s)) return false;
    ++pos_;
    return true;
  }
  bool accept_kw(std::string_view s) {
    if (!is_kw(s)) return false;
    ++pos_;
    return true;
  }
  void expect_op(std::string_view s) {
    if (!accept_op(s)) fail();
  }
  void expect_kw(std::string_view s) {
    if (!accept_kw(s)) fail();
  }
  std::uint32_t fail() {
    failed_ = true;
    pos_ = tokens_.size() - 1;
    return no_node;
  }
  [[noreturn]] void too_deep() const {
    const std::string what = nesting_limit_message();
    throw_at(place_, what);
  }
  std::uint32_t add(node n) {
    tree_.nodes.push_back(n);
    return static_cast<std::uint32_t>(tree_.nodes.size() - 1);
  }
  // A node of `kind` with its children in the order that ast.h lists beside
  // the kind.
  static node make(node_kind kind, std::uint32_t first = no_node, std::uint32_t second = no_node,
                   std::uint32_t third = no_node) {
    node n;
    n.kind = kind;
    n.a = first;
    n.b = second;
    n.c = third;
    return n;
  }
  std::uint32_t add(node_kind kind, std::uint32_t first = no_node, std::uint32_t second = no_node,
                    std::uint32_t third = no_node) {
    return add(make(kind, first, second, third));
  }
  void append(node_list& list, std::uint32_t index) {
    if (index == no_node) return;
    if (list.first == no_node)
      list.first = index;
    else
      tree_.nodes[list.last].next = index;
    list.last = index;
  }
  // The kind of a node; a failed rule's no_node reads as a plain name, and
  // the sticky failure decides the outcome anyway.
  node_kind kind_of(std::uint32_t index) const {
    return index == no_node ? node_kind::name : tree_.nodes[index].kind;
  }
  bool starts_expression() const;
  bool at_comprehension() const {
    return is_kw("for") || (is_kw("async") && next_tok().kind == token_kind::keyword &&
                            next_tok().text == "for");
  }
  std::optional<binary_priority> binary_operator(int& width) const;

  std::uint32_t parse_expressions();
  std::uint32_t parse_expression();
  std::uint32_t parse_named_expression();
  std::uint32_t parse_star_named_expression();
  std::uint32_t parse_star_expression();
  std::uint32_t parse_binary(int limit);
  std::uint32_t complete(const pending_operator& op, std::uint32_t operand,
                         std::uint32_t& chain, std::uint32_t& chain_last);
  std::uint32_t parse_primary();
  std::uint32_t parse_atom();
  std::uint32_t parse_strings();
  std::uint32_t parse_paren();
  std::uint32_t parse_list();
  std::uint32_t parse_brace();
  std::uint32_t parse_key_value();
  std::uint32_t parse_display_rest(node_kind kind, std::uint32_t first, std::string_view closer);
  std::uint32_t parse_comprehension(node_kind kind, std::uint32_t element);
  std::uint32_t parse_targets();
  std::uint32_t parse_target();
  bool is_target(std::uint32_t index) const;
  std::uint32_t parse_lambda_parameters();
  std::uint32_t parse_call(std::uint32_t callee);
  std::uint32_t parse_subscript(std::uint32_t object);
  std::uint32_t parse_slice();
  std::uint32_t parse_yield();

  const std::vector<token>& tokens_;
  ast& tree_;
  const field_place* place_;
  std::size_t pos_ = 0;
  int level_ = 0;
  int default_level_ = 0;  // lambda defaults within lambda defaults
  bool failed_ = false;
  // Shared by nested calls, each of which uses the entries above those it
  // found, so the steady state allocates nothing.
  std::vector<pending_operator> pending_;
  std::vector<open_expression> open_expressions_;
  std::string line_end_buffer_;
};

bool parser::starts_expression() const {
  const token& t = tok();
  switch (t.kind) {
    case token_kind::name:
    case token_kind::number:
    case token_kind::string:
    case token_kind::ellipsis:
      return true;
    case token_kind::keyword:
      return t.text == "True" || t.text == "False" || t.text == "None" || t.text == "not" ||
             t.text == "lambda" || t.text == "await";
    case token_kind::op:
      return t.text == "(" || t.text == "[" || t.text == "{" || t.text == "-" ||
             t.text == "+" || t.text == "~";
    case token_kind::end:
      return false;
  }
  return false;
}

// The binary operator at the current token, with the number of tokens it
// takes (2 for 'not in' and 'is not').
std::optional<binary_priority> parser::binary_operator(int& width) const {
  const token& t = tok();
  std::string_view op = t.text;
  width = 1;
  if (t.kind == token_kind::keyword) {
    const token& n = next_tok();
    if (op == "not") {
      if (n.kind != token_kind::keyword || n.text != "in") return std::nullopt;
      op = "not in";
      width = 2;
    } else if (op == "is" && n.kind == token_kind::keyword && n.text == "not") {
      op = "is not";
      width = 2;
    }
  } else if (t.kind != token_kind::op) {
    return std::nullopt;
  }
  for (const binary_priority& p : binary_priorities)
    if (p.op == op) return binary_priority{p.op, p.left, p.right};
  return std::nullopt;
}

// field -> expressions END
bool parser::run() {
  tree_.root = parse_expressions();
  if (tok().kind != token_kind::end) fail();
  return !failed_;
}

// expressions -> expression {',' expression} [',']
std::uint32_t parser::parse_expressions() {
  const std::uint32_t first = parse_expression();
  if (!is_op(",")) return first;
  node_list items;
  append(items, first);
  while (accept_op(",")) {
    if (!starts_expression()) break;
    append(items, parse_expression());
  }
  return add(node_kind::tuple, items.first);
}

// expression -> lambdef | disjunction ['if' disjunction 'else' expression]
// lambdef -> 'lambda' [parameters] ':' expression
// Both end in an expression, so a chain of them is read from left to right
// and its nodes are built from the right end back.
std::uint32_t parser::parse_expression() {
  const std::size_t base = open_expressions_.size();
  std::uint32_t e;
  for (;;) {
    if (is_kw("lambda")) {
      open_expressions_.push_back({node_kind::lambda, parse_lambda_parameters()});
      continue;
    }
    e = parse_binary(0);
    if (!accept_kw("if")) break;
    const std::uint32_t test = parse_binary(0);
    expect_kw("else");
    open_expressions_.push_back({node_kind::conditional, e, test});
  }
  while (open_expressions_.size() > base) {
    const open_expression o = open_expressions_.back();
    open_expressions_.pop_back();
    e = o.kind == node_kind::lambda ? add(node_kind::lambda, o.head, e)
                                    : add(node_kind::conditional, o.head, o.condition, e);
  }
  return e;
}

// named_expression -> NAME ':=' expression | expression
std::uint32_t parser::parse_named_expression() {
  if (tok().kind == token_kind::name && next_tok().kind == token_kind::op &&
      next_tok().text == ":=") {
    node name;
    name.kind = node_kind::name;
    name.text = tok().text;
    const std::uint32_t target = add(name);
    pos_ += 2;
    const std::uint32_t value = parse_expression();
    return add(node_kind::walrus, target, value);
  }
  return parse_expression();
}

// star_named_expression -> '*' bitwise_or | named_expression
std::uint32_t parser::parse_star_named_expression() {
  if (accept_op("*")) return add(node_kind::starred, parse_binary(bitwise_or_limit));
  return parse_named_expression();
}

// star_expression -> '*' bitwise_or | expression
std::uint32_t parser::parse_star_expression() {
  if (accept_op("*")) return add(node_kind::starred, parse_binary(bitwise_or_limit));
  return parse_expression();
}

// binary -> {prefix} operand {binary_op {prefix} operand}
// prefix -> 'not' | '-' | '+' | '~'      operand -> ['await'] primary
// An operator binds while its left priority exceeds the limit of the
// operator waiting below it (`limit` for the first). A prefix operator's
// operand binds everything tighter than the operator.
std::uint32_t parser::parse_binary(int limit) {
  const std::size_t base = pending_.size();
  const auto operand_limit = [&] {
    return pending_.size() == base ? limit : int{pending_.back().limit};
  };
  std::uint32_t chain = no_node;  // the comparison chain built last, which a comparison extends
  std::uint32_t chain_last = no_node;
  for (;;) {
    for (;;) {
      pending_operator prefix;
      prefix.text = tok().text;
      if (is_kw("not")) {
        if (operand_limit() > not_priority) {  // a == not b
          fail();
          break;
        }
        prefix.limit = not_priority;
      } else if (is_op("-") || is_op("+") || is_op("~")) {
        prefix.limit = unary_priority;
      } else {
        break;
      }
      ++pos_;
      pending_.push_back(prefix);
    }
    std::uint32_t operand =
        accept_kw("await") ? add(node_kind::await_expr, parse_primary()) : parse_primary();
    for (;;) {
      int width = 0;
      const std::optional<binary_priority> op = binary_operator(width);
      if (op && op->left > operand_limit()) {
        pos_ += width;
        pending_operator binary;
        binary.text = op->op;
        binary.left = operand;
        binary.limit = static_cast<std::int8_t>(op->right);
        binary.kind = op->left == comparison_priority ? node_kind::compare : node_kind::binary;
        pending_.push_back(binary);
        break;  // on to its right operand
      }
      if (pending_.size() == base) return operand;
      const pending_operator waiting = pending_.back();
      pending_.pop_back();
      operand = complete(waiting, operand, chain, chain_last);
    }
  }
}

// The node of `op` with its right operand (its only one for a prefix).
std::uint32_t parser::complete(const pending_operator& op, std::uint32_t operand,
                               std::uint32_t& chain, std::uint32_t& chain_last) {
  if (op.kind != node_kind::compare) {
    node n = op.kind == node_kind::unary ? make(op.kind, operand) : make(op.kind, op.left, operand);
    n.text = op.text;
    return add(n);
  }
  node item = make(node_kind::compare_item, operand);
  item.text = op.text;
  const std::uint32_t index = add(item);
  if (chain != no_node && chain == op.left) {  // the chain just built goes on
    tree_.nodes[chain_last].next = index;
  } else {
    chain = add(node_kind::compare, op.left, index);
  }
  chain_last = index;
  return chain;
}

// primary -> atom {'.' NAME | '(' [arguments] ')' | '[' slices ']'}
std::uint32_t parser::parse_primary() {
  std::uint32_t e = parse_atom();
  while (!failed_) {
    if (accept_op(".")) {
      if (tok().kind != token_kind::name) return fail();
      node n = make(node_kind::attribute, e);
      n.text = tok().text;
      ++pos_;
      e = add(n);
    } else if (is_op("(")) {
      e = parse_call(e);
    } else if (is_op("[")) {
      e = parse_subscript(e);
    } else {
      break;
    }
  }
  return e;
}

// atom -> NAME | NUMBER | STRING {STRING} | '...' | 'True' | 'False' | 'None'
//       | paren | list | brace
std::uint32_t parser::parse_atom() {
  const token& t = tok();
  node n;
  n.text = t.text;
  switch (t.kind) {
    case token_kind::name:
      n.kind = node_kind::name;
      ++pos_;
      return add(n);
    case token_kind::number:
      n.kind = node_kind::number;
      n.number = t.number;
      n.base = t.base;
      ++pos_;
      return add(n);
    case token_kind::string:
      return parse_strings();
    case token_kind::ellipsis:
      n.kind = node_kind::ellipsis;
      ++pos_;
      return add(n);
    case token_kind::keyword:
      if (t.text != "True" && t.text != "False" && t.text != "None") return fail();
      n.kind = node_kind::constant;
      ++pos_;
      return add(n);
    case token_kind::op:
      if (t.text == "(") return parse_paren();
      if (t.text == "[") return parse_list();
      if (t.text == "{") return parse_brace();
      return fail();
    case token_kind::end:
      break;
  }
  return fail();
}

// strings -> STRING {STRING}
// Adjacent literals join; bytes do not join with text, and a formatted literal
// makes the whole row formatted.
std::uint32_t parser::parse_strings() {
  bool any_bytes = false, any_text = false, any_formatted = false;
  std::string value;
  while (tok().kind == token_kind::string) {
    const token& t = tok();
    (t.bytes ? any_bytes : any_text) = true;
    if (t.formatted) {
      any_formatted = true;  // its body is not read further
    } else {
      const std::optional<std::string> decoded =
          decode_string_body(normalise_line_ends(t.body, line_end_buffer_), t.raw, t.bytes);
      if (!decoded) return fail();
      value += *decoded;
    }
    ++pos_;
  }
  if (any_bytes && any_text) return fail();
  node n;
  if (any_formatted) {
    n.kind = node_kind::formatted_string;
    return add(n);
  }
  n.kind = node_kind::string;
  n.bytes = any_bytes;
  n.string_index = static_cast<std::uint32_t>(tree_.strings.size());
  tree_.strings.push_back(std::move(value));
  return add(n);
}

// paren -> '(' ')' | '(' yield_expr ')'
//        | '(' named_expression for_if_clauses ')'
//        | '(' named_expression ')'
//        | '(' star_named_expression ',' [star_named_expression {',' star_named_expression} [',']] ')'
std::uint32_t parser::parse_paren() {
  level_guard guard(*this);
  ++pos_;
  if (accept_op(")")) return add(node_kind::tuple);
  if (is_kw("yield")) {
    const std::uint32_t e = parse_yield();
    expect_op(")");
    return e;
  }
  const std::uint32_t first = parse_star_named_expression();
  const bool starred = kind_of(first) == node_kind::starred;
  if (at_comprehension()) {
    if (starred) return fail();
    const std::uint32_t e = parse_comprehension(node_kind::generator, first);
    expect_op(")");
    return e;
  }
  if (is_op(",")) return parse_display_rest(node_kind::tuple, first, ")");
  if (starred) return fail();  // (*a) is no expression
  expect_op(")");
  return first;  // parentheses keep the value of what they hold
}

// list -> '[' [star_named_expression (for_if_clauses | {',' star_named_expression} [','])] ']'
std::uint32_t parser::parse_list() {
  level_guard guard(*this);
  ++pos_;
  if (accept_op("]")) return add(node_kind::list);
  const std::uint32_t first = parse_star_named_expression();
  if (at_comprehension()) {
    if (kind_of(first) == node_kind::starred) return fail();
    const std::uint32_t e = parse_comprehension(node_kind::list_comp, first);
    expect_op("]");
    return e;
  }
  return parse_display_rest(node_kind::list, first, "]");
}

// brace -> '{' '}'
//        | '{' key_value (for_if_clauses | {',' key_value} [',']) '}'
//        | '{' star_named_expression (for_if_clauses | {',' star_named_expression} [',']) '}'
std::uint32_t parser::parse_brace() {
  level_guard guard(*this);
  ++pos_;
  if (accept_op("}")) return add(node_kind::dict);
  std::uint32_t first;
  bool is_dict;
  if (is_op("**")) {
    is_dict = true;
    first = parse_key_value();
  } else if (is_op("*")) {
    is_dict = false;
    first = parse_star_named_expression();
  } else {
    const bool walrus = tok().kind == token_kind::name && next_tok().kind == token_kind::op &&
                        next_tok().text == ":=";
    const std::uint32_t e = parse_named_expression();
    is_dict = is_op(":");
    if (is_dict) {
      if (walrus) return fail();  // a key is an expression, not an assignment
      ++pos_;
      first = add(node_kind::key_value, e, parse_expression());
    } else {
      first = e;
    }
  }
  if (at_comprehension()) {
    const node_kind k = kind_of(first);
    if (k == node_kind::starred || k == node_kind::double_starred) return fail();
    const std::uint32_t e =
        parse_comprehension(is_dict ? node_kind::dict_comp : node_kind::set_comp, first);
    expect_op("}");
    return e;
  }
  if (!is_dict) return parse_display_rest(node_kind::set, first, "}");
  node_list items;
  append(items, first);
  while (accept_op(",")) {
    if (is_op("}")) break;
    append(items, parse_key_value());
  }
  expect_op("}");
  return add(node_kind::dict, items.first);
}

// key_value -> expression ':' expression | '**' bitwise_or
std::uint32_t parser::parse_key_value() {
  if (accept_op("**")) return add(node_kind::double_starred, parse_binary(bitwise_or_limit));
  const std::uint32_t key = parse_expression();
  expect_op(":");
  const std::uint32_t value = parse_expression();
  return add(node_kind::key_value, key, value);
}

// display_rest -> {',' star_named_expression} [','] closer   (after the first element)
std::uint32_t parser::parse_display_rest(node_kind kind, std::uint32_t first,
                                         std::string_view closer) {
  node_list items;
  append(items, first);
  while (accept_op(",")) {
    if (is_op(closer)) break;
    append(items, parse_star_named_expression());
  }
  expect_op(closer);
  return add(kind, items.first);
}

// for_if_clauses -> {['async'] 'for' targets 'in' disjunction {'if' disjunction}}+
std::uint32_t parser::parse_comprehension(node_kind kind, std::uint32_t element) {
  node_list clauses;
  while (at_comprehension()) {
    accept_kw("async");  // read as a plain 'for'
    expect_kw("for");
    const std::uint32_t target = parse_targets();
    expect_kw("in");
    const std::uint32_t iterable = parse_binary(0);
    node_list conditions;
    while (accept_kw("if")) append(conditions, parse_binary(0));
    append(clauses, add(node_kind::comp_for, target, iterable, conditions.first));
  }
  return add(kind, element, clauses.first);
}

// targets -> target {',' target} [',']
std::uint32_t parser::parse_targets() {
  const std::uint32_t first = parse_target();
  if (!is_op(",")) return first;
  node_list items;
  append(items, first);
  while (accept_op(",")) {
    if (is_kw("in")) break;
    append(items, parse_target());
  }
  return add(node_kind::tuple, items.first);
}

// target -> '*' target | primary   (a name, attribute, subscript, or a
//                                   parenthesised or bracketed list of targets)
std::uint32_t parser::parse_target() {
  if (accept_op("*")) {
    if (is_op("*")) return fail();
    return add(node_kind::starred, parse_target());
  }
  const std::uint32_t e = parse_primary();
  if (!failed_ && !is_target(e)) return fail();
  return e;
}

bool parser::is_target(std::uint32_t index) const {
  const node& n = tree_.nodes[index];
  switch (n.kind) {
    case node_kind::name:
    case node_kind::attribute:
    case node_kind::subscript:
      return true;
    case node_kind::tuple:
    case node_kind::list:
      for (std::uint32_t i = n.first_item(); i != no_node; i = tree_.nodes[i].next) {
        const node& item = tree_.nodes[i];
        if (item.kind == node_kind::starred) {
          if (kind_of(item.operand()) == node_kind::starred || !is_target(item.operand()))
            return false;
        } else if (!is_target(i)) {
          return false;
        }
      }
      return true;
    default:
      return false;
  }
}

// 'lambda' [parameters] ':'   (the head of a lambdef; the first parameter)
// parameters -> parameter {',' parameter} [',']
// parameter -> NAME ['=' expression] | '/' | '*' [NAME] | '**' NAME
// in this order: positional-only ones before '/', then defaults only after
// defaults until the star, at most one star, named ones after a bare star,
// '**' last.
std::uint32_t parser::parse_lambda_parameters() {
  ++pos_;
  node_list params;
  bool seen_slash = false, seen_star = false, bare_star = false, seen_kwargs = false;
  bool seen_default = false;
  int before_star = 0, after_star = 0;
  while (!failed_ && !is_op(":")) {
    if (seen_kwargs) return fail();
    std::string_view name;
    std::uint32_t default_value = no_node;
    if (is_op("/")) {
      if (seen_slash || seen_star || before_star == 0) return fail();
      seen_slash = true;
      name = tok().text;
      ++pos_;
    } else if (accept_op("**")) {
      if (tok().kind != token_kind::name) return fail();
      name = tok().text;
      ++pos_;
      seen_kwargs = true;
    } else if (is_op("*")) {
      if (seen_star) return fail();
      seen_star = true;
      name = tok().text;
      ++pos_;
      if (tok().kind == token_kind::name) {
        name = tok().text;
        ++pos_;
      } else {
        bare_star = true;
      }
    } else if (tok().kind == token_kind::name) {
      name = tok().text;
      ++pos_;
      if (accept_op("=")) {
        // A default may be a lambda with defaults of its own, nested without
        // brackets: past the limit that is no literal, and no failure.
        if (default_level_ == max_nesting) return fail();
        ++default_level_;
        default_value = parse_expression();
        --default_level_;
        if (!seen_star) seen_default = true;
      } else if (!seen_star && seen_default) {
        return fail();  // a parameter without default after one with
      }
      ++(seen_star ? after_star : before_star);
    } else {
      return fail();
    }
    node p = make(node_kind::parameter, default_value);
    p.text = name;
    append(params, add(p));
    if (!accept_op(",")) break;
  }
  if (bare_star && after_star == 0) return fail();  // a bare star needs named parameters
  expect_op(":");
  return params.first;
}

// call -> primary '(' [arguments] ')' | primary '(' named_expression for_if_clauses ')'
// arguments -> argument {',' argument} [',']
// argument -> '*' expression | '**' expression | NAME '=' expression | named_expression
// with positional ones before keywords and no '*' after a '**'.
std::uint32_t parser::parse_call(std::uint32_t callee) {
  level_guard guard(*this);
  ++pos_;
  node_list args;
  bool seen_keyword = false, seen_double_star = false;
  bool first = true;
  while (!failed_ && !is_op(")")) {
    std::uint32_t arg;
    if (accept_op("*")) {
      if (seen_double_star) return fail();
      arg = add(node_kind::starred, parse_expression());
    } else if (accept_op("**")) {
      seen_double_star = true;
      arg = add(node_kind::double_starred, parse_expression());
    } else if (tok().kind == token_kind::name && next_tok().kind == token_kind::op &&
               next_tok().text == "=") {
      const std::string_view name = tok().text;
      pos_ += 2;
      node k = make(node_kind::keyword_argument, parse_expression());
      k.text = name;
      arg = add(k);
      seen_keyword = true;
    } else {
      if (seen_keyword || seen_double_star) return fail();
      arg = parse_named_expression();
      if (first && at_comprehension()) {
        // A generator as the sole argument needs no parentheses of its own.
        append(args, parse_comprehension(node_kind::generator, arg));
        expect_op(")");
        return add(node_kind::call, callee, args.first);
      }
    }
    append(args, arg);
    first = false;
    if (!accept_op(",")) break;
  }
  expect_op(")");
  return add(node_kind::call, callee, args.first);
}

// subscript -> primary '[' slice {',' slice} [','] ']'
std::uint32_t parser::parse_subscript(std::uint32_t object) {
  level_guard guard(*this);
  ++pos_;
  std::uint32_t index = parse_slice();
  if (is_op(",")) {
    node_list items;
    append(items, index);
    while (accept_op(",")) {
      if (is_op("]")) break;
      append(items, parse_slice());
    }
    index = add(node_kind::tuple, items.first);
  }
  expect_op("]");
  return add(node_kind::subscript, object, index);
}

// slice -> [expression] ':' [expression] [':' [expression]] | named_expression | '*' bitwise_or
std::uint32_t parser::parse_slice() {
  if (accept_op("*")) return add(node_kind::starred, parse_binary(bitwise_or_limit));
  std::uint32_t lower = no_node;
  if (!is_op(":")) {
    const bool walrus = tok().kind == token_kind::name && next_tok().kind == token_kind::op &&
                        next_tok().text == ":=";
    lower = parse_named_expression();
    if (!is_op(":")) return lower;
    if (walrus) return fail();
  }
  ++pos_;
  std::uint32_t upper = no_node, step = no_node;
  if (starts_expression()) upper = parse_expression();
  if (accept_op(":") && starts_expression()) step = parse_expression();
  return add(node_kind::slice, lower, upper, step);
}

// yield_expr -> 'yield' 'from' expression | 'yield' [star_expression {',' star_expression} [',']]
std::uint32_t parser::parse_yield() {
  ++pos_;
  if (accept_kw("from")) return add(node_kind::yield_expr, parse_expression());
  if (!starts_expression() && !is_op("*")) return add(node_kind::yield_expr);
  std::uint32_t operand = parse_star_expression();
  if (is_op(",")) {
    node_list items;
    append(items, operand);
    while (accept_op(",")) {
      if (!starts_expression() && !is_op("*")) break;
      append(items, parse_star_expression());
    }
    operand = add(node_kind::tuple, items.first);
  }
  return add(node_kind::yield_expr, operand);
}

}  // namespace

bool parse(const std::vector<token>& tokens, ast& tree, const field_place* place) {
  tree.clear();
  return parser(tokens, tree, place).run();
}

}  // namespace literal
