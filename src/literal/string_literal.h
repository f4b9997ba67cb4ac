// Escape resolution of string and bytes literals.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace literal {

// What the letters before a literal's opening quote say.
struct string_prefix {
  bool raw = false;        // r: every backslash is kept
  bool bytes = false;      // b: a bytes literal
  bool formatted = false;  // f: a formatted string
};

// Reads a prefix: at most two of the letters u, r, b and f, in either case
// and order, none twice, u only alone and b never with f. nullopt for any
// other text.
std::optional<string_prefix> read_string_prefix(std::string_view letters);

// Resolves one literal's body, the text between its quotes (the tokenizer has
// already found where it ends). `raw` keeps every backslash; `bytes` selects
// the bytes rules (no \u, \U or \N escapes; octal codes modulo 256; a body
// character beyond ASCII makes it no literal). Returns the text as UTF-8
// (a lone surrogate in its three-byte form) or the bytes; nullopt when an
// escape is malformed, which makes the field no literal.
std::optional<std::string> decode_string_body(std::string_view body, bool raw, bool bytes);

}  // namespace literal
