// How one file is read: in the encoding of the merge, or in its fallback
// where the file turns out not to be UTF-8.
#pragma once

#include <string>
#include <vector>

#include "merge/csv_reader.h"
#include "merge/input_file.h"
#include "merge/merge_folder.h"

namespace merge {

struct file_encoding {
  input_encoding encoding;
  decoding_hints hints;
  bool fell_back = false;  // the file is not UTF-8 and is read in the fallback
};

// The encoding and hints to read `file` with, as `options` say. With a
// fallback (options.fallback_encoding, for `automatic` and `utf_8`), a file
// that can be read twice is read through first, in blocks of `block`, up to
// the first byte that is not UTF-8 (a file that starts with a byte-order
// mark is read by its mark, unread), and is back at its start after. One
// that cannot be read twice keeps the encoding, and its failure says why no
// fallback applied. Throws run_error when the file cannot be read.
file_encoding encoding_for(input_file& file, const merge_options& options, std::vector<char>& block);

}  // namespace merge
