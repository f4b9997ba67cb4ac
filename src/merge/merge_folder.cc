// One merge attempt: list the folder's ".csv" entries, or take the files
// given, read each record by record into a worksheet of its own, and save
// the workbook in the folder, beside the first file or where the options
// say. A check reads and converts the same way, reports every failure and
// saves nothing. Until the save the rows wait compressed in an unnamed
// temporary file, so a failed attempt leaves nothing in any folder.
#include "merge/merge_folder.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "literal/convert.h"
#include "merge/cell_adapter.h"
#include "merge/csv_reader.h"
#include "merge/delimiter_search.h"
#include "merge/file_encoding.h"
#include "merge/file_identity.h"
#include "merge/file_names.h"
#include "merge/file_sheets.h"
#include "merge/input_file.h"
#include "merge/input_names.h"
#include "merge/natural_order.h"
#include "merge/typing_rules.h"
#include "run_error.h"
#include "xlsx/number_text.h"
#include "xlsx/workbook.h"

namespace merge {

namespace {

namespace fs = std::filesystem;

// The folder's entries, in the order the file system gives them.
std::vector<fs::path> list_folder(const std::string& csv_files_path) {
  std::vector<fs::path> entries;
  std::error_code ec;
  fs::directory_iterator it(path_from_utf8(csv_files_path), ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    entries.push_back(it->path());
  }
  if (ec) {
    throw run_error("cannot list the folder " + printable(csv_files_path) + ": " + ec.message());
  }
  return entries;
}

// One file to read: where it is, its worksheet's title, and how messages
// name it. A name may hold a line break or bytes that are no UTF-8, and
// messages must stay one readable line, so both names are printable.
struct input {
  fs::path path;           // empty for standard input
  std::string title;       // the name less its extension
  std::string shown_name;  // the file's name
  std::string shown_path;  // its path as given, or joined to the folder as given
  input_file::kinds allowed = input_file::kinds::regular;
};

input input_at(fs::path path, std::string_view title, std::string_view name, std::string_view given,
               input_file::kinds allowed = input_file::kinds::regular) {
  return {std::move(path), std::string(title), printable(name), printable(given), allowed};
}

// The ".csv" entries of a folder, in listing order.
std::vector<input> csv_entries(const std::string& csv_files_path) {
  std::vector<input> inputs;
  for (fs::path& entry : list_folder(csv_files_path)) {
    std::string name = utf8_from_path(entry.filename());
    split_name split = file_split(name);
    if (split.extension != ".csv") continue;
    inputs.push_back(input_at(entry, split.stem, name, join_path(csv_files_path, name)));
  }
  return inputs;
}

// The files given, in order; a file named on purpose may be a pipe, and
// standard_input_name stands for standard input.
std::vector<input> named_files(const std::vector<std::string>& files) {
  std::vector<input> inputs;
  for (const std::string& given : files) {
    if (given == standard_input_name) {
      inputs.push_back(input_at({}, "stdin", "stdin", "stdin"));
      continue;
    }
    fs::path path = path_from_utf8(given);
    const std::string name = utf8_from_path(path.filename());
    inputs.push_back(input_at(std::move(path), file_split(name).stem, name, given, input_file::kinds::any));
  }
  return inputs;
}

// Saving over a file that the merge reads would lose that file's data, also
// when the output reaches it through a link or another spelling of its path;
// and a workbook named like a CSV file would be read as one by the next
// merge of its folder. Checked before anything is read.
void check_output_is_no_input(const std::string& outpath, const std::vector<input>& inputs) {
  if (outpath == standard_output_name) return;
  if (const std::optional<file_identity> output = identity_of(path_from_utf8(outpath))) {
    for (const input& file : inputs) {
      if (identity_of(file.path) == output) {
        throw save_error(outpath, "it is one of the files to merge (" + file.shown_path +
                                      "); nothing was read or saved");
      }
    }
  }
  if (is_csv_name(outpath)) {
    throw save_error(outpath,
                     "a workbook is no CSV file, and a merge of its folder would read it as one; "
                     "give a name that ends in .xlsx");
  }
}

// Tells the caller's progress callback how far the merge has come. Called
// once per block, not per byte or record, so it costs nothing that shows.
class progress_report {
 public:
  explicit progress_report(const std::function<void(const merge_progress&)>& callback)
      : callback_(callback) {}

