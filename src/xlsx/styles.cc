#include <string>

#include "xlsx/cell_formats.h"
#include "xlsx/package_parts.h"

namespace xlsx {

namespace {

// The regular font, and the bold one a header row needs.
constexpr std::string_view regular_font =
    "<font><sz val=\"11\"/><name val=\"Calibri\"/><family val=\"2\"/></font>";
constexpr std::string_view bold_font =
    "<font><b/><sz val=\"11\"/><name val=\"Calibri\"/><family val=\"2\"/></font>";

std::uint32_t number_format_id(format_bits bits) {
  switch (bits & format::number_mask) {
    case format::whole_number:
      return 1;  // built in: "0", every digit of an integer
    case format::date:
      return date_format_id;
    case format::date_time:
      return date_time_format_id;
    default:
      return 0;  // General
  }
}

void append_xf(std::string& s, format_bits bits) {
  s += "<xf numFmtId=\"";
  s += std::to_string(number_format_id(bits));
  s += bits & format::bold ? "\" fontId=\"1\"" : "\" fontId=\"0\"";
  s += " fillId=\"0\" borderId=\"0\" xfId=\"0\"";
  if (bits & format::number_mask) s += " applyNumberFormat=\"1\"";
  if (bits & format::bold) s += " applyFont=\"1\"";
  if (bits & format::wrapped) s += " applyAlignment=\"1\"";
  if (bits & format::quote_prefix) s += " quotePrefix=\"1\"";
  s += bits & format::wrapped ? "><alignment wrapText=\"1\"/></xf>" : "/>";
}

}  // namespace

// The smallest style sheet that spreadsheet applications accept: one font,
// the two fills every style sheet must start with, one border, and the
// "Normal" cell format that every cell uses by default; then the cell
// formats of `formats`, each the default with a few things changed. The
// bold font and the custom number formats are there only when a format
// uses them.
std::string styles_xml(const cell_formats& formats) {
  const std::basic_string_view<format_bits> in_order = formats.in_order();
  bool bold = false, date = false, date_time = false;
  for (const format_bits bits : in_order) {
    bold = bold || (bits & format::bold) != 0;
    date = date || (bits & format::number_mask) == format::date;
    date_time = date_time || (bits & format::number_mask) == format::date_time;
  }
  std::string s(xml_declaration);
  s += "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
  if (date || date_time) {
    s += date && date_time ? "<numFmts count=\"2\">" : "<numFmts count=\"1\">";
    if (date) {
      s += "<numFmt numFmtId=\"" + std::to_string(date_format_id) +
           "\" formatCode=\"yyyy-mm-dd\"/>";
    }
    if (date_time) {
      s += "<numFmt numFmtId=\"" + std::to_string(date_time_format_id) +
           "\" formatCode=\"yyyy-mm-dd hh:mm:ss\"/>";
    }
    s += "</numFmts>";
  }
  s += bold ? "<fonts count=\"2\">" : "<fonts count=\"1\">";
  s += regular_font;
  if (bold) s += bold_font;
  s += "</fonts>"
       "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill>"
       "<fill><patternFill patternType=\"gray125\"/></fill></fills>"
       "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border>"
       "</borders>"
       "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/>"
       "</cellStyleXfs>"
       "<cellXfs count=\"";
  s += std::to_string(in_order.size());
  s += "\">";
  for (const format_bits bits : in_order) append_xf(s, bits);
  s += "</cellXfs>"
       "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/>"
       "</cellStyles>"
       "</styleSheet>";
  return s;
}

}  // namespace xlsx
