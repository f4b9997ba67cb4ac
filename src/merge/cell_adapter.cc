#include "merge/cell_adapter.h"

#include <cmath>
#include <string>
#include <type_traits>

#include "literal/number.h"
#include "merge/iso_dates.h"
#include "xlsx/number_text.h"
#include "unicode/utf8.h"

namespace merge {

namespace {

// 2^53: every integer up to it in magnitude is exact in a double.
constexpr std::string_view largest_exact_digits = "9007199254740992";

bool fits_double_exactly(std::string_view digits) {
  if (digits.size() != largest_exact_digits.size()) {
    return digits.size() < largest_exact_digits.size();
  }
  return digits <= largest_exact_digits;  // same length: compares as numbers
}

// A cell the writer refused fails the merge at the field's place.
void throw_unless_ok(xlsx::status s, const field_place& place) {
  if (s != xlsx::status::ok) throw_at(&place, xlsx::describe(s));
}

// A row the sheet refused. A test may give sheets fewer rows: the message
// says the sheet's own limit.
[[noreturn, gnu::noinline]] void refuse_row(xlsx::sheet_writer sheet, xlsx::status s,
                                            const field_place& record) {
  throw_at(&record, s == xlsx::status::too_many_rows ? xlsx::rows_limit_text(sheet.row_limit())
                                                     : std::string(xlsx::describe(s)));
}

[[noreturn]] void refuse(const literal::field_value& value, const field_place& place) {
  std::string_view kind = literal::kind_name(value);
  std::string what = kind.find_first_of("aeiou") == 0 ? "an " : "a ";
  what += kind;
  what += " cannot be stored in a cell";
  throw_at(&place, what);
}

void append_integer(xlsx::sheet_writer sheet, const literal::integer_value& n,
                    const field_place& place) {
  std::string decimal;
  if (n.hex) {
    // A value this long could only become a text of its decimal digits,
    // longer than a cell holds: refused as such, without the conversion,
    // which takes seconds for a field-sized literal.
    const std::uint64_t shortest = literal::min_decimal_length(literal::hex_bit_length(n.digits));
    if (shortest + (n.negative ? 1 : 0) > xlsx::max_text_length) {
      throw_unless_ok(xlsx::status::text_too_long, place);
    }
    decimal = literal::decimal_digits(n);
  }
  const std::string_view digits = n.hex ? std::string_view(decimal) : std::string_view(n.digits);
  if (fits_double_exactly(digits)) {
    // The digits are already the number's text: no round trip through a double.
    throw_unless_ok(sheet.add_integer(n.negative, digits), place);
    return;
  }
  // Beyond 2^53 a number cell would round; the digits keep the value exact.
  std::string text;
  text.reserve(digits.size() + 1);
  if (n.negative) text += '-';
  text += digits;
  throw_unless_ok(sheet.add_text(text), place);
}

// Out of line, so that the commoner cells' path stays as short as it was.
[[gnu::noinline]] void append_date(xlsx::sheet_writer sheet, std::string_view text,
                                   const field_place& place) {
  throw_unless_ok(sheet.add_date(*iso_date_time(text)), place);
}

void append_bytes(xlsx::sheet_writer sheet, const literal::bytes_value& b,
                  const field_place& place) {
  // Byte n as U+00nn: one UTF-8 byte below 0x80, two from there on.
  std::string text;
  text.reserve(b.bytes.size() * 2);
  for (char ch : b.bytes) unicode::append_utf8(text, static_cast<unsigned char>(ch));
  throw_unless_ok(sheet.add_text(text), place);
}

}  // namespace

void append_value(xlsx::sheet_writer sheet, const literal::field_value& value,
                  const field_place& place, std::uint64_t* kept_as_text) {
  std::visit(
      [&](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, literal::integer_value>) {
          append_integer(sheet, v, place);
        } else if constexpr (std::is_same_v<T, double>) {
          // No cell holds an infinity; NaN never comes out of a literal.
          if (std::isinf(v)) {
            throw_unless_ok(sheet.add_text(v < 0 ? "-inf" : "inf"), place);
          } else {
            throw_unless_ok(sheet.add_number(v), place);
          }
        } else if constexpr (std::is_same_v<T, bool>) {
          throw_unless_ok(sheet.add_boolean(v), place);
        } else if constexpr (std::is_same_v<T, literal::none_value>) {
          throw_unless_ok(sheet.add_empty(), place);
        } else if constexpr (std::is_same_v<T, literal::text_value>) {
          throw_unless_ok(sheet.add_text(v.utf8), place);
        } else if constexpr (std::is_same_v<T, literal::bytes_value>) {
          append_bytes(sheet, v, place);
        } else {
          static_assert(std::is_same_v<T, literal::complex_value> ||
                        std::is_same_v<T, literal::ellipsis_value> ||
                        std::is_same_v<T, literal::container_value>);
          if (!kept_as_text) refuse(value, place);
          throw_unless_ok(sheet.add_text(place.text), place);
          ++*kept_as_text;
        }
      },
      value.v);
}

direct_form date_form_of(std::string_view text) {
  return may_be_iso_date(text) && iso_date_time(text) ? direct_form::date : direct_form::none;
}

direct_form direct_form_of(std::string_view text) {
  const std::size_t sign = !text.empty() && text[0] == '-' ? 1 : 0;
  std::size_t i = sign;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
  const std::size_t digits = i - sign;
  if (digits == 0) return direct_form::none;
  if (i == text.size()) {
    // A leading zero makes no integer literal, except in "0" itself.
    if (digits > 1 && text[sign] == '0') return direct_form::none;
    return fits_double_exactly(text.substr(sign)) ? direct_form::integer : direct_form::none;
  }
  return text[i] == '.' && xlsx::is_shortest_number(text) ? direct_form::shortest_number
                                                          : direct_form::none;
}

void append_field(xlsx::sheet_writer sheet, const converted_field& field, const field_place& place,
                  std::uint64_t* kept_as_text) {
  if (field.direct == direct_form::integer) {
    // "-0" is the integer 0, which add_integer writes without its sign.
    const bool negative = field.text[0] == '-';
    throw_unless_ok(sheet.add_integer(negative, field.text.substr(negative ? 1 : 0)), place);
  } else if (field.direct == direct_form::shortest_number) {
    throw_unless_ok(sheet.add_shortest_number(field.text), place);
  } else if (field.direct == direct_form::date) {
    append_date(sheet, field.text, place);
  } else if (field.value) {
    append_value(sheet, *field.value, place, kept_as_text);
  } else {
    throw_unless_ok(sheet.add_text(field.text), place);
  }
}

void begin_row(xlsx::sheet_writer sheet, std::string_view file, std::uint64_t line,
               std::string_view path) {
  if (xlsx::status s = sheet.begin_row(); s != xlsx::status::ok) {
    refuse_row(sheet, s, {.file = file, .line = line, .path = path});
  }
}

void append_row(xlsx::sheet_writer sheet, std::span<const converted_field> fields,
                std::string_view file, std::uint64_t line, std::string_view path,
                std::uint64_t* kept_as_text) {
  begin_row(sheet, file, line, path);
  field_place place{.file = file, .line = line, .path = path};
  for (const converted_field& field : fields) {
    ++place.field;
    place.text = field.text;
    append_field(sheet, field, place, kept_as_text);
  }
  sheet.end_row();
}

}  // namespace merge
