// The same workbook, byte for byte, from any number of compressing threads:
// none (the caller alone), 1, 2, 4 and 16, over sheets of numbers, of shared
// texts, of inline ones and over the shared strings part, all of several
// pieces that the threads finish in any order.
#include <gtest/gtest.h>

#include <string>

#include "package_reader.h"
#include "xlsx/shared_strings.h"
#include "xlsx/workbook.h"

namespace {

using xlsx::status;

// A text of `length` letters, different for each `n`.
std::string text(std::size_t n, std::size_t length) {
  std::string t(1, 'w');
  t += std::to_string(n);
  for (std::size_t i = t.size(); i < length; ++i) t += static_cast<char>('a' + (n * 11 + i * 5) % 26);
  return t;
}

// Writes the workbook with `threads` compressing threads and returns its bytes.
std::string workbook_bytes(const std::filesystem::path& folder, std::size_t threads) {
  const std::filesystem::path path = folder / ("threads-" + std::to_string(threads) + ".xlsx");
  xlsx::workbook book(path, threads);
  xlsx::sheet_writer first = book.starting_sheet();
  std::size_t n = 0;
  for (int r = 0; r < 30000; ++r) {
    EXPECT_EQ(first.begin_row(), status::ok);
    for (int c = 0; c < 6; ++c) EXPECT_EQ(first.add_number(r * 0.25 + c), status::ok);
    EXPECT_EQ(first.add_text(text(r % 500, 12)), status::ok);  // shared
    first.end_row();
  }
  // Texts that fill the shared strings part to its limit, then go inline.
  for (std::size_t i = 0; i < xlsx::shared_strings::max_bytes / 2000 + 3000; ++i) {
    EXPECT_EQ(first.begin_row(), status::ok);
    EXPECT_EQ(first.add_integer(false, std::to_string(i)), status::ok);
    EXPECT_EQ(first.add_text(text(n++, 2000)), status::ok);
    first.end_row();
  }
  xlsx::sheet_writer second = book.add_worksheet("second");
  for (int r = 0; r < 50000; ++r) {
    EXPECT_EQ(second.begin_row(), status::ok);
    EXPECT_EQ(second.add_boolean(r % 3 == 0), status::ok);
    EXPECT_EQ(second.add_number(r * 1.5), status::ok);
    second.end_row();
  }
  xlsx::sheet_writer third = book.add_worksheet("third");
  EXPECT_EQ(third.add_text("last"), status::ok);
  book.save(path);
  return xlsx_test::read_file(path);
}

TEST(CompressingThreads, SameBytesFromAnyNumber) {
  xlsx_test::temporary_folder folder;
  const std::string first = workbook_bytes(folder.path(), 0);
  // Several pieces of each part.
  const xlsx_test::entries entries = xlsx_test::read_zip(first);
  EXPECT_GT(xlsx_test::part(entries, "xl/worksheets/sheet1.xml").size(), 8u << 20);
  EXPECT_GT(xlsx_test::part(entries, "xl/worksheets/sheet2.xml").size(), 3u << 20);
  EXPECT_GT(xlsx_test::part(entries, "xl/sharedStrings.xml").size(), xlsx::shared_strings::max_bytes);
  for (std::size_t threads : {1, 2, 4, 16}) {
    SCOPED_TRACE(threads);
    EXPECT_TRUE(workbook_bytes(folder.path(), threads) == first);
  }
}

}  // namespace
