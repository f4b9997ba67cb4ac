/*
 * Builds the package's content type list as one string: fixed entries first, then an override for
 * each sheet from 1 to sheet_count, named through worksheet_part_name().
 */
#include "xlsx/package_parts.h"

namespace xlsx {

std::string content_types_xml(std::size_t sheet_count, bool shared_strings) {
  std::string s(xml_declaration);
  s += "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
       "<Default Extension=\"rels\" "
       "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
       "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
       "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/"
       "vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
       "<Override PartName=\"/xl/styles.xml\" ContentType=\"application/"
       "vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>";
  // The same flag must go to workbook_rels_xml(), or one list would name sharedStrings.xml and the
  // other not.
  if (shared_strings) {
    s += "<Override PartName=\"/xl/sharedStrings.xml\" ContentType=\"application/"
         "vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/>";
  }
  for (std::size_t i = 1; i <= sheet_count; ++i) {
    // An override's part name starts with a slash, which worksheet_part_name() leaves out: sheet 2
    // gives /xl/worksheets/sheet2.xml.
    s += "<Override PartName=\"/";
    s += worksheet_part_name(i);
    s += "\" ContentType=\"application/"
         "vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>";
  }
  s += "</Types>";
  return s;
}

std::string worksheet_part_name(std::size_t number) {
  return "xl/worksheets/sheet" + std::to_string(number) + ".xml";
}

}  // namespace xlsx
