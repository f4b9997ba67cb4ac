// The rules of field_typing.h, applied to one field's text.
#pragma once

#include <optional>
#include <string_view>

#include "literal/field_value.h"
#include "merge/cell_adapter.h"
#include "merge/field_typing.h"

namespace merge {

// `text` without the spaces and tabs at either end.
std::string_view trim_blanks(std::string_view text);

// When the whole of `text` is a number in `style` (not field_language) that
// the field language would not read as written: sets `out` to its value, an
// integer or the double nearest to its decimal value (infinity when too
// large), and returns true. Otherwise returns false and leaves `out` as it
// was. Forms: an optional sign (+ or -); then digits, or groups joined by
// one kind of separator throughout; then, optionally, the decimal mark and
// one or more digits. Ungrouped digits of several that begin with 0 make no
// number. Under decimal_comma the text needs a decimal comma or a separator
// (1.5 is left to the language, which reads 1.5); under thousands_comma it
// needs a separator (1234.50 is left to the language, which reads it so).
bool read_styled_number(std::string_view text, number_style style,
                        std::optional<literal::field_value>& out);

// The value of `text` under plain typing, into `out`: a plain decimal number
// (an optional sign, digits that do not begin with 0 unless they are 0
// alone, optionally a point and digits, optionally e or E, a sign and
// digits) is an integer when it has neither point nor exponent and a float
// otherwise; True and False are booleans. Every other text, and a float too
// large for a double, is no value (nullopt): the field keeps its text.
void read_plain(std::string_view text, std::optional<literal::field_value>& out);

// Types `text` by its direct form alone (direct_form_of), into `slot`: true
// when it has one. `slot.text` is `text` either way. The path of every field
// when no option of field_typing is chosen.
inline bool type_direct(std::string_view text, converted_field& slot) {
  slot.text = text;
  // A plain integer, or a float in the form the writer would give its
  // value, goes out as it came in; converting it there and back would make
  // the same text.
  slot.direct = direct_form_of(text);
  if (slot.direct == direct_form::none) return false;
  slot.value.reset();
  return true;
}

// Types `text`, a field's text after trimming, by every rule of `typing`
// that needs no field language, into `slot`: a styled number, a direct
// form, and everything under plain typing. Returns false when the field
// language must decide; `slot.text` is `text` either way.
bool type_by_options(std::string_view text, const field_typing& typing, converted_field& slot);

}  // namespace merge
