/*
 * Builds two relationship parts as strings through add_relationship(): one leads from the package
 * to the workbook, the other from the workbook to its sheets, styles and optional shared strings.
 */
#include "xlsx/package_parts.h"

namespace xlsx {

namespace {

constexpr std::string_view relationships_open =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
constexpr std::string_view type_base =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// Nothing is escaped here, so type and target must hold no XML special characters.
void add_relationship(std::string& s, std::size_t id, std::string_view type,
                      std::string_view target) {
  s += "<Relationship Id=\"rId";
  s += std::to_string(id);
  s += "\" Type=\"";
  s += type_base;
  s += type;
  s += "\" Target=\"";
  s += target;
  s += "\"/>";
}

}  // namespace

std::string package_rels_xml() {
  std::string s(xml_declaration);
  s += relationships_open;
  add_relationship(s, 1, "officeDocument", "xl/workbook.xml");
  s += "</Relationships>";
  return s;
}

std::string workbook_rels_xml(std::size_t sheet_count, bool shared_strings) {
  std::string s(xml_declaration);
  s += relationships_open;
  for (std::size_t i = 1; i <= sheet_count; ++i) {
    // Targets resolve against the workbook's folder, so this must equal worksheet_part_name(i)
    // without its leading xl/.
    add_relationship(s, i, "worksheet", "worksheets/sheet" + std::to_string(i) + ".xml");
  }
  // With 3 sheets the styles take rId4 and the shared strings rId5, so no id repeats.
  add_relationship(s, sheet_count + 1, "styles", "styles.xml");
  if (shared_strings) {
    add_relationship(s, sheet_count + 2, "sharedStrings", "sharedStrings.xml");
  }
  s += "</Relationships>";
  return s;
}

}  // namespace xlsx
