// The names by which a user says what the files are: the encoding and the
// delimiter, as the command line spells them. The one place that reads
// them, and that says what each takes when a name is wrong.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "merge/input_encoding.h"

namespace merge {

// An encoding and a name it goes by.
struct encoding_name {
  std::string_view name;  // lower case
  input_encoding encoding;
};

// Every name. The first name of an encoding is its own, which messages
// give; those after it are its aliases. Encodings stand in their order.
inline constexpr encoding_name encoding_names[] = {
    {"auto", input_encoding::automatic},
    {"ascii", input_encoding::ascii},
    {"us-ascii", input_encoding::ascii},
    {"utf-8", input_encoding::utf_8},
    {"utf8", input_encoding::utf_8},
    {"utf-16", input_encoding::utf_16},
    {"utf16", input_encoding::utf_16},
    {"utf-16le", input_encoding::utf_16le},
    {"utf16le", input_encoding::utf_16le},
    {"utf-16be", input_encoding::utf_16be},
    {"utf16be", input_encoding::utf_16be},
    {"windows-1250", code_page_encoding(unicode::code_page::windows_1250)},
    {"cp1250", code_page_encoding(unicode::code_page::windows_1250)},
    {"windows-1251", code_page_encoding(unicode::code_page::windows_1251)},
    {"cp1251", code_page_encoding(unicode::code_page::windows_1251)},
    {"windows-1252", code_page_encoding(unicode::code_page::windows_1252)},
    {"cp1252", code_page_encoding(unicode::code_page::windows_1252)},
    {"windows-1253", code_page_encoding(unicode::code_page::windows_1253)},
    {"cp1253", code_page_encoding(unicode::code_page::windows_1253)},
    {"windows-1254", code_page_encoding(unicode::code_page::windows_1254)},
    {"cp1254", code_page_encoding(unicode::code_page::windows_1254)},
    {"windows-1255", code_page_encoding(unicode::code_page::windows_1255)},
    {"cp1255", code_page_encoding(unicode::code_page::windows_1255)},
    {"windows-1256", code_page_encoding(unicode::code_page::windows_1256)},
    {"cp1256", code_page_encoding(unicode::code_page::windows_1256)},
    {"windows-1257", code_page_encoding(unicode::code_page::windows_1257)},
    {"cp1257", code_page_encoding(unicode::code_page::windows_1257)},
    {"windows-1258", code_page_encoding(unicode::code_page::windows_1258)},
    {"cp1258", code_page_encoding(unicode::code_page::windows_1258)},
    {"iso-8859-1", code_page_encoding(unicode::code_page::iso_8859_1)},
    {"iso8859-1", code_page_encoding(unicode::code_page::iso_8859_1)},
    {"latin-1", code_page_encoding(unicode::code_page::iso_8859_1)},
    {"latin1", code_page_encoding(unicode::code_page::iso_8859_1)},
    {"iso-8859-2", code_page_encoding(unicode::code_page::iso_8859_2)},
    {"iso8859-2", code_page_encoding(unicode::code_page::iso_8859_2)},
    {"latin-2", code_page_encoding(unicode::code_page::iso_8859_2)},
    {"latin2", code_page_encoding(unicode::code_page::iso_8859_2)},
    {"iso-8859-15", code_page_encoding(unicode::code_page::iso_8859_15)},
    {"iso8859-15", code_page_encoding(unicode::code_page::iso_8859_15)},
    {"latin-9", code_page_encoding(unicode::code_page::iso_8859_15)},
    {"latin9", code_page_encoding(unicode::code_page::iso_8859_15)},
    {"koi8-r", code_page_encoding(unicode::code_page::koi8_r)},
    {"koi8r", code_page_encoding(unicode::code_page::koi8_r)},
    {"koi8-u", code_page_encoding(unicode::code_page::koi8_u)},
    {"koi8u", code_page_encoding(unicode::code_page::koi8_u)},
    {"mac-roman", code_page_encoding(unicode::code_page::mac_roman)},
    {"macroman", code_page_encoding(unicode::code_page::mac_roman)},
    {"macintosh", code_page_encoding(unicode::code_page::mac_roman)},
    {"mac", code_page_encoding(unicode::code_page::mac_roman)},
    {"ibm850", code_page_encoding(unicode::code_page::ibm_850)},
    {"ibm-850", code_page_encoding(unicode::code_page::ibm_850)},
    {"cp850", code_page_encoding(unicode::code_page::ibm_850)},
};

// The encoding that `name` names, letters in either case; nullopt for a
// name that encoding_names does not hold.
std::optional<input_encoding> encoding_named(std::string_view name);

// The own name of `encoding` ("windows-1252"), as messages give it.
std::string_view encoding_label(input_encoding encoding);

// What encoding_named takes, by the encodings' own names: "auto, ascii,
// utf-8, ..., windows-1250 to windows-1258, ... or ibm850".
std::string encoding_choices();

// The same for the code pages alone: "windows-1250 to windows-1258,
// iso-8859-1, ... or ibm850".
std::string code_page_choices();

// The byte that `value` names as a delimiter: "tab", or one ASCII character
// that cannot be mistaken for a quote or a line end (not the double quote,
// CR, LF or NUL); nullopt for anything else.
std::optional<char> delimiter_named(std::string_view value);

// What delimiter_named takes, and "auto", which the command line reads itself.
inline constexpr std::string_view delimiter_choices =
    "'auto', 'tab' or one ASCII character but the double quote, CR and LF";

}  // namespace merge
