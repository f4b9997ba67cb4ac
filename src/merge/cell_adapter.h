// The step from typed fields to worksheet cells.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "literal/field_value.h"
#include "run_error.h"
#include "xlsx/workbook.h"

namespace merge {

// How a field's text can become its cell as it stands, with no value in
// between: the commonest numbers are written from their own digits.
enum class direct_form : std::uint8_t {
  none,             // converted as a literal
  integer,          // a decimal integer literal of at most 2^53 in magnitude
                    // ("42", "-7", "0"): its digits
  shortest_number,  // a float literal that xlsx::is_shortest_number accepts
  date,             // with dates: an ISO date, or date and time (iso_dates.h)
};

// The direct form of `text`, a date aside.
direct_form direct_form_of(std::string_view text);

// direct_form::date when `text` is an ISO date, or date and time
// (iso_dates.h), else direct_form::none. No literal is an ISO date, so that
// a date never hides a value.
direct_form date_form_of(std::string_view text);

// One field of a record after conversion.
struct converted_field {
  std::optional<literal::field_value> value;  // nullopt: the text is no literal
  std::string_view text;                      // the field's own text
  // Other than none: the cell is written from the text, unconverted, and
  // `value` is not looked at.
  direct_form direct = direct_form::none;
};

// Appends one cell for `value` to the row being written:
//   integer: a number when |n| <= 2^53 (exact as a double), otherwise a text
//            of its decimal digits with its sign;
//   float: a number; an infinity becomes the text "inf" or "-inf";
//   boolean: a boolean; None: a column without a cell; text: a text;
//   bytes: a text in which byte n stands for the character U+00nn.
// A complex number, an ellipsis or a container ("(1, 2)", a value no cell
// holds) throws run_error at `place` ("a.csv: line 2, field 3: (1, 2): a
// tuple cannot be stored in a cell"); with `kept_as_text`, it is stored as
// the field's own text (place.text) instead, and *kept_as_text counts it.
// A cell that the writer refuses throws run_error at `place` either way.
void append_value(xlsx::sheet_writer sheet, const literal::field_value& value,
                  const field_place& place, std::uint64_t* kept_as_text = nullptr);

// Appends one converted field as the next cell of the row being written,
// at `place` (whose text is field.text). Throws as append_value does.
void append_field(xlsx::sheet_writer sheet, const converted_field& field, const field_place& place,
                  std::uint64_t* kept_as_text = nullptr);

// Starts the next row of `sheet`; throws run_error "a.csv: line 9: a sheet
// holds at most 1048576 rows" (the sheet's limit) when the worksheet is full. `line` is the line
// of `file` on which the record starts, `path` as append_row takes it.
void begin_row(xlsx::sheet_writer sheet, std::string_view file, std::uint64_t line,
               std::string_view path = {});

// Appends `fields` as the next row of `sheet`, field i in column i + 1 (a
// field without a value as its own text). `line` is the line of `file` on
// which the record starts, and `path` the file's path as the command line
// names it (empty: `file`), for messages. Throws run_error as begin_row and
// append_value do.
void append_row(xlsx::sheet_writer sheet, std::span<const converted_field> fields,
                std::string_view file, std::uint64_t line, std::string_view path = {},
                std::uint64_t* kept_as_text = nullptr);

}  // namespace merge
