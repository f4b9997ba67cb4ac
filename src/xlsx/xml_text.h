// Text for the XML parts: checking cell text and escaping it.
//
// XML 1.0 cannot carry most C0 controls nor U+FFFE and U+FFFF, so those are
// written in the spreadsheet format's own escape _xHHHH_. Readers undo that
// escape wherever the pattern appears, so an underscore that already starts
// such a pattern in the text is itself written as _x005F_.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "xlsx/status.h"

namespace xlsx {

// What a scan of a cell text found.
struct text_scan {
  status result = status::ok;
  bool plain = true;         // nothing to escape: the bytes go out as they are
  bool outer_space = false;  // starts or ends with white space
  bool line_break = false;   // holds a LF or a CR: shown on several lines
  bool ascii = true;         // every byte below 0x80: one character each
};

// Checks that `utf8` is well-formed UTF-8 without surrogates and at most
// max_text_length UTF-16 code units long, and whether it needs escaping.
text_scan scan_text(std::string_view utf8);

// Appends element content: & < > as entities, CR as &#13; (a raw CR would
// be read back as LF), and the _xHHHH_ escapes. Requires a text that
// scan_text accepted.
void append_escaped_text(std::string& out, std::string_view utf8);

// Appends a <t> element holding `utf8`, whose scan is `scan`: escaped only
// when the scan found something to escape, and marked to keep its outer
// white space when it has any.
void append_t_element(std::string& out, std::string_view utf8, const text_scan& scan);

// Appends a double-quoted attribute value's content: as element content,
// plus " and, since attribute values have their white space normalised,
// tab and LF as character references.
void append_escaped_attribute(std::string& out, std::string_view utf8);

// UTF-16 code units of well-formed UTF-8.
std::size_t utf16_length(std::string_view utf8);

}  // namespace xlsx
