#include "xlsx/cell_formats.h"

#include <cassert>
#include <string>

namespace xlsx {

cell_formats::cell_formats() {
  // The formats of every workbook, at the indices the style sheet has
  // always given them.
  by_bits_[0] = {"", " t=\"s\"", " t=\"inlineStr\"", " t=\"b\""};
  order_.push_back(0);
  assign(format::whole_number);
  assign(format::wrapped);
  assert(order_.size() == 3);
}

void cell_formats::assign(format_bits bits) {
  assert(bits < format::combinations && by_bits_[bits].shared.empty());
  std::string plain = " s=\"" + std::to_string(order_.size()) + "\"";
  by_bits_[bits] = {plain, plain + " t=\"s\"", plain + " t=\"inlineStr\"", plain + " t=\"b\""};
  order_.push_back(bits);
}

}  // namespace xlsx
