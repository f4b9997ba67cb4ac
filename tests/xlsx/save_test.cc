// Saving: failures throw run_error naming the path and the system's reason,
// leave no temporary file and leave what was at the path untouched; a
// success replaces an existing file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>

#include "package_reader.h"
#include "error_text.h"
#include "xlsx/status.h"
#include "xlsx/workbook.h"

namespace {

namespace fs = std::filesystem;
using xlsx_test::temporary_folder;

// The run_error message of a save.
std::string save_message(xlsx::workbook& book, const fs::path& path) {
  return test_support::error_text([&] { book.save(path); });
}

// The stream is a temporary, so the file is flushed and closed by the end of the statement, before
// a save can touch it. An existing file is truncated, and a failed open goes unreported.
void write_file(const fs::path& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

TEST(Save, Failures) {
  struct failure_case {
    const char* name;
    // A plain function pointer suffices because the lambdas below capture nothing.
    fs::path (*prepare)(const fs::path& folder);  // returns the target path
    // The errno value whose strerror text must end the message.
    int error;
  };
  const failure_case cases[] = {
      {"missing folder", [](const fs::path& f) { return f / "missing" / "out.xlsx"; }, ENOENT},
      {"folder is a file",
       [](const fs::path& f) {
         // A regular file in the middle of the path gives ENOTDIR, where a component that does not
         // exist gives ENOENT.
         write_file(f / "plain", "keep");
         return f / "plain" / "out.xlsx";
       },
       ENOTDIR},
      {"a folder at the path",
       [](const fs::path& f) {
         fs::create_directory(f / "out.xlsx");
         // The file makes the folder non-empty and gives the test something to find intact after
         // the refused save.
         write_file(f / "out.xlsx" / "inside", "keep");
         return f / "out.xlsx";
       },
       EISDIR},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    temporary_folder folder;
    const fs::path path = c.prepare(folder.path());
    // Taken after prepare, so the comparison below sees only what the save itself added or
    // removed.
    const auto before = folder.names();
    xlsx::workbook book;
    xlsx::sheet_writer sheet = book.starting_sheet();
    ASSERT_EQ(sheet.begin_row(), xlsx::status::ok);
    ASSERT_EQ(sheet.add_number(1), xlsx::status::ok);
    sheet.end_row();
    EXPECT_EQ(save_message(book, path),
              "cannot save " + path.string() + ": " + std::strerror(c.error));
    EXPECT_EQ(folder.names(), before);  // no temporary file left behind
    // Only the second case creates "plain". Had the save deleted it, the comparison of names above
    // would already have failed, so this condition hides no loss.
    if (fs::exists(folder.path() / "plain")) {
      EXPECT_EQ(xlsx_test::read_file(folder.path() / "plain"), "keep");
    }
    if (fs::is_directory(folder.path() / "out.xlsx")) {
      EXPECT_EQ(xlsx_test::read_file(folder.path() / "out.xlsx" / "inside"), "keep");
    }
  }
}

TEST(Save, WithoutWorksheetsRefused) {
  temporary_folder folder;
  const fs::path path = folder.path() / "out.xlsx";
  write_file(path, "existing");
  xlsx::workbook book;
  // A new workbook already holds "Sheet", so removing it leaves no worksheet at all.
  book.remove_worksheet("Sheet");
  // No system call failed here, so the message ends with the path and carries no strerror text.
  EXPECT_EQ(save_message(book, path),
            "cannot save a workbook without worksheets: " + path.string());
  EXPECT_EQ(folder.names(), std::vector<std::string>{"out.xlsx"});
  EXPECT_EQ(xlsx_test::read_file(path), "existing");
}

// A workbook that is only checked takes and refuses cells as any other,
// and is never saved.
TEST(Save, CheckedWorkbookIsNeverSaved) {
  temporary_folder folder;
  xlsx::workbook book(xlsx::workbook::check_only);
  xlsx::sheet_writer sheet = book.add_worksheet("t");
  // One character over the limit, the shortest text that must be refused for its length.
  const std::string long_text(xlsx::max_text_length + 1, 'x');
  for (int r = 0; r < 50000; ++r) {
    ASSERT_EQ(sheet.begin_row(), xlsx::status::ok);
    ASSERT_EQ(sheet.add_integer(false, "12"), xlsx::status::ok);
    ASSERT_EQ(sheet.add_text("text " + std::to_string(r)), xlsx::status::ok);
    sheet.end_row();
  }
  // The last row has been ended, yet the text's own fault is what gets reported, here and for the
  // lone lead byte below.
  EXPECT_EQ(sheet.add_text(long_text), xlsx::status::text_too_long);
  EXPECT_EQ(sheet.add_text("\xC3"), xlsx::status::invalid_utf8);
  // Saving a check-only workbook is a caller's mistake, hence logic_error instead of the run_error
  // of a failed save.
  EXPECT_THROW(book.save(folder.path() / "out.xlsx"), std::logic_error);
  EXPECT_TRUE(folder.names().empty());
}

TEST(Save, ReplacesAnExistingFile) {
  temporary_folder folder;
  const fs::path path = folder.path() / "out.xlsx";
  write_file(path, "existing");
  xlsx::workbook book;
  book.add_worksheet("data");
  EXPECT_NO_THROW(book.save(path));
  EXPECT_EQ(folder.names(), std::vector<std::string>{"out.xlsx"});
  // The count includes two worksheets, the starting "Sheet" and "data", so it changes with the set
  // of parts a package holds.
  EXPECT_EQ(xlsx_test::read_package(path).size(), 7u);
  // Nothing is pending once a save is over.
  xlsx::remove_pending_temporary_file();
  EXPECT_TRUE(fs::exists(path));
}

TEST(Save, RelativePath) {
  temporary_folder folder;
  const fs::path previous = fs::current_path();
  // The working directory belongs to the whole process. EXPECT_NO_THROW catches a failing save, so
  // the line that restores the directory is still reached, and that happens before the temporary
  // folder is destroyed.
  fs::current_path(folder.path());
  xlsx::workbook book;
  EXPECT_NO_THROW(book.save("relative.xlsx"));
  fs::current_path(previous);
  EXPECT_EQ(folder.names(), std::vector<std::string>{"relative.xlsx"});
}

}  // namespace
