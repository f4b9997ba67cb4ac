// One merge attempt: list the folder, read each ".csv" entry record by record
// into a worksheet of its own, and save the workbook beside the files. The
// workbook lives in memory until the save, so a failed attempt writes nothing.
#include "merge/merge_folder.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <new>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "literal/convert.h"
#include "merge/cell_adapter.h"
#include "merge/csv_reader.h"
#include "merge/file_names.h"
#include "merge/input_file.h"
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

// Tells the caller's progress callback how far the merge has come. Called
// once per block, not per byte or record, so it costs nothing that shows.
class progress_report {
 public:
  explicit progress_report(const std::function<void(const merge_progress&)>& callback)
      : callback_(callback) {}

  // Counts the ".csv" entries and adds up their sizes; an entry whose size
  // cannot be had (a folder named x.csv) counts as empty.
  void count(const std::vector<fs::path>& entries) {
    if (!callback_) return;
    for (const fs::path& entry : entries) {
      if (file_split(utf8_from_path(entry.filename())).extension != ".csv") continue;
      ++state_.file_count;
      std::error_code ec;
      std::uintmax_t size = fs::file_size(entry, ec);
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
  fs::path path = path_from_utf8(output_path);
  std::error_code ec;
  if (fs::is_directory(path, ec)) {
    throw run_error("cannot save " + printable(output_path) + ": it is a folder, not a file");
  }
  fs::path folder = path.parent_path();
  if (folder.empty()) return;  // the current folder
  fs::file_status status = fs::status(folder, ec);
  if (status.type() == fs::file_type::not_found) {
    throw run_error("cannot save " + printable(output_path) + ": the folder " +
                    printable(utf8_from_path(folder)) + " does not exist");
  }
  if (!ec && status.type() != fs::file_type::directory) {
    throw run_error("cannot save " + printable(output_path) + ": " +
                    printable(utf8_from_path(folder)) + " is not a folder");
  }
}

// Buffers reused from file to file and record to record.
struct read_buffers {
  std::vector<char> block = std::vector<char>(read_block_size);
  std::vector<converted_field> fields;
};

// Reads one CSV file into `sheet`, one row per record. Every field of a
// record is converted before the row is appended, so a failing conversion
// in a later field is reported before the refusal of an earlier value.
// `name` stands for the file in messages.
void read_csv_file(xlsx::sheet_writer sheet, const fs::path& path, std::string_view name,
                   read_buffers& buffers, progress_report& progress) {
  input_file file(path, name);
  csv_reader reader(name);

  auto append_record = [&] {
    // The slots of the last record are kept, and with them the storage of
    // their values.
    buffers.fields.resize(reader.field_count());
    field_place place{name, reader.record_line(), 0, {}};
    for (std::size_t i = 0; i < reader.field_count(); ++i) {
      place.field = i + 1;
      place.text = reader.field(i);
      converted_field& slot = buffers.fields[i];
      slot.text = place.text;
      // A float in the form the writer would give its value goes out as it
      // came in; converting it there and back would make the same text.
      slot.shortest_number = xlsx::is_shortest_number(place.text);
      if (slot.shortest_number) {
        slot.value.reset();
        continue;
      }
      literal::convert_field(place.text, &place, slot.value);
    }
    append_row(sheet, buffers.fields, name, reader.record_line());
  };

  try {
    for (;;) {
      std::size_t n = file.read(buffers.block.data(), buffers.block.size());
      if (n == 0) break;
      std::string_view input(buffers.block.data(), n);
      while (reader.read(input)) append_record();
      progress.read(n);
    }
    if (reader.finish()) append_record();
  } catch (const std::bad_alloc&) {
    // Where memory ran out is worth saying; the dialogue reports the rest.
    throw run_error(std::string(name) + ": line " + std::to_string(reader.record_line()) +
                    ": out of memory");
  }
}

}  // namespace

void remove_pending_temporary_file() noexcept { xlsx::remove_pending_temporary_file(); }

std::string merge_folder(const std::string& csv_files_path, const merge_options& options) {
  std::string outpath = options.output_path;
  if (outpath.empty()) {
    outpath = join_path(csv_files_path, output_file_name(local_time_now()) + ".xlsx");
  } else {
    check_output_path(outpath);
  }
  std::vector<fs::path> load_csv_files = list_folder(csv_files_path);
  // The writer would refuse a workbook without worksheets as well; this says
  // why in the user's terms, before any file is made for it.
  bool any_csv_file = false;
  for (const fs::path& entry : load_csv_files) {
    if (file_split(utf8_from_path(entry.filename())).extension == ".csv") any_csv_file = true;
  }
  if (!any_csv_file) {
    throw run_error("cannot save " + printable(outpath) +
                    ": the folder holds no .csv file, and a workbook needs at least one worksheet");
  }
  // Its compressed parts wait beside the workbook-to-be, on the same disk.
  xlsx::workbook book(path_from_utf8(outpath));

  progress_report progress(options.progress);
  progress.count(load_csv_files);
  read_buffers buffers;
  for (const fs::path& entry : load_csv_files) {
    std::string name = utf8_from_path(entry.filename());
    split_name split = file_split(name);
    if (split.extension != ".csv") continue;
    // The worksheet comes first, so even a file that cannot be opened has
    // claimed its place (the attempt fails then anyway).
    const xlsx::sheet_writer sheet = book.add_worksheet(split.stem);
    // A name may hold a line break or bytes that are no UTF-8; messages
    // must stay one readable line.
    const std::string shown = printable(name);
    progress.file_started(shown);
    read_csv_file(sheet, entry, shown, buffers, progress);
  }

  // The starting sheet was added first, so this removes it even when a file
  // named Sheet.csv has a worksheet with the same title.
  book.remove_worksheet("Sheet");
  progress.saving();
  book.save(path_from_utf8(outpath));
  return outpath;
}

}  // namespace merge
