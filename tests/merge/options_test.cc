// The merge's opt-in layouts on real folders (src/merge/merge_folder.cc):
// dates, sheets in natural order.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "error_text.h"
#include "merge/merge_folder.h"
#include "package_reader.h"
#include "scratch_folder.h"
#include "sheet_dump.h"

namespace {

namespace fs = std::filesystem;

class MergeOptions : public testing::Test {
 protected:
  void write(const std::string& name, std::string_view bytes) { scratch_.write(name, bytes); }

  // Merges the folder with `options` into out.xlsx beside it and reads it back.
  std::vector<test_support::read_sheet> merged(merge::merge_options options) {
    options.output_path = (out_ / "out.xlsx").string();
    merge::merge_folder(scratch_.path().string(), options);
    return test_support::read_xlsx(options.output_path).sheets;
  }
  xlsx_test::entries parts() const { return xlsx_test::read_package(out_ / "out.xlsx"); }

  // "title: dump" of every sheet, one per line.
  static std::string shown(const std::vector<test_support::read_sheet>& sheets) {
    std::string s;
    for (const auto& sheet : sheets) s += sheet.title + ": " + merge_test::dump(sheet) + "\n";
    return s;
  }

  test_support::scratch_folder scratch_;
  test_support::scratch_folder output_;
  const fs::path out_ = output_.path();
};

// Dates become their serial numbers with a date format; every other text,
// and every date form but the ISO ones, stays as it was; without the
// option nothing is a date. The count goes per file, for files with dates.
TEST_F(MergeOptions, DatesOnlyWhenAskedAndOnlyIso) {
  write("d.csv",
        "2024-03-01,2024-03-01 12:00,2024-03-01T18:00:00.0,1900-03-01\n"
        "2024-02-30,03/01/2024,'2024-03-01',\"2024-03-01\",2024-03-01x\n");
  write("none.csv", "MAR 3,02134\n");
  merge::merge_options options;
  options.sort = true;
  const std::string as_text =
      "d: 1[s 2024-03-01|s 2024-03-01 12:00|s 2024-03-01T18:00:00.0|s 1900-03-01] "
      "2[s 2024-02-30|s 03/01/2024|s 2024-03-01|s 2024-03-01|s 2024-03-01x]\n"
      "none: 1[s MAR 3|s 02134]\n";
  EXPECT_EQ(shown(merged(options)), as_text);
  std::map<std::string, std::uint64_t> dates;
  options.dates = true;
  options.date_cells = [&](std::string_view file, std::uint64_t n) { dates[std::string(file)] += n; };
  // A quoted literal stays a text; a quoted CSV field is the field's text.
  EXPECT_EQ(shown(merged(options)),
            "d: 1[n 45352|n 45352.5|n 45352.75|n 61] "
            "2[s 2024-02-30|s 03/01/2024|s 2024-03-01|n 45352|s 2024-03-01x]\n"
            "none: 1[s MAR 3|s 02134]\n");
  EXPECT_EQ(dates, (std::map<std::string, std::uint64_t>{{(scratch_.path() / "d.csv").string(), 5}}));
  const xlsx_test::sheet_view view(parts(), "xl/worksheets/sheet1.xml");
  EXPECT_STREQ(view.cell("A1").attribute("s").value(), "3");  // yyyy-mm-dd
  EXPECT_STREQ(view.cell("B1").attribute("s").value(), "4");  // yyyy-mm-dd hh:mm:ss
  EXPECT_STREQ(view.cell("C1").attribute("s").value(), "4");
  EXPECT_STREQ(view.cell("D2").attribute("s").value(), "3");
}

// Sheets in the natural order of the names, for a folder and for files
// given in another order; without the option, the given order.
TEST_F(MergeOptions, SortedSheets) {
  for (const char* name : {"day10.csv", "day2.csv", "Day1.csv", "day1.csv", "day02.csv"}) {
    write(name, "1\n");
  }
  merge::merge_options options;
  options.sort = true;
  std::vector<std::string> titles;
  for (const auto& sheet : merged(options)) titles.push_back(sheet.title);
  EXPECT_EQ(titles, (std::vector<std::string>{"Day1", "day1 (2)", "day02", "day2", "day10"}));

  const std::vector<std::string> files = {(scratch_.path() / "day10.csv").string(),
                                          (scratch_.path() / "day2.csv").string()};
  for (const bool sort : {false, true}) {
    merge::merge_options given;
    given.sort = sort;
    given.output_path = (out_ / "files.xlsx").string();
    merge::merge_files(files, given);
    titles.clear();
    for (const auto& sheet : test_support::read_xlsx(given.output_path).sheets) {
      titles.push_back(sheet.title);
    }
    const std::vector<std::string> expected =
        sort ? std::vector<std::string>{"day2", "day10"} : std::vector<std::string>{"day10", "day2"};
    EXPECT_EQ(titles, expected);
  }
}

}  // namespace
