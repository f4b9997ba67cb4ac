// The workbook: an ordered list of worksheets, each holding its rows as
// compressed XML in the spill file, and the packager that copies them all
// into the workbook file at save time.
#include "xlsx/workbook.h"

#include <cassert>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "run_error.h"
#include "xlsx/cell_formats.h"
#include "xlsx/package_parts.h"
#include "xlsx/shared_strings.h"
#include "xlsx/sheet_title.h"
#include "xlsx/worksheet.h"
#include "zip/deflate_stream.h"
#include "zip/deflate_worker.h"
#include "zip/output_file.h"
#include "zip/spill_file.h"
#include "zip/standard_output.h"
#include "zip/target_folder.h"
#include "zip/zip_writer.h"

namespace xlsx {

namespace {

// Where the compressed parts of a workbook meant for `target` wait.
std::filesystem::path spill_folder(const std::filesystem::path& target) {
  if (target.empty()) {
    std::error_code error;
    std::filesystem::path folder = std::filesystem::temp_directory_path(error);
    return error ? "." : folder;
  }
  return target.parent_path().empty() ? "." : target.parent_path();
}

}  // namespace

struct workbook::impl {
  impl(const std::filesystem::path& target, std::optional<std::size_t> threads)
      : folder(target.empty() ? nullptr : std::make_unique<package::target_folder>(target)),
        spill(folder ? package::spill_file(*folder) : package::spill_file(spill_folder(target), target)),
        worker(std::make_unique<package::deflate_worker>(
            threads.value_or(package::deflate_worker::default_threads()))) {}
  // Only checked: the spill file keeps nothing, so there is nothing to
  // compress and no thread to start.
  impl() : worker(std::make_unique<package::deflate_worker>(0)) {}

  // The target's folder, opened before any row is written, for the spill
  // file and the save; none without a target.
  std::unique_ptr<package::target_folder> folder;
  // Every compressed piece of the parts below, until the save copies them.
  package::spill_file spill;
  // The worker's jobs write into the streams of the parts below, so the
  // destructor stops it before they go.
  std::unique_ptr<package::deflate_worker> worker;
  shared_strings strings{*worker, spill};
  cell_formats formats;
  sheet_layout layout;
  std::vector<std::unique_ptr<worksheet>> sheets;
  // title_key of every title in use. "History" counts as used from the
  // start: the spreadsheet application reserves it, and some readers refuse
  // a workbook with a sheet of that name.
  std::unordered_set<std::string> keys{"history"};
  // For a cleaned title that was in use: the suffix number to try next, all
  // below it being taken, so that many files whose names agree in their
  // first 31 characters are numbered in linear time. Cleared when a title
  // is removed, as that may free a number below.
  std::unordered_map<std::string, unsigned> next_suffix;

  // The sheet the constructor made, until it is removed.
  worksheet* starting = nullptr;

  ~impl() { worker.reset(); }

