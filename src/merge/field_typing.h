// How the command line may type fields beyond the field language: numbers
// written as a country writes them, plain typing for data that is not
// written in the field language, and blanks trimmed around fields. These
// are readings of CSV data that a user chooses, not forms of the language,
// so they belong to the merge (typing_rules.h applies them); the dialogue
// types every field by the language alone.
#pragma once

#include <cstdint>

namespace merge {

// How numbers may be written besides the field language's forms. Groups of
// digits are always of three, after a first group of one to three digits
// that does not begin with 0.
enum class number_style : std::uint8_t {
  field_language,  // the field language's numbers alone
  // A decimal comma, and a point or a space (U+0020, U+00A0 or U+202F)
  // between groups: 3,50  -11,00  1.234,56  1 234,56  1.234 (1234).
  decimal_comma,
  // A decimal point, and commas between groups: 1,234.50  1,234,567.
  thousands_comma,
};

struct field_typing {
  number_style numbers = number_style::field_language;
  // A field is a number only when it is a plain decimal number, a boolean
  // when it is True or False, and its own text otherwise: no other form of
  // the field language is read, so no field fails for its value.
  bool plain = false;
  // Spaces and tabs around a field are dropped before it is typed and stored.
  bool trim = false;
};

}  // namespace merge
