// The package written to standard output (csvmerge -o -), for a pipe or a
// redirection: the bytes of the file that a save would make, in order.
// Nothing else may be written there meanwhile.
#pragma once

#include <string_view>

#include "zip/zip_writer.h"

namespace package {

class standard_output final : public byte_sink {
 public:
  // On Windows, switches standard output to binary mode, so that no byte
  // of the package is taken for a line end.
  standard_output();

  // Throw run_error "cannot write the workbook to standard output: REASON".
  void write(std::string_view data) override;
  // Writes out what is still buffered; a failure throws as write does.
  void finish();
};

}  // namespace package