  // Counts the files to read and adds up their sizes; a file whose size
  // cannot be had (a folder named x.csv) counts as empty.
  void count(const std::vector<input>& inputs) {
    if (!callback_) return;
    for (const input& file : inputs) {
      ++state_.file_count;
      std::error_code ec;
      std::uintmax_t size = fs::file_size(file.path, ec);
      if (!ec) state_.bytes_total += size;
    }
  }
  void file_started(std::string_view name) {
    ++state_.file_number;
    state_.file = name;
    tell();
  }
  void read(std::size_t bytes) {
    state_.bytes_read += bytes;
    tell();
  }
  void saving() {
    state_.now = merge_progress::stage::saving;
    state_.file = {};
    tell();
  }

 private:
  void tell() {
    if (callback_) callback_(state_);
  }

  const std::function<void(const merge_progress&)>& callback_;
  merge_progress state_;
};

// Refuses a chosen output path that no save could use, before a long merge
// is spent on it. A test that cannot be made is left to the save, which
// reports the system's reason.
void check_output_path(const std::string& output_path) {
  if (output_path == standard_output_name) return;
  fs::path path = path_from_utf8(output_path);
  std::error_code ec;
  if (fs::is_directory(path, ec)) {
    throw save_error(output_path, "it is a folder, not a file");
  }
  fs::path folder = path.parent_path();
  if (folder.empty()) return;  // the current folder
  fs::file_status status = fs::status(folder, ec);
  if (status.type() == fs::file_type::not_found) {
    throw save_error(output_path, "the folder " + printable(utf8_from_path(folder)) + " does not exist");
  }
  if (!ec && status.type() != fs::file_type::directory) {
    throw save_error(output_path, printable(utf8_from_path(folder)) + " is not a folder");
  }
}

// Buffers reused from file to file and record to record.
struct read_buffers {
  std::vector<char> block = std::vector<char>(read_block_size);
  std::vector<converted_field> fields;
  std::vector<char> failed;  // a check: whether field i failed its conversion
};

using failure_report = std::function<void(const run_error&)>;

// `failure`, of a field whose text is `text`, with the way through of
// `hints` when the text reads as a number that a number option would read
// (the field language took it for a tuple: "-850,00" is -850 and 0).
run_error with_typing_hint(const run_error& failure, std::string_view text,
                           const typing_hints& hints) {
  if (failure.where() == nullptr) return failure;
  std::optional<literal::field_value> value;
  std::string reason(failure.reason());
  const std::size_t plain = reason.size();
  // 1,234 reads either way: both are named.
  for (const auto& [style, hint] : {std::pair{number_style::decimal_comma, hints.decimal_comma},
                                    std::pair{number_style::thousands_comma, hints.thousands_comma}}) {
    if (hint.empty() || !read_styled_number(text, style, value)) continue;
    reason += reason.size() == plain ? "; " : ", or ";
    reason += hint;
  }
  if (reason.size() == plain) return failure;
  return run_error(*failure.where(), reason);
}

// A check's row: a field that fails is reported and holds its column
// without a cell, and the row goes on. A full worksheet still throws.
void append_row_reporting(xlsx::sheet_writer sheet, std::span<const converted_field> fields,
                          std::span<const char> failed, const field_place& record,
                          std::uint64_t* kept_as_text, const failure_report& failure,
                          const typing_hints& hints = {}) {
  begin_row(sheet, record.file, record.line, record.path);
  field_place place = record;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    ++place.field;
    place.text = fields[i].text;
    if (!failed[i]) {
      try {
        append_field(sheet, fields[i], place, kept_as_text);
        continue;
      } catch (const run_error& e) {
        failure(with_typing_hint(e, fields[i].text, hints));
      }
    }
    // A record never has more fields than a row has columns, so this cannot
    // be refused.
    (void)sheet.add_empty();
  }
  sheet.end_row();
}

// Reads one CSV file into `sheet`, one row per record. Every field of a
// record is converted before the row is appended, so a failing conversion
// in a later field is reported before the refusal of an earlier value.
// `kept_as_text` as append_row takes it. A merge (not `checking`) throws at
// the first failure; a check tells `failure` of each failing field and goes
// on, and throws only for a failure that ends the file. The merge's loop has
// no per-field cost for the check's sake.
template <bool checking>
void read_csv_file(file_sheets& sheets, const input& in, const merge_options& options,
                   read_buffers& buffers, progress_report& progress, std::uint64_t* kept_as_text,
                   const failure_report* failure) {
  const std::string_view name = in.shown_name;
  const std::string_view path = in.shown_path;
  input_file file = in.path.empty() ? input_file(input_file::standard_input, name, path)
                                    : input_file(in.path, name, path, in.allowed);
  const file_encoding encoding = encoding_for(file, options, buffers.block);
  if (encoding.fell_back && options.read_as) {
    options.read_as(path, encoding_label(encoding.encoding));
  }
  const reader_maker make_reader = [&](char delimiter) {
    return csv_reader(name, encoding.encoding, delimiter, path, encoding.hints);
  };
  // The first block is read whole, also from a pipe that hands over less at
  // a time: where the file may say or show its delimiter, its start decides.
  char* const block = buffers.block.data();
  std::size_t n = 0;
  bool at_end = false;
  while (!at_end && n < buffers.block.size()) {
    const std::size_t got = file.read(block + n, buffers.block.size() - n);
    n += got;
    at_end = got == 0;
  }
  delimiter_choice choice{options.delimiter.value_or(',')};
  if (!options.delimiter && options.find_delimiter != delimiter_search::none) {
    choice = choose_delimiter(std::string_view(block, n), at_end, options.find_delimiter,
                              make_reader, name, path, options.warning, options.notice);
  }
  csv_reader reader = make_reader(choice.delimiter);
  bool skip_record = choice.skip_first_record;

  // A continuation starts with the file's first record again, where it has
  // one; its failures were told the first time, and its fields kept as text
  // are counted once.
  auto continue_on_next_sheet = [&] {
    const xlsx::sheet_writer sheet = sheets.next();
    const file_sheets::record* first = sheets.first_record();
    if (first == nullptr) return;
    std::uint64_t counted_before = 0;
    std::uint64_t* kept = kept_as_text ? &counted_before : nullptr;
    if constexpr (checking) {
      const field_place record{.file = name, .line = first->line, .path = path};
      append_row_reporting(sheet, first->fields, first->failed, record, kept,
                           [](const run_error&) {});
    } else {
      append_row(sheet, first->fields, name, first->line, path, kept);
    }
  };

  // Without a typing option, one branch per field leads to the direct forms
  // as before the options: a merge of the bench's mixed corpus
  // (`valgrind --tool=callgrind csvmerge -q -o x.xlsx mixed`) counts 11.18
  // billion instructions either way; with a number option, 4.6% more. What
  // no option asks for costs no load: the choices are out of the loop.
  const bool typing_chosen = options.typing.trim || options.typing.plain ||
                             options.typing.numbers != number_style::field_language;
  const bool dates = options.dates;
  const bool splitting = options.split_rows;
  // With dates, a text that is none of the direct forms may be a date: no
  // literal ever is, and no plain or styled number.
  const auto date_of = [](std::string_view text, converted_field& slot) {
    const direct_form form = date_form_of(text);
    if (form == direct_form::none) return false;
    slot.text = text;
    slot.direct = form;
    slot.value.reset();
    return true;
  };
  auto append_record = [&, dates, splitting] {
    // Copies, which the loop over fields keeps at hand across its calls.
    const bool by_options = typing_chosen;
    const field_typing typing = options.typing;
    // The slots of the last record are kept, and with them the storage of
    // their values.
    buffers.fields.resize(reader.field_count());
    if constexpr (checking) buffers.failed.assign(reader.field_count(), 0);
    const field_place record{.file = name, .line = reader.record_line(), .path = path};
    field_place place = record;
    for (std::size_t i = 0; i < reader.field_count(); ++i) {
      place.field = i + 1;
      place.text = reader.field(i);
      converted_field& slot = buffers.fields[i];
      if (by_options) {
        if (typing.trim) place.text = trim_blanks(place.text);
        if (dates && date_of(place.text, slot)) continue;
        if (type_by_options(place.text, typing, slot)) continue;
      } else if (type_direct(place.text, slot) || (dates && date_of(place.text, slot))) {
        continue;
      }
      if constexpr (checking) {
        try {
          literal::convert_field(place.text, &place, slot.value);
        } catch (const run_error& e) {
          (*failure)(e);
          buffers.failed[i] = 1;
          slot.value.reset();
        }
      } else {
        literal::convert_field(place.text, &place, slot.value);
      }
    }
    if (splitting && sheets.full()) continue_on_next_sheet();
    if constexpr (checking) {
      append_row_reporting(sheets.current(), buffers.fields, buffers.failed, record, kept_as_text,
                           *failure, options.hints_for_numbers);
    } else {
      try {
        append_row(sheets.current(), buffers.fields, name, record.line, path, kept_as_text);
      } catch (const run_error& e) {
        const std::uint64_t field = e.where() != nullptr ? e.where()->field : 0;
        if (field == 0 || field > buffers.fields.size()) throw;
        throw with_typing_hint(e, buffers.fields[field - 1].text, options.hints_for_numbers);
      }
    }
    if (splitting && sheets.wants_first_record()) {
      sheets.keep_first_record(buffers.fields, buffers.failed, record.line);
    }
  };

  // The "sep=X" line that chose the delimiter is no row.
  auto take_record = [&] {
    if (skip_record) {
      skip_record = false;
    } else {
      append_record();
    }
  };

  try {
    while (n != 0) {
      std::string_view input(block, n);
      while (reader.read(input)) take_record();
      progress.read(n);
      n = at_end ? 0 : file.read(block, buffers.block.size());
    }
    if (reader.finish()) take_record();
    if (const std::uint64_t line = reader.unclosed_quote_line(); line != 0 && options.notice) {
      options.notice(position_message({std::string(name), std::string(path), line, 0, {}},
                                      "a quoted field opened here runs to the end of the file",
                                      message_form::command_line));
    }
  } catch (const std::bad_alloc&) {
    // Where memory ran out is worth saying: the file and the line. Anywhere
    // else the front ends report a bare "out of memory".
    const field_place record{.file = name, .line = reader.record_line(), .path = path};
    throw_at(&record, "out of memory");
  }
}

// Reads `inputs` in order into a worksheet each, as read_csv_file<checking>
// does. After each file that held values kept as text, tells the options'
// kept_as_text how many.
template <bool checking>
void read_inputs(xlsx::workbook& book, const std::vector<input>& inputs, const merge_options& options,
                 progress_report& progress, const failure_report* failure) {
  progress.count(inputs);
  read_buffers buffers;
  book.set_layout({.header = options.header,
                   .row_limit = options.row_limit != 0 ? options.row_limit : sheet_row_limit()});
  for (const input& file : inputs) {
    // The worksheet comes first, so even a file that cannot be opened has
    // claimed its place: a merge fails there, and a check goes on with the
    // titles that a merge would give the later files.
    file_sheets sheets(book, file.title, options.split_rows, options.header);
    progress.file_started(file.shown_name);
    std::uint64_t kept = 0;
    std::uint64_t* kept_as_text = options.keep_text ? &kept : nullptr;
    if constexpr (checking) {
      try {
        read_csv_file<true>(sheets, file, options, buffers, progress, kept_as_text, failure);
      } catch (const run_error& e) {
        (*failure)(e);
      }
    } else {
      read_csv_file<false>(sheets, file, options, buffers, progress, kept_as_text, nullptr);
    }
    if (kept != 0 && options.kept_as_text) options.kept_as_text(file.shown_path, kept);
    if (options.date_cells && sheets.date_cells() != 0) {
      options.date_cells(file.shown_path, sheets.date_cells());
    }
  }
}

// What a merge reads, where it saves and why there may be nothing to read.
struct merge_plan {
  std::vector<input> inputs;
  std::string outpath;
  std::string_view none_message;
};

// The plan of `request`. A chosen output path that no save could use is
// refused here, unless `output_failure` takes the refusal (a check).
merge_plan plan_of(const merge_request& request, const failure_report* output_failure) {
  merge_plan plan;
  const merge_options& options = request.options;
  plan.outpath = options.output_path;
  if (!plan.outpath.empty()) {
    try {
      check_output_path(plan.outpath);
    } catch (const run_error& e) {
      if (output_failure == nullptr) throw;
      (*output_failure)(e);
    }
  }
  if (request.files.empty()) {
    if (plan.outpath.empty()) {
      plan.outpath = join_path(request.folder, output_file_name(local_time_now()) + ".xlsx");
    }
    plan.inputs = csv_entries(request.folder);
    plan.none_message = "the folder holds no .csv file";
  } else {
    if (plan.outpath.empty()) {
      // The first file's folder as it was given, so that the printed path
      // reads like the argument: "data/a.csv" saves as "data/<time>.xlsx",
      // "a.csv" in the current folder.
      const std::string_view first = request.files.front();
      const std::size_t separator = first.find_last_of(path_separators);
      const std::string_view folder =
          separator == std::string_view::npos ? "" : first.substr(0, separator + 1);
      plan.outpath = std::string(folder) + output_file_name(local_time_now()) + ".xlsx";
    }
    plan.inputs = named_files(request.files);
    plan.none_message = "no file was given";
  }
  if (options.sort) {
    // By the titles the names give, and by the whole names where two agree.
    std::stable_sort(plan.inputs.begin(), plan.inputs.end(), [](const input& a, const input& b) {
      int order = natural_compare(a.title, b.title);
      if (order == 0) {
        order = natural_compare(utf8_from_path(a.path.filename()),
                                utf8_from_path(b.path.filename()));
      }
      return order < 0;
    });
  }
  return plan;
}

// The writer would refuse a workbook without worksheets as well; this says
// why in the user's terms.
run_error nothing_to_merge(const merge_plan& plan) {
  return save_error(plan.outpath,
                    std::string(plan.none_message) + ", and a workbook needs at least one worksheet");
}

}  // namespace

