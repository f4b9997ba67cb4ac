#include "xlsx/package_parts.h"

namespace xlsx {

// The smallest style sheet that spreadsheet applications accept: one font,
// the two fills every style sheet must start with, one border, and the
// "Normal" cell format that every cell uses by default; then the two cell
// formats of package_parts.h, each the default with one thing changed.
std::string styles_xml() {
  std::string s(xml_declaration);
  s += "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
       "<fonts count=\"1\"><font><sz val=\"11\"/><name val=\"Calibri\"/><family val=\"2\"/>"
       "</font></fonts>"
       "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill>"
       "<fill><patternFill patternType=\"gray125\"/></fill></fills>"
       "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border>"
       "</borders>"
       "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/>"
       "</cellStyleXfs>"
       "<cellXfs count=\"3\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" "
       "xfId=\"0\"/>"
       // Built-in number format 1 is "0": every digit of an integer.
       "<xf numFmtId=\"1\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" "
       "applyNumberFormat=\"1\"/>"
       "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" "
       "applyAlignment=\"1\"><alignment wrapText=\"1\"/></xf></cellXfs>"
       "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/>"
       "</cellStyles>"
       "</styleSheet>";
  return s;
}

}  // namespace xlsx
