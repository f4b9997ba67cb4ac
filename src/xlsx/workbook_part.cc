#include "xlsx/package_parts.h"
#include "xlsx/xml_text.h"

namespace xlsx {

namespace {

// A sheet's title as a formula names it: in apostrophes, each apostrophe
// of the title doubled.
std::string quoted_title(std::string_view title) {
  std::string s = "'";
  for (char c : title) {
    if (c == '\'') s += '\'';
    s += c;
  }
  s += '\'';
  return s;
}

}  // namespace

std::string workbook_xml(const std::vector<std::string_view>& titles,
                         const std::vector<std::string>& filter_ranges) {
  std::string s(xml_declaration);
  s += "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
       "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
       "<bookViews><workbookView/></bookViews><sheets>";
  for (std::size_t i = 0; i < titles.size(); ++i) {
    const std::string id = std::to_string(i + 1);
    s += "<sheet name=\"";
    append_escaped_attribute(s, titles[i]);
    s += "\" sheetId=\"";
    s += id;
    s += "\" r:id=\"rId";
    s += id;
    s += "\"/>";
  }
  s += "</sheets>";
  // Each sheet's filter has the hidden name that the format gives the range
  // of an autoFilter, local to its sheet.
  bool names = false;
  for (std::size_t i = 0; i < filter_ranges.size() && i < titles.size(); ++i) {
    if (filter_ranges[i].empty()) continue;
    if (!names) s += "<definedNames>";
    names = true;
    s += "<definedName name=\"_xlnm._FilterDatabase\" localSheetId=\"";
    s += std::to_string(i);
    s += "\" hidden=\"1\">";
    append_escaped_text(s, quoted_title(titles[i]) + "!" + filter_ranges[i]);
    s += "</definedName>";
  }
  if (names) s += "</definedNames>";
  s += "</workbook>";
  return s;
}

}  // namespace xlsx