void remove_pending_temporary_file() noexcept { xlsx::remove_pending_temporary_file(); }

std::string run_merge(const merge_request& request) {
  const merge_plan plan = plan_of(request, nullptr);
  check_output_is_no_input(plan.outpath, plan.inputs);
  if (plan.inputs.empty()) throw nothing_to_merge(plan);
  // Its compressed parts wait beside the workbook-to-be, on the same disk;
  // for standard output, in the system's temporary folder.
  const bool to_standard_output = plan.outpath == standard_output_name;
  xlsx::workbook book(to_standard_output ? fs::path() : path_from_utf8(plan.outpath));
  progress_report progress(request.options.progress);
  read_inputs<false>(book, plan.inputs, request.options, progress, nullptr);
  // The starting sheet holds the title "Sheet" from the start, so a file
  // named Sheet.csv got "Sheet (2)", and this removes the starting sheet
  // alone.
  book.remove_worksheet("Sheet");
  progress.saving();
  if (to_standard_output) {
    book.save_to_standard_output();
  } else {
    book.save(path_from_utf8(plan.outpath));
  }
  return plan.outpath;
}

std::size_t run_check(const merge_request& request,
                      const std::function<void(const run_error&)>& failure) {
  const merge_plan plan = plan_of(request, &failure);
  try {
    check_output_is_no_input(plan.outpath, plan.inputs);
  } catch (const run_error& e) {
    failure(e);
  }
  // Nothing is compressed or written, not even to a temporary file.
  xlsx::workbook book(xlsx::workbook::check_only);
  progress_report progress(request.options.progress);
  read_inputs<true>(book, plan.inputs, request.options, progress, &failure);
  if (plan.inputs.empty()) failure(nothing_to_merge(plan));
  return plan.inputs.size();
}

std::string merge_folder(const std::string& csv_files_path, const merge_options& options) {
  return run_merge({csv_files_path, {}, options});
}

std::string merge_files(const std::vector<std::string>& files, const merge_options& options) {
  return run_merge({{}, files, options});
}

}  // namespace merge
