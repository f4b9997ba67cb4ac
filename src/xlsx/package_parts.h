// The fixed parts of the package, each written whole at save time.
//
//   [Content_Types].xml
//   _rels/.rels                     -> xl/workbook.xml
//   xl/workbook.xml                 the sheet titles, in order
//   xl/_rels/workbook.xml.rels      -> worksheets/sheetN.xml, styles.xml
//   xl/styles.xml                   the cell formats (cell_formats.h)
//   xl/sharedStrings.xml            streamed (shared_strings.h); only when
//                                   some cell refers to a shared text
//   xl/worksheets/sheet1.xml ...    streamed (worksheet.h)
//
// Worksheets are numbered 1..n in workbook order at save time; sheet k has
// the relationship id rIdk, the styles part rId(n+1) and the shared strings
// part rId(n+2).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace xlsx {

std::string content_types_xml(std::size_t sheet_count, bool shared_strings);
std::string package_rels_xml();
// With the range of each sheet's header filter ("$A$1:$D$9"; empty for a
// sheet without one), by the sheets' order.
std::string workbook_xml(const std::vector<std::string_view>& titles,
                         const std::vector<std::string>& filter_ranges = {});
std::string workbook_rels_xml(std::size_t sheet_count, bool shared_strings);
class cell_formats;
std::string styles_xml(const cell_formats& formats);

// The cell formats that every style sheet holds beside the default (index
// 0, which a cell without an s attribute has), as the s attribute of a cell
// refers to them: an integer of 12 to 15 digits with every digit (the number
// format "0", where General would show the exponent form), and text wrapped
// at its line breaks.
inline constexpr std::string_view whole_number_style = "1";
inline constexpr std::string_view wrapped_text_style = "2";

// "xl/worksheets/sheetN.xml" for N from 1.
std::string worksheet_part_name(std::size_t number);

inline constexpr std::string_view xml_declaration =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";

}  // namespace xlsx