  // Refuses a save before anything is made for it: of a workbook that is
  // only checked, or that has no worksheets (`target` names where it was
  // to go).
  void check_savable(std::string_view target) const;
  // Writes the package into `out`: the parts in order, then the zip's
  // directory.
  void write_package(package::byte_sink& out);
};

void workbook::impl::check_savable(std::string_view target) const {
  if (spill.keeps_nothing()) {
    throw std::logic_error("a workbook that is only checked is never saved");
  }
  if (sheets.empty()) {
    throw run_error("cannot save a workbook without worksheets: " + std::string(target));
  }
}

void workbook::impl::write_package(package::byte_sink& out) {
  // Any sheet may have been written last.
  for (const auto& sheet : sheets) sheet->suspend();
  strings.suspend();
  worker->wait_idle();
  const bool shared = strings.count() != 0;

  std::vector<std::string_view> titles;
  std::vector<std::string> filters;
  titles.reserve(sheets.size());
  filters.reserve(sheets.size());
  for (const auto& sheet : sheets) {
    titles.push_back(sheet->title());
    filters.push_back(sheet->filter_range(true));
  }

  package::zip_writer zip(out);
  std::string storage;
  const auto add_whole = [&](std::string_view name, const std::string& xml) {
    zip.add_entry(name, package::deflate_whole(xml, storage));
  };
  add_whole("[Content_Types].xml", content_types_xml(sheets.size(), shared));
  add_whole("_rels/.rels", package_rels_xml());
  add_whole("xl/workbook.xml", workbook_xml(titles, filters));
  add_whole("xl/_rels/workbook.xml.rels", workbook_rels_xml(sheets.size(), shared));
  add_whole("xl/styles.xml", styles_xml(formats));
  if (shared) zip.add_entry("xl/sharedStrings.xml", strings.part_data(storage));
  for (std::size_t i = 0; i < sheets.size(); ++i) {
    zip.add_entry(worksheet_part_name(i + 1), sheets[i]->part_data(storage));
  }
  zip.finish();
}

const std::string& sheet_writer::title() const { return sheet_->title(); }
bool sheet_writer::full() const { return sheet_->full(); }
std::uint32_t sheet_writer::row_limit() const { return sheet_->row_limit(); }
std::uint64_t sheet_writer::date_cells() const { return sheet_->date_cells(); }
status sheet_writer::begin_row() { return sheet_->begin_row(); }
status sheet_writer::add_empty() { return sheet_->add_empty(); }
status sheet_writer::add_number(double value) { return sheet_->add_number(value); }
status sheet_writer::add_integer(bool negative, std::string_view digits) {
  return sheet_->add_integer(negative, digits);
}
status sheet_writer::add_shortest_number(std::string_view text) {
  return sheet_->add_shortest_number(text);
}
status sheet_writer::add_boolean(bool value) { return sheet_->add_boolean(value); }
status sheet_writer::add_text(std::string_view utf8) { return sheet_->add_text(utf8); }
status sheet_writer::add_date(const calendar_time& time) { return sheet_->add_date(time); }
void sheet_writer::end_row() { sheet_->end_row(); }

workbook::workbook(const std::filesystem::path& target,
                   std::optional<std::size_t> compressing_threads)
    : impl_(std::make_unique<impl>(target, compressing_threads)) {
  impl_->starting = add_worksheet("Sheet").sheet_;
}

workbook::workbook(check_only_t) : impl_(std::make_unique<impl>()) {
  impl_->starting = add_worksheet("Sheet").sheet_;
}

workbook::~workbook() = default;

sheet_writer workbook::starting_sheet() {
  assert(impl_->starting != nullptr);
  return sheet_writer(*impl_->starting);
}

void workbook::set_layout(const sheet_layout& layout) { impl_->layout = layout; }

sheet_writer workbook::add_worksheet(std::string_view title) {
  const std::string name = clean_name(title);
  const std::string clean = fitted_title(name);
  std::string chosen = clean;
  std::string key = title_key(chosen);
  if (impl_->keys.count(key) != 0) {
    unsigned& n = impl_->next_suffix.try_emplace(clean, 2).first->second;
    for (;; ++n) {
      chosen = numbered_title(name, n);
      key = title_key(chosen);
      if (impl_->keys.count(key) == 0) break;
    }
    ++n;
  }
  // Sheets are filled one after the other, so only the newest keeps an XML
  // buffer.
  if (!impl_->sheets.empty()) impl_->sheets.back()->suspend();
  impl_->keys.insert(key);
  impl_->sheets.push_back(std::make_unique<worksheet>(
      chosen, std::move(key), impl_->strings, impl_->formats, *impl_->worker, impl_->spill,
      impl_->layout.header, impl_->layout.row_limit));
  return sheet_writer(*impl_->sheets.back());
}

void workbook::remove_worksheet(std::string_view title) {
  auto& sheets = impl_->sheets;
  for (auto it = sheets.begin(); it != sheets.end(); ++it) {
    if ((*it)->title() == title) {
      // The worker may still be writing into the sheet's stream.
      impl_->worker->wait_idle();
      impl_->keys.erase((*it)->key());
      impl_->next_suffix.clear();
      if (it->get() == impl_->starting) impl_->starting = nullptr;
      sheets.erase(it);
      return;
    }
  }
}

void workbook::save(const std::filesystem::path& path) {
  impl_->check_savable(printable(path.string()));
  // The target's folder as it was opened before the merge; another path's
  // as it is now.
  std::unique_ptr<package::target_folder> other;
  const package::target_folder* folder = impl_->folder.get();
  if (folder == nullptr || folder->target() != path) {
    other = std::make_unique<package::target_folder>(path);
    folder = other.get();
  }
  package::output_file file(*folder);
  impl_->write_package(file);
  file.commit();
}

void workbook::save_to_standard_output() {
  impl_->check_savable("standard output");
  package::standard_output out;
  impl_->write_package(out);
  out.finish();
}

void remove_pending_temporary_file() noexcept { package::remove_pending_temporary_file(); }

}  // namespace xlsx
