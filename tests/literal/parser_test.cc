// Operator priorities of the parser (src/literal/parser.cc).
#include <string>

#include <gtest/gtest.h>

#include "false_restrict.h"
#include "literal/parser.h"
#include "literal/tokenizer.h"

namespace {

using literal::ast;
using literal::no_node;
using literal::node_kind;

// The operator structure of a tree as nested parentheses: (op left right),
// (op operand), (cmp a op b ...), names and numbers as written, "?" for any
// other node.
FALSE_RESTRICT_BEGIN  // "(" + std::string(n.text)
std::string shape(const ast& tree, std::uint32_t index) {
  // Works on node indices into tree.nodes and calls itself for each operand, so the nesting of the
  // output follows the nesting of the tree.
  const literal::node& n = tree.nodes[index];
  switch (n.kind) {
    case node_kind::name:
    case node_kind::number:
    case node_kind::constant:
      return std::string(n.text);
    case node_kind::unary:
      return "(" + std::string(n.text) + " " + shape(tree, n.a) + ")";
    case node_kind::binary:
      return "(" + std::string(n.text) + " " + shape(tree, n.a) + " " + shape(tree, n.b) + ")";
    case node_kind::await_expr:
      return "(await " + shape(tree, n.a) + ")";
    // The first operand is n.a, and n.b heads a list linked by next, where each link holds an
    // operator and its right operand. A chain thus stays one node: a < b <= c prints as (cmp a < b
    // <= c), unlike (a < b) < c, which nests.
    case node_kind::compare: {
      std::string out = "(cmp " + shape(tree, n.a);
      for (std::uint32_t i = n.b; i != no_node; i = tree.nodes[i].next)
        out += " " + std::string(tree.nodes[i].text) + " " + shape(tree, tree.nodes[i].a);
      return out + ")";
    }
    case node_kind::conditional:
      // The condition is in b, the value when it holds in a, and the other value in c. The
      // condition is printed first, so "a if b else c" becomes (if b a c).
      return "(if " + shape(tree, n.b) + " " + shape(tree, n.a) + " " + shape(tree, n.c) + ")";
    case node_kind::tuple: {
      std::string out = "(tuple";
      // The elements are linked through their own next fields, with no link nodes in between as in
      // a comparison.
      for (std::uint32_t i = n.a; i != no_node; i = tree.nodes[i].next) out += " " + shape(tree, i);
      return out + ")";
    }
    default:
      return "?";
  }
}
FALSE_RESTRICT_END

std::string parse_shape(std::string_view text) {
  std::vector<literal::token> tokens;
  // The two failures get different words, so a row expecting "malformed" also proves that the text
  // was split into tokens and that the parser refused it.
  if (!literal::tokenize(text, tokens)) return "unreadable";
  ast tree;
  if (!literal::parse(tokens, tree, nullptr)) return "malformed";
  return shape(tree, tree.root);
}

// Power binds tighter than a sign on its left but accepts one on its right: -a ** b is -(a ** b),
// and a ** -b is read as written. An operand of arithmetic or of a comparison cannot begin with
// not, so "a == not b" is malformed while "a and not b" is fine. Parentheses shape the tree but
// leave no node, so ((a)) prints as a.
TEST(Parse, OperatorPriorities) {
  const struct {
    std::string_view text;
    std::string_view shape;
  } cases[] = {
      {"a or b and c", "(or a (and b c))"},
      {"a and b or c", "(or (and a b) c)"},
      {"not a and b", "(and (not a) b)"},
      {"not a == b", "(not (cmp a == b))"},
      {"a < b <= c != d", "(cmp a < b <= c != d)"},
      {"a not in b is not c", "(cmp a not in b is not c)"},
      {"a < b | c", "(cmp a < (| b c))"},
      {"a | b ^ c & d", "(| a (^ b (& c d)))"},
      {"a & b << c + d", "(& a (<< b (+ c d)))"},
      {"a + b * c", "(+ a (* b c))"},
      {"a - b - c", "(- (- a b) c)"},
      {"a / b // c % d @ e", "(@ (% (// (/ a b) c) d) e)"},
      {"-a * b", "(* (- a) b)"},
      {"-a ** b", "(- (** a b))"},
      {"a ** -b", "(** a (- b))"},
      {"a ** b ** c", "(** a (** b c))"},
      {"-1+2j", "(+ (- 1) 2j)"},
      {"-(1+2j)", "(- (+ 1 2j))"},
      {"await a ** b", "(** (await a) b)"},
      {"a if b else c if d else e", "(if b a (if d c e))"},
      {"a or b if c or d else e", "(if (or c d) (or a b) e)"},
      {"a, b if c else d,", "(tuple a (if c b d))"},
      {"((a))", "a"},
      {"not not a", "(not (not a))"},
      {"- - a ** b", "(- (- (** a b)))"},
      {"a ** - b ** c", "(** a (- (** b c)))"},
      {"-a ** -b ** -c", "(- (** a (- (** b (- c)))))"},
      {"not -a < b", "(not (cmp (- a) < b))"},
      {"a and not b", "(and a (not b))"},
      {"a < b < c or d < e", "(or (cmp a < b < c) (cmp d < e))"},
      {"(a < b) < c", "(cmp (cmp a < b) < c)"},
      {"a < b + c < d", "(cmp a < (+ b c) < d)"},
      {"a if b else c if d else e if f else g", "(if b a (if d c (if f e g)))"},
      {"- await a", "(- (await a))"},
      {"a + not b", "malformed"},
      {"- not a", "malformed"},
      {"a ** not b", "malformed"},
      {"a +", "malformed"},
      {"a == not b", "malformed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parse_shape(c.text), c.shape);
  }
}

}  // namespace
