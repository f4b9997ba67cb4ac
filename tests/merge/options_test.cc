// The merge's opt-in layouts on real folders (src/merge/merge_folder.cc,
// file_sheets.cc): a header row on every sheet, files split over sheets at
// the row limit, dates, sheets in natural order; and a check with them.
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

// A file of more rows than a sheet takes goes on in the sheets after it,
// titled by the numbering rule, each full but the last; the files after it
// follow. With a header, every continuation starts with the first row again
// and holds one row of the file less.
TEST_F(MergeOptions, SplitRowsOverSheets) {
  write("big.csv", "id,name\n1,a\n2,b\n3,c\n4,d\n5,e\n6,f\n");
  write("small.csv", "x\n");
  merge::merge_options options;
  options.split_rows = true;
  options.row_limit = 3;
  options.sort = true;  // big before small, whatever the listing
  EXPECT_EQ(shown(merged(options)),
            "big: 1[s id|s name] 2[n 1|s a] 3[n 2|s b]\n"
            "big (2): 1[n 3|s c] 2[n 4|s d] 3[n 5|s e]\n"
            "big (3): 1[n 6|s f]\n"
            "small: 1[s x]\n");
  options.header = true;
  EXPECT_EQ(shown(merged(options)),
            "big: 1[s id|s name] 2[n 1|s a] 3[n 2|s b]\n"
            "big (2): 1[s id|s name] 2[n 3|s c] 3[n 4|s d]\n"
            "big (3): 1[s id|s name] 2[n 5|s e] 3[n 6|s f]\n"
            "small: 1[s x]\n");
  // Each continuation has its own header row, filter and frozen pane.
  const auto entries = parts();
  for (const char* sheet : {"xl/worksheets/sheet2.xml", "xl/worksheets/sheet3.xml"}) {
    const std::string& xml = xlsx_test::part(entries, sheet);
    EXPECT_NE(xml.find("<pane ySplit=\"1\""), std::string::npos) << sheet;
    EXPECT_NE(xml.find("<autoFilter ref=\"A1:B3\"/>"), std::string::npos) << sheet;
  }
  // A file that fills its sheet exactly needs no continuation.
  write("big.csv", "id\n1\n2\n");
  EXPECT_EQ(shown(merged(options)), "big: 1[s id] 2[n 1] 3[n 2]\nsmall: 1[s x]\n");
}

// Without split_rows, a full sheet fails the merge as ever, and the message
// says the sheet's own limit; with it, the record that would not fit is
// the first of the next sheet, at its place in the file.
TEST_F(MergeOptions, FullSheetFailsWithoutSplitting) {
  write("big.csv", "1\n2\n3\n\n5\n");
  merge::merge_options options;
  options.row_limit = 3;
  options.output_path = (out_ / "out.xlsx").string();
  EXPECT_EQ(test_support::error_text([&] { merge::merge_folder(scratch_.path().string(), options); }),
            "big.csv: line 4: a sheet holds at most 3 rows");
  EXPECT_FALSE(fs::exists(out_ / "out.xlsx"));
  options.split_rows = true;
  EXPECT_EQ(shown(merged(options)), "big: 1[n 1] 2[n 2] 3[n 3]\nbig (2): 2[n 5]\n");
}

// The first record is repeated as it was converted: a kept text, a value
// kept as text (counted once), an empty record.
TEST_F(MergeOptions, RepeatedHeaderAsConverted) {
  write("t.csv", "'007',None,\"(1, 2)\",2024-03-01\n1\n2\n3\n");
  merge::merge_options options;
  options.split_rows = true;
  options.header = true;
  options.keep_text = true;
  options.dates = true;
  options.row_limit = 2;
  std::map<std::string, std::uint64_t> kept, dates;
  options.kept_as_text = [&](std::string_view file, std::uint64_t n) { kept[std::string(file)] += n; };
  options.date_cells = [&](std::string_view file, std::uint64_t n) { dates[std::string(file)] += n; };
  const std::string header = "1[s 007||s (1, 2)|n 45352]";
  EXPECT_EQ(shown(merged(options)), "t: " + header + " 2[n 1]\nt (2): " + header + " 2[n 2]\n" +
                                        "t (3): " + header + " 2[n 3]\n");
  const std::string path = (scratch_.path() / "t.csv").string();
  EXPECT_EQ(kept, (std::map<std::string, std::uint64_t>{{path, 1}}));
  // Date cells are counted as the sheets hold them: the header's thrice.
  EXPECT_EQ(dates, (std::map<std::string, std::uint64_t>{{path, 3}}));

  write("t.csv", "\n1\n2\n");  // an empty first record: an empty first row
  EXPECT_EQ(shown(merged(options)), "t: 2[n 1]\nt (2): 2[n 2]\n");
}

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

// A check reads with the same options: a file split over sheets is no
// failure, a failing header field is told once however often it repeats.
TEST_F(MergeOptions, CheckWithTheOptions) {
  write("big.csv", "[1],h\n1\n2\n3\n");
  merge::merge_request request;
  request.folder = scratch_.path().string();
  request.options.split_rows = true;
  request.options.header = true;
  request.options.row_limit = 2;
  std::vector<std::string> failures;
  EXPECT_EQ(merge::run_check(request, [&](const run_error& e) { failures.push_back(e.what()); }),
            1u);
  EXPECT_EQ(failures, (std::vector<std::string>{
                          "big.csv: line 1, field 1: [1]: a list cannot be stored in a cell"}));
  request.options.split_rows = false;
  failures.clear();
  merge::run_check(request, [&](const run_error& e) { failures.push_back(e.what()); });
  EXPECT_EQ(failures, (std::vector<std::string>{
                          "big.csv: line 1, field 1: [1]: a list cannot be stored in a cell",
                          "big.csv: line 3: a sheet holds at most 2 rows"}));
}

}  // namespace
