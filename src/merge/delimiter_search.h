// Where a file says, or shows, what separates its fields: a first line
// "sep=X", which spreadsheet applications write and honour, and the field
// counts of its first records read with each common delimiter. The record
// counts decide by agreement: the delimiter under which most records split
// into the same number of fields wins, so that a title or account line
// above the table does not mislead, and a tie decides nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "merge/csv_reader.h"

namespace merge {

// How a file's delimiter is found when none is given.
enum class delimiter_search : std::uint8_t {
  none,      // the comma, always: the dialogue's rule
  // A first line "sep=X" names it and is no row; otherwise the comma, with
  // a warning when another delimiter splits the first records clearly better.
  sep_line,
  // A first line "sep=X", or else the delimiter among the candidates that
  // splits the first records clearly best; a file where none does is refused.
  automatic,
};

// The delimiters that the first records are read with, in the order in
// which messages name them.
inline constexpr char delimiter_candidates[] = {',', ';', '\t', '|'};

// How many records, blank lines not counted, are looked at.
inline constexpr std::size_t records_looked_at = 20;

// The delimiter that a first line of exactly "sep=X" names (after a UTF-8
// byte-order mark, if any), followed by a line end or the end of `start`;
// X is any byte that --delimiter takes. nullopt when `start` begins
// otherwise. `start` is the beginning of a file, as much of it as a block
// holds.
std::optional<char> sep_line_delimiter(std::string_view start);

// A reader of the file with the given delimiter, as the merge would read it.
using reader_maker = std::function<csv_reader(char delimiter)>;

// What the first records say.
struct delimiter_verdict {
  enum class kind : std::uint8_t {
    clear,       // `delimiter` splits them better than every other candidate
    one_column,  // no candidate splits any of them
    tie,         // `delimiter` and `rival` split them equally well
  };
  kind what = kind::one_column;
  char delimiter = ',';
  char rival = ',';
};

// Reads the first records_looked_at records of `head` with each candidate.
// `head` is the start of the file; `whole` says whether it is all of it, so
// that a last line without a line end counts. A record that a candidate
// cannot read ends what that candidate is judged by.
delimiter_verdict judge_delimiters(std::string_view head, bool whole, const reader_maker& make_reader);

// A delimiter as the command line writes it: "tab", or the byte in single
// quotes (';', '|'), made printable.
std::string delimiter_spelling(char delimiter);

// What a file's start decides about its delimiter.
struct delimiter_choice {
  char delimiter = ',';
  bool skip_first_record = false;  // the first record is the "sep=X" line
};

// Chooses the delimiter of the file that `head` begins, by `search` (not
// none), when no delimiter was given. `path` names the file in the lines it
// tells: `warning` the hint of sep_line ("PATH: semicolons split the first
// records better than commas; for semicolon-separated files use
// --delimiter ';'"), `notice` the choice of automatic ("PATH: read with
// --delimiter ';' (it splits the first records best)"); either may be
// empty. Throws run_error at the file when automatic finds no clear choice.
delimiter_choice choose_delimiter(std::string_view head, bool whole, delimiter_search search,
                                  const reader_maker& make_reader, std::string_view name,
                                  std::string_view path,
                                  const std::function<void(std::string_view)>& warning,
                                  const std::function<void(std::string_view)>& notice);

}  // namespace merge
