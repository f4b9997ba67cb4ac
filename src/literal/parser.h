// A recursive-descent parser of the general expression grammar.
#pragma once

#include <vector>

#include "literal/ast.h"
#include "literal/tokenizer.h"
#include "run_error.h"

namespace literal {

// How deeply brackets and operators may nest in one field.
inline constexpr int max_nesting = 200;

// Parses `tokens` (as tokenize() leaves them, ending with an `end` token) as
// one expression list into `tree` (cleared first), decoding string literals on
// the way. False when the tokens are no well-formed expression, a malformed
// escape and bytes mixed with text included.
// Throws run_error "nested too deeply (more than 200 levels)" when brackets or
// operators nest deeper than max_nesting, prefixed by `place` when one is given.
bool parse(const std::vector<token>& tokens, ast& tree, const field_place* place);

}  // namespace literal
