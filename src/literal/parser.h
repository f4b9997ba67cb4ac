// A recursive-descent parser of the general expression grammar.
//
// Why a CSV tool reads lambdas, comprehensions and calls: a field fails the
// merge when a display holds a key or set element that cannot be hashed, but
// only when its whole text is well-formed. `[{[1]}, lambda: 0]` fails, while
// `[{[1]}, lambda 0]` is plain text. So whether a field is plain text can
// hang on any construct of the grammar, however far to the right, and the
// whole grammar must be decided before the literal subset is converted.
#pragma once

#include <vector>

#include "literal/ast.h"
#include "literal/tokenizer.h"
#include "run_error.h"

namespace literal {

// How deeply brackets may nest in one field. Operators never count: runs of
// prefix operators and chains of '**', conditionals and lambdas are read in
// loops, whatever their length.
inline constexpr int max_nesting = 200;

// Parses `tokens` (as tokenize() leaves them, ending with an `end` token) as
// one expression list into `tree` (cleared first), decoding string literals on
// the way. False when the tokens are no well-formed expression, a malformed
// escape and bytes mixed with text included.
// Throws run_error "brackets nested too deeply (more than N levels)", N
// being max_nesting, when brackets nest deeper than that, prefixed by `place`
// when one is given. Lambda defaults that nest deeper than max_nesting
// without brackets make the text no well-formed expression instead: no
// literal, no failure.
bool parse(const std::vector<token>& tokens, ast& tree, const field_place* place);

}  // namespace literal
