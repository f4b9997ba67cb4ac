/*
 * Builds the XML that lists the worksheets, in the order of the titles given.
 */
#include "xlsx/package_parts.h"
#include "xlsx/xml_text.h"

namespace xlsx {

std::string workbook_xml(const std::vector<std::string_view>& titles) {
  std::string s(xml_declaration);
  s += "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
       "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
       "<bookViews><workbookView/></bookViews><sheets>";
  for (std::size_t i = 0; i < titles.size(); ++i) {
    // Counted from 1, so the first title gets sheetId 1 and rId1; the workbook's relationships
    // must give that sheet the same rId.
    const std::string id = std::to_string(i + 1);
    s += "<sheet name=\"";
    append_escaped_attribute(s, titles[i]);
    s += "\" sheetId=\"";
    s += id;
    s += "\" r:id=\"rId";
    s += id;
    s += "\"/>";
  }
  s += "</sheets></workbook>";
  return s;
}

}  // namespace xlsx
