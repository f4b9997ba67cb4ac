/*
 * Works out a file's delimiter from its first bytes. A leading sep= line settles the matter at
 * once; otherwise each candidate found in the head gets a reader of its own over the same bytes,
 * and scores by its largest group of records with equal field counts. Comparing the scores gives a
 * verdict, which the search mode turns into a choice, a warning or an error. No state is kept
 * between calls.
 */
#include "merge/delimiter_search.h"

#include <algorithm>
#include <array>
#include <map>
#include <vector>

#include "merge/input_names.h"
#include "run_error.h"

namespace merge {

namespace {

// How many of the first records `reader` splits into the same number of
// fields, two at least: the most that agree on one count.
std::size_t agreement(std::string_view head, bool whole, csv_reader reader) {
  std::map<std::size_t, std::size_t> records_by_count;
  std::size_t records = 0;
  const auto count = [&] {
    if (reader.field_count() == 0) return;  // a blank line says nothing
    ++records;
    // A one-field record uses up one of the records looked at but scores nothing: a title line and
    // 19 rows of 4 fields give 19.
    if (reader.field_count() > 1) ++records_by_count[reader.field_count()];
  };
  // The limit is tested before each read, so nothing is read past the last record wanted. finish()
  // is reached only after read() has returned false, and a head cut out of a longer file skips it,
  // as its last record may be incomplete.
  try {
    while (records < records_looked_at && reader.read(head)) count();
    if (records < records_looked_at && whole && reader.finish()) count();
  } catch (const run_error&) {
    // The merge reports the failure when it reads the file for good; the
    // records before it are all there is to judge by.
  }
  std::size_t most = 0;
  for (const auto& [fields, agreeing] : records_by_count) most = std::max(most, agreeing);
  return most;
}

// "semicolons", "tabs": a delimiter among the candidates, as prose names it.
std::string_view plural_name(char delimiter) {
  switch (delimiter) {
    case ',': return "commas";
    case ';': return "semicolons";
    case '\t': return "tabs";
    default: return "bars";
  }
}

}  // namespace

std::optional<char> sep_line_delimiter(std::string_view start) {
  if (start.starts_with("\xEF\xBB\xBF")) start.remove_prefix(3);
  // The size test guarantees that the byte after "sep=" exists.
  if (!start.starts_with("sep=") || start.size() < 5) return std::nullopt;
  const std::optional<char> delimiter = delimiter_named(start.substr(4, 1));
  if (!delimiter) return std::nullopt;
  // "sep=;" alone or before a line end counts; "sep=;x" is ordinary data.
  if (start.size() > 5 && start[5] != '\r' && start[5] != '\n') return std::nullopt;
  return delimiter;
}

delimiter_verdict judge_delimiters(std::string_view head, bool whole, const reader_maker& make_reader) {
  std::array<std::size_t, std::size(delimiter_candidates)> scores{};
  for (std::size_t i = 0; i < scores.size(); ++i) {
    // A delimiter that the start of the file does not hold splits nothing.
    const char candidate = delimiter_candidates[i];
    // The byte may occur only inside quotes, in which case the reader still scores it 0.
    if (head.find(candidate) != std::string_view::npos) {
      scores[i] = agreement(head, whole, make_reader(candidate));
    }
  }
  const auto best = std::max_element(scores.begin(), scores.end());  // the first of equals
  delimiter_verdict verdict;
  if (*best == 0) return verdict;
  verdict.delimiter = delimiter_candidates[best - scores.begin()];
  verdict.what = delimiter_verdict::kind::clear;
  for (std::size_t i = 0; i < scores.size(); ++i) {
    // The best is the first of equals, so a rival comes later in the candidates. Twenty records
    // like "1,5;2,5" make 3 fields by comma and 2 by semicolon: both score 20, a tie, since the
    // number of fields carries no weight.
    if (scores[i] == *best && delimiter_candidates[i] != verdict.delimiter) {
      verdict.what = delimiter_verdict::kind::tie;
      verdict.rival = delimiter_candidates[i];
      break;
    }
  }
  return verdict;
}

std::string delimiter_spelling(char delimiter) {
  if (delimiter == '\t') return "tab";
  std::string spelled = "'";
  spelled += printable(std::string_view(&delimiter, 1));
  spelled += '\'';
  return spelled;
}

delimiter_choice choose_delimiter(std::string_view head, bool whole, delimiter_search search,
                                  const reader_maker& make_reader, std::string_view name,
                                  std::string_view path,
                                  const std::function<void(std::string_view)>& warning,
                                  const std::function<void(std::string_view)>& notice) {
  const auto tell = [&](const std::function<void(std::string_view)>& to, std::string_view what) {
    if (to) to(std::string(path) + ": " + std::string(what));
  };
  if (const std::optional<char> named = sep_line_delimiter(head)) {
    if (search == delimiter_search::automatic) {
      tell(notice, "read with --delimiter " + delimiter_spelling(*named) + " (its sep= line)");
    }
    // True makes the caller responsible for dropping the sep= line, which is still in the head.
    return {*named, true};
  }
  if (search == delimiter_search::sep_line) {
    // Only another candidate can earn the hint, and most files hold none:
    // they are not read twice.
    const bool other_candidate = std::ranges::any_of(delimiter_candidates, [&](char c) {
      return c != ',' && head.find(c) != std::string_view::npos;
    });
    if (!warning || !other_candidate) return {};
    const delimiter_verdict verdict = judge_delimiters(head, whole, make_reader);
    // A tie with the comma gives no warning, and even a clear winner only causes a hint: this mode
    // still returns the comma.
    if (verdict.what == delimiter_verdict::kind::clear && verdict.delimiter != ',') {
      const std::string_view kind = plural_name(verdict.delimiter);
      // Dropping the last letter turns "semicolons" into "semicolon", so each plural name must end
      // in a plain "s".
      tell(warning, std::string(kind) + " split the first records better than commas; for " +
                        std::string(kind.substr(0, kind.size() - 1)) + "-separated files use --delimiter " +
                        delimiter_spelling(verdict.delimiter));
    }
    return {};
  }
  const delimiter_verdict verdict = judge_delimiters(head, whole, make_reader);
  switch (verdict.what) {
    case delimiter_verdict::kind::clear:
      tell(notice, "read with --delimiter " + delimiter_spelling(verdict.delimiter) +
                       " (it splits the first records best)");
      return {verdict.delimiter, false};
    case delimiter_verdict::kind::one_column:
      // A file that no candidate splits is accepted as one column, read with the comma.
      tell(notice, "read with --delimiter ',' (none of ',', ';', tab and '|' splits the first "
                   "records: one column)");
      return {};
    case delimiter_verdict::kind::tie:
      break;
  }
  // Only a tie gets here, the other verdicts having returned.
  const field_place whole_file{name, 0, 0, {}, path};
  throw_at(&whole_file, "--delimiter auto cannot tell " + delimiter_spelling(verdict.delimiter) +
                            " from " + delimiter_spelling(verdict.rival) +
                            ": both split the first records equally well; name it with "
                            "--delimiter CHAR");
}

}  // namespace merge
