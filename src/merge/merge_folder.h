// One merge attempt over a folder.
#pragma once

#include <string>

namespace merge {

// Merges every ".csv" entry of the folder at `csv_files_path` (UTF-8, as the
// user typed it) into a new workbook, one worksheet per file in listing
// order, and saves it in that folder as "<YYYY-MM-DD HHMM>.xlsx" by the local
// clock. Returns the saved workbook's path: the folder, a separator unless
// the folder already ends in one, and the file name. Throws run_error with a
// one-line message on any failure; then nothing is saved.
std::string merge_folder(const std::string& csv_files_path);

}  // namespace merge
