#include "merge/typing_rules.h"

#include <cmath>
#include <cstddef>
#include <string>

#include "literal/char_class.h"
#include "literal/number.h"

namespace merge {

namespace {

using literal::is_digit;

// The digits from `i` on; moves `i` past them and returns how many.
std::size_t skip_digits(std::string_view text, std::size_t& i) {
  const std::size_t start = i;
  while (i < text.size() && is_digit(text[i])) ++i;
  return i - start;
}

// The length of the group separator at `i` (< text.size()) in `style`, 0
// when none stands there. A decimal comma is grouped by a point or by
// spaces, in UTF-8.
std::size_t separator_at(std::string_view text, std::size_t i, number_style style) {
  if (style == number_style::thousands_comma) return text[i] == ',' ? 1 : 0;
  switch (text[i]) {
    case '.':
    case ' ':
      return 1;
    case '\xC2':  // U+00A0 NO-BREAK SPACE
      return text.substr(i).starts_with("\xC2\xA0") ? 2 : 0;
    case '\xE2':  // U+202F NARROW NO-BREAK SPACE
      return text.substr(i).starts_with("\xE2\x80\xAF") ? 3 : 0;
    default:
      return 0;
  }
}

// Sets `out` to `value` of kind T, keeping the slot that an earlier field left.
template <class T>
T& set_value(std::optional<literal::field_value>& out) {
  if (!out) out.emplace();
  return out->v.emplace<T>();
}

// The float whose decimal digits, without a sign, are `unsigned_text`.
void set_float(std::optional<literal::field_value>& out, bool negative,
               std::string_view unsigned_text) {
  const double magnitude = literal::float_value(unsigned_text);
  set_value<double>(out) = negative ? -magnitude : magnitude;
}

}  // namespace

std::string_view trim_blanks(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return text.substr(0, 0);
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// number   -> [sign] integer [decimal_mark digit {digit}]
// integer  -> digit {digit} | lead {separator digit digit digit}+
// lead     -> nonzero [digit [digit]]
bool read_styled_number(std::string_view text, number_style style,
                        std::optional<literal::field_value>& out) {
  const char decimal_mark = style == number_style::decimal_comma ? ',' : '.';
  std::size_t i = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) ++i;
  const std::size_t lead_start = i;
  const std::size_t lead = skip_digits(text, i);
  // Digits alone are the field language's, and so is every text that does
  // not begin with a number: most fields end here.
  if (lead == 0 || i == text.size()) return false;
  bool grouped = false;
  if (const std::size_t length = separator_at(text, i, style); length != 0) {
    if (lead > 3 || text[lead_start] == '0') return false;
    const std::string_view separator = text.substr(i, length);
    while (text.substr(i).starts_with(separator)) {
      i += separator.size();
      if (skip_digits(text, i) != 3) return false;
    }
    grouped = true;
  } else if (lead > 1 && text[lead_start] == '0') {
    return false;
  }
  bool fraction = false;
  if (i < text.size() && text[i] == decimal_mark) {
    ++i;
    if (skip_digits(text, i) == 0) return false;
    fraction = true;
  }
  if (i != text.size()) return false;
  // Left to the field language, which reads these forms the same way.
  if (!grouped && (style == number_style::thousands_comma || !fraction)) return false;
  // The digits without separators, and the point before the fraction.
  std::string digits;
  digits.reserve(text.size() - lead_start);
  for (const char c : text.substr(lead_start)) {
    if (is_digit(c)) {
      digits += c;
    } else if (c == decimal_mark) {
      digits += '.';
    }
  }
  if (fraction) {
    set_float(out, negative, digits);
  } else {
    // A first group never begins with 0, so the integer is not zero.
    literal::integer_value& n = set_value<literal::integer_value>(out);
    n.negative = negative;
    n.digits = std::move(digits);
  }
  return true;
}

// plain -> [sign] ('0' | nonzero {digit}) ['.' digit {digit}] [('e'|'E') [sign] digit {digit}]
void read_plain(std::string_view text, std::optional<literal::field_value>& out) {
  if (text == "True" || text == "False") {
    set_value<bool>(out) = text == "True";
    return;
  }
  out.reset();
  std::size_t i = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) ++i;
  const std::size_t start = i;
  const std::size_t whole = skip_digits(text, i);
  if (whole == 0 || (whole > 1 && text[start] == '0')) return;
  bool integer = true;
  if (i < text.size() && text[i] == '.') {
    ++i;
    if (skip_digits(text, i) == 0) return;
    integer = false;
  }
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    if (skip_digits(text, i) == 0) return;
    integer = false;
  }
  if (i != text.size()) return;
  const std::string_view unsigned_text = text.substr(start);
  if (integer) {
    literal::integer_value& n = set_value<literal::integer_value>(out);
    n.digits = unsigned_text;
    n.negative = negative && n.digits != "0";
    return;
  }
  set_float(out, negative, unsigned_text);
  // A float too large for a double would be stored as the text "inf"; its
  // own text says more.
  if (std::isinf(std::get<double>(out->v))) out.reset();
}

bool type_by_options(std::string_view text, const field_typing& typing, converted_field& slot) {
  if (typing.numbers != number_style::field_language &&
      read_styled_number(text, typing.numbers, slot.value)) {
    slot.text = text;
    slot.direct = direct_form::none;
    return true;
  }
  if (type_direct(text, slot)) return true;
  if (!typing.plain) return false;
  read_plain(text, slot.value);
  return true;
}

}  // namespace merge
