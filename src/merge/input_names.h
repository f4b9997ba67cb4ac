// The names by which a user says what the files are: the encoding and the
// delimiter, as the command line spells them. The one place that reads
// them, and that says what each takes when a name is wrong.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "merge/csv_reader.h"

namespace merge {

// An encoding and a name it goes by.
struct encoding_name {
  std::string_view name;  // lower case
  input_encoding encoding;
};

// Every name, in the order in which a message lists them.
inline constexpr encoding_name encoding_names[] = {
    {"ascii", input_encoding::ascii},
    {"utf-8", input_encoding::utf_8},
    {"windows-1252", input_encoding::windows_1252},
    {"latin-1", input_encoding::latin_1},
    {"iso-8859-1", input_encoding::latin_1},
};

// The encoding that `name` names, letters in either case; nullopt for a
// name that encoding_names does not hold.
std::optional<input_encoding> encoding_named(std::string_view name);

// What encoding_named takes: "ascii, utf-8, windows-1252, latin-1 or
// iso-8859-1".
std::string encoding_choices();

// The byte that `value` names as a delimiter: "tab", or one ASCII character
// that cannot be mistaken for a quote or a line end (not the double quote,
// CR, LF or NUL); nullopt for anything else.
std::optional<char> delimiter_named(std::string_view value);

// What delimiter_named takes, and "auto", which the command line reads itself.
inline constexpr std::string_view delimiter_choices =
    "'auto', 'tab' or one ASCII character but the double quote, CR and LF";

}  // namespace merge
