// One merge attempt over a folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "merge/csv_reader.h"
#include "merge/delimiter_search.h"
#include "merge/field_typing.h"
#include "run_error.h"

namespace merge {

// How far a merge has come, told to merge_options::progress.
struct merge_progress {
  enum class stage { reading, saving };
  stage now = stage::reading;
  std::string_view file;            // the CSV file being read, as listed
  std::size_t file_number = 0;      // from 1; while saving, the number of files read
  std::size_t file_count = 0;       // ".csv" entries of the folder
  std::uint64_t bytes_read = 0;     // of all the ".csv" entries, so far
  std::uint64_t bytes_total = 0;    // their sizes when the folder was listed
};

// Files are read in blocks of this many bytes: large enough that reading
// costs few system calls, small enough to stay in cache while the reader
// walks it. Progress is told once per block.
inline constexpr std::size_t read_block_size = 256 * 1024;

// The way through for a field that fails as a tuple, its text a number with
// a decimal comma ("-850,00", "1.234,56") or with thousands commas
// ("1,234.50"), which the field language reads as a tuple: the option that
// reads it so, said after the failure. Views of texts that outlive the
// merge; empty: nothing is said.
struct typing_hints {
  std::string_view decimal_comma;
  std::string_view thousands_comma;
};

struct merge_options {
  // Where to save, UTF-8, instead of the time-stamped name in the folder.
  // Its folder must exist, and it must not name a folder itself.
  std::string output_path;
  // Called when a file is opened, after each block that is read (of
  // read_block_size), and once before the save. It runs on the merging
  // thread and should return quickly.
  std::function<void(const merge_progress&)> progress;
  // What the bytes of every file are.
  input_encoding encoding = input_encoding::ascii;
  // With `automatic` or `utf_8`: a code page in which a file that is not
  // UTF-8 is read instead. Each file is read through once before its first
  // row to decide; one that starts with a byte-order mark is read by its
  // mark. An input that cannot be read twice (a pipe) is read as UTF-8, and
  // a byte that is not fails it with a message that says why.
  std::optional<input_encoding> fallback_encoding;
  // Told, before such a file is read, the file (its path as given, or
  // joined to the folder given) and the name of the fallback.
  std::function<void(std::string_view file, std::string_view encoding)> read_as;
  // What a failure to decode adds to name the way through (csv_reader.h);
  // views of texts that outlive the merge.
  decoding_hints hints;
  // What the failure of a field adds when its text reads as a number of a
  // number_style the merge does not read (typing_hints below).
  typing_hints hints_for_numbers;
  // The byte between fields (any ASCII byte but the double quote, CR and
  // LF); none to find it as `find_delimiter` says.
  std::optional<char> delimiter;
  // Without a delimiter: how each file's is found (delimiter_search.h). The
  // default is the comma alone.
  delimiter_search find_delimiter = delimiter_search::none;
  // Told one line of text, without a line end, for each file that looks
  // separated by something else than the comma, when the search is
  // sep_line: another candidate splits its first records clearly better.
  // The merge goes on as ever. Empty: no such hints.
  std::function<void(std::string_view)> warning;
  // Told one line of text, without a line end, about a file that the merge
  // read as the rules say, but perhaps not as its writer meant: a quoted
  // field that no quote closes runs to the end of the file ("PATH:LINE: a
  // quoted field opened here runs to the end of the file", LINE being the
  // line of its opening quote); the delimiter that an automatic search
  // chose. The merge goes on. Empty: no such lines.
  std::function<void(std::string_view)> notice;
  // How fields are typed beyond the field language: numbers as a country
  // writes them, plain typing, trimmed blanks. The defaults type by the
  // language alone.
  field_typing typing;
  // A field whose value no cell can hold (a tuple, list, set or dict, a
  // complex number, the ellipsis) is stored as its own text instead of
  // failing the merge. Other failures, a field's included, still fail it.
  bool keep_text = false;
  // With keep_text: told, after each file that held such fields, the file
  // (its path as given, or joined to the folder given) and how many there were.
  std::function<void(std::string_view file, std::uint64_t fields)> kept_as_text;
  // The first row of every sheet is a header: bold, frozen in place, with
  // filter buttons (xlsx::sheet_layout).
  bool header = false;
  // A file with more rows than a sheet holds goes on in further sheets
  // (file_sheets.h) instead of failing the merge; with header, each starts
  // with the file's first record again.
  bool split_rows = false;
  // A field whose whole text is an ISO date, or date and time, of the forms
  // of iso_dates.h becomes a date cell; every other field is typed as ever.
  bool dates = false;
  // With dates: told, after each file that gave date cells, the file (as
  // for kept_as_text) and how many cells.
  std::function<void(std::string_view file, std::uint64_t cells)> date_cells;
  // The sheets follow the natural order of the files' names
  // (natural_order.h) instead of the folder's listing or the order given.
  bool sort = false;
  // The rows a sheet takes, for tests; 0: sheet_row_limit() (file_sheets.h).
  std::uint32_t row_limit = 0;
};

// Merges every ".csv" entry of the folder at `csv_files_path` (UTF-8, as the
// user typed it) into a new workbook, one worksheet per file in listing
// order, and saves it in that folder as "<YYYY-MM-DD HHMM>.xlsx" by the local
// clock. Returns the saved workbook's path: the folder, a separator unless
// the folder already ends in one, and the file name. Throws run_error with a
// one-line message on any failure; then nothing is saved.
// With `options`, the workbook goes to options.output_path when one is given
// (checked before any file is read), and progress is reported.
std::string merge_folder(const std::string& csv_files_path, const merge_options& options = {});

// The name of a FILE that stands for standard input, and of the output
// path that stands for standard output.
inline constexpr std::string_view standard_input_name = "-";
inline constexpr std::string_view standard_output_name = "-";

// Merges the files at `files` (UTF-8, as given), in that order, one
// worksheet each, whatever their names end in: a file named on purpose is
// read, a named pipe or a device too; standard_input_name reads standard
// input, into a worksheet titled "stdin" (and named so in messages). Each title is the file's name less its extension, as for the
// entries of a folder. Saves to options.output_path, or as
// "<YYYY-MM-DD HHMM>.xlsx" in the folder of the first file (the part of its
// path up to the last separator, as given). Otherwise as merge_folder.
std::string merge_files(const std::vector<std::string>& files, const merge_options& options = {});

// What one merge reads and where it saves: the one description of a merge,
// which the dialogue and the command line both fill in.
struct merge_request {
  std::string folder;               // a folder whose ".csv" entries are merged,
  std::vector<std::string> files;   // or, when this is not empty, these files
  merge_options options;
};

// merge_folder or merge_files, as `request` says.
std::string run_merge(const merge_request& request);

// Reads and converts every file of `request` exactly as run_merge does, but
// saves nothing and goes on after a failure: `failure` is told each one, in
// the order met. A field that fails leaves the rest of its record to be
// read; a failure that ends a file (it cannot be opened or read, a byte that
// cannot be decoded, a field or record beyond the limits, a full worksheet)
// goes on with the next file. A chosen output path that no save could use,
// or that is one of the inputs, and nothing to merge, are failures too.
// Returns the number of files; throws run_error only when the folder cannot
// be listed.
std::size_t run_check(const merge_request& request,
                      const std::function<void(const run_error&)>& failure);

// Async-signal-safe: removes the temporary file of a save under way, if any,
// so that an interrupt handler that ends the program at once leaves no
// workbook half written in the user's folder.
void remove_pending_temporary_file() noexcept;

}  // namespace merge
