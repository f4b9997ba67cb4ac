// Typing of one field's text by the field literal language.
#pragma once

#include <optional>
#include <string_view>

#include "literal/field_value.h"
#include "run_error.h"

namespace literal {

// The value that the whole of `text` denotes, or nullopt when the text is no
// literal (the common case for text fields; never an exception).
// Throws run_error only when a display enters an unhashable key or set
// element, or nests deeper than the parser allows; the message starts with
// `place` when one is given.
std::optional<field_value> convert_field(std::string_view text,
                                         const field_place* place = nullptr);

// The same into `out`, whose value from an earlier field is replaced: a
// caller that converts field after field into the same slots keeps their
// storage instead of building and moving a new value for each.
void convert_field(std::string_view text, const field_place* place,
                   std::optional<field_value>& out);

}  // namespace literal
