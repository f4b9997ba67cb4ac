// merge_folder and input_file (src/merge) on real folders: sheets, typing, failures, places.
#include "merge/merge_folder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "merge/file_names.h"
#include "error_text.h"
#include "scratch_folder.h"
#include "sheet_dump.h"

namespace {

namespace fs = std::filesystem;

// A fresh folder per test, removed afterwards.
class MergeFolder : public testing::Test {
 protected:
  void write(const std::string& name, std::string_view bytes) { scratch_.write(name, bytes); }

  std::set<std::string> entries() const {
    const std::vector<std::string> names = scratch_.names();
    return std::set<std::string>(names.begin(), names.end());
  }

  // Runs the merge and checks the returned path: the folder, one separator,
  // the time stamp of the run (either side of a minute boundary) and ".xlsx".
  fs::path run_merge(std::string typed) {
    std::string before = merge::output_file_name(merge::local_time_now());
    std::string outpath = merge::merge_folder(typed);
    std::string after = merge::output_file_name(merge::local_time_now());
    std::string base = typed.ends_with('/') ? typed : typed + "/";
    EXPECT_TRUE(outpath == base + before + ".xlsx" || outpath == base + after + ".xlsx")
        << outpath;
    return outpath;
  }

  // The message of the run_error that merging the folder throws, checking
  // that nothing was written.
  std::string merge_error() {
    std::set<std::string> before = entries();
    std::string message = test_support::error_text([&] { merge::merge_folder(folder_.string()); });
    EXPECT_EQ(entries(), before);
    return message;
  }

  test_support::scratch_folder scratch_;
  const fs::path folder_ = scratch_.path();
};

TEST_F(MergeFolder, OneSheetPerCsvFileInListingOrder) {
  write("b.csv", "1,x\n");
  write("a.csv", "2\n");
  write("report.final.csv", "3\n");
  write("notes.txt", "not,read\n");
  write("data.CSV", "\xFF");      // skipped: would fail if read
  write("data.csv.bak", "\xFF");
  write(".csv", "\xFF");
  write("empty.csv", "");
  fs::create_directory(folder_ / "sub");

  // The order is the file system's, not sorted.
  std::vector<std::string> expected;
  for (const auto& e : fs::directory_iterator(folder_)) {
    std::string name = e.path().filename().string();
    if (name.ends_with(".csv") && name != ".csv") expected.push_back(name.substr(0, name.size() - 4));
  }

  fs::path out = run_merge(folder_.string());
  EXPECT_EQ(out.parent_path(), folder_);
  std::vector<test_support::read_sheet> sheets = test_support::read_xlsx(out.string()).sheets;
  std::vector<std::string> titles;
  for (const auto& s : sheets) titles.push_back(s.title);
  EXPECT_EQ(titles, expected);

  const std::map<std::string, std::string> cells = {
      {"b", "1[n 1|s x]"}, {"a", "1[n 2]"}, {"report.final", "1[n 3]"}, {"empty", ""}};
  for (const auto& s : sheets) EXPECT_EQ(merge_test::dump(s), cells.at(s.title)) << s.title;
}

TEST_F(MergeFolder, FieldsAreTypedAndRowsFollowLines) {
  write("t.csv",
        "42, 42,007,0x1F,True,None,'a',1e400,x\r\n"
        "\n"
        "\"a\r\nb\",\"1,050\",,\"\"\n"
        "\n"
        "last");
  fs::path out = run_merge(folder_.string() + "/");
  std::vector<test_support::read_sheet> sheets = test_support::read_xlsx(out.string()).sheets;
  ASSERT_EQ(sheets.size(), 1u);
  EXPECT_EQ(sheets[0].title, "t");
  EXPECT_EQ(merge_test::dump(sheets[0]),
            "1[n 42|s  42|s 007|n 31|b true||s a|s inf|s x] "
            "3[s a\nb|s 1,050|s |s ] "
            "5[s last]");
}

TEST_F(MergeFolder, SheetCsvKeepsItsData) {
  write("Sheet.csv", "1\n");
  fs::path out = run_merge(folder_.string());
  std::vector<test_support::read_sheet> sheets = test_support::read_xlsx(out.string()).sheets;
  ASSERT_EQ(sheets.size(), 1u);
  EXPECT_EQ(sheets[0].title, "Sheet (2)");  // the writer's title for a title in use
  EXPECT_EQ(merge_test::dump(sheets[0]), "1[n 1]");
}

TEST_F(MergeFolder, SecondRunReplacesTheFirstAndIgnoresIt) {
  write("a.csv", "1\n");
  fs::path first = run_merge(folder_.string());
  write("a.csv", "2\n");
  fs::path second = run_merge(folder_.string());
  if (first != second) GTEST_SKIP() << "the runs straddled a minute boundary";
  std::vector<test_support::read_sheet> sheets = test_support::read_xlsx(second.string()).sheets;
  ASSERT_EQ(sheets.size(), 1u);
  EXPECT_EQ(merge_test::dump(sheets[0]), "1[n 2]");
  EXPECT_EQ(entries().size(), 2u);
}

// A file that fails fails the whole attempt, and the message names it and
// the place in it.
TEST_F(MergeFolder, FailuresNameTheFileAndThePlace) {
  struct entry {
    std::string_view name;
    std::optional<std::string_view> bytes;  // nullopt: a folder
  };
  const struct {
    std::string_view what;
    std::vector<entry> entries;
    std::string_view message;
  } cases[] = {
      {"a byte that is not ASCII, between good files",
       {{"a.csv", "1\n"}, {"b.csv", "1\ncaf\xC3\xA9\n"}, {"c.csv", "1\n"}},
       "b.csv: line 2, field 1: byte 0xC3 is not ASCII"},
      {"a byte order mark", {{"a.csv", "\xEF\xBB\xBFx,y\n"}},
       "a.csv: line 1, field 1: byte 0xEF is not ASCII"},
      {"a folder named .csv", {{"x.csv", std::nullopt}}, "x.csv: cannot read: Is a directory"},
      {"a value that no cell holds", {{"t.csv", "1,2\n3,...\n"}},
       "t.csv: line 2, field 2: ...: an ellipsis cannot be stored in a cell"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test_support::scratch_folder scratch;
    for (const entry& e : c.entries) {
      if (e.bytes) {
        scratch.write(e.name, *e.bytes);
      } else {
        fs::create_directory(scratch.path() / e.name);
      }
    }
    const std::vector<std::string> before = scratch.names();
    EXPECT_EQ(test_support::error_text([&] { merge::merge_folder(scratch.path().string()); }),
              c.message);
    EXPECT_EQ(scratch.names(), before) << "the failed attempt wrote something";
  }
}

// A named pipe would block the open until some program writes to it; it
// fails at once instead. Should the open block after all, a writer comes
// after a few seconds, so that the test fails rather than hangs.
TEST_F(MergeFolder, NamedPipeFailsAtOnce) {
  write("a.csv", "1\n");
  const fs::path pipe = folder_ / "x.csv";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  std::atomic<bool> done{false};
  std::thread rescue([&] {
    for (int i = 0; i < 50 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (done) return;
    const int fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) ::close(fd);
  });
  const std::string message = merge_error();
  done = true;
  rescue.join();
  EXPECT_EQ(message, "x.csv: cannot read: it is a named pipe, not a regular file");
}

TEST_F(MergeFolder, OtherSpecialEntriesFail) {
  fs::create_symlink("/dev/null", folder_ / "null.csv");
  EXPECT_EQ(merge_error(), "null.csv: cannot read: it is a character device, not a regular file");
  fs::remove(folder_ / "null.csv");

  const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(s, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = (folder_ / "s.csv").string();
  ASSERT_LT(path.size(), sizeof address.sun_path);
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  ASSERT_EQ(::bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  EXPECT_EQ(merge_error(), "s.csv: cannot read: it is a socket, not a regular file");
  ::close(s);
}

// Places are lines of the file, not rows of the worksheet: a quoted field
// over several lines and a blank line make the two differ.
TEST_F(MergeFolder, PlacesAreLinesOfTheFile) {
  write("t.csv", "a,b\n\"x\ny\",1\n\n3,\"[1,\n 2]\"\n");
  EXPECT_EQ(merge_error(), "t.csv: line 5, field 2: [1,\\n 2]: a list cannot be stored in a cell");
  write("t.csv", "a\n\"x\ny\",\"{[1]:\n2}\"\n");
  EXPECT_EQ(merge_error(), "t.csv: line 2, field 2: {[1]:\\n2}: unhashable list used as a dict key");
  write("t.csv", "a\n\"x\ny\",\"\n\xC3\"\n");
  EXPECT_EQ(merge_error(), "t.csv: line 2, field 2: byte 0xC3 on line 4 is not ASCII");
}

// A file name is shown with its line breaks, control characters and bytes
// that are no UTF-8 escaped, so the report stays one readable line.
TEST_F(MergeFolder, FileNamesInMessagesStayOneLine) {
  write("bad\nname\x1B.csv", "2j\n");
  EXPECT_EQ(merge_error(),
            "bad\\nname\\x1B.csv: line 1, field 1: 2j: a complex number cannot be stored in a cell");
  fs::remove_all(folder_);
  fs::create_directory(folder_);
  write("caf\xE9 \xC3\xA9t\xC3\xA9.csv", "1\nx,\xFF\n");
  EXPECT_EQ(merge_error(), "caf\\xE9 \xC3\xA9t\xC3\xA9.csv: line 2, field 2: byte 0xFF is not ASCII");
}

TEST_F(MergeFolder, LaterConversionFailureComesBeforeEarlierRefusal) {
  // 2j alone would be refused when appended; the unhashable key in the next
  // field fails first, during conversion.
  write("t.csv", "2j,\"{[1]: 2}\"\n");
  std::string message = merge_error();
  EXPECT_EQ(message, "t.csv: line 1, field 2: {[1]: 2}: unhashable list used as a dict key");
  write("t.csv", "2j,\"[1]\"\n");
  EXPECT_EQ(merge_error(), "t.csv: line 1, field 1: 2j: a complex number cannot be stored in a cell");
}

TEST_F(MergeFolder, NoCsvFileFailsAtTheSave) {
  write("notes.txt", "1\n");
  write("upper.CSV", "1\n");
  std::string message = merge_error();
  EXPECT_TRUE(message.starts_with("cannot save " + folder_.string() + "/")) << message;
  EXPECT_TRUE(message.ends_with(
      ".xlsx: the folder holds no .csv file, and a workbook needs at least one worksheet"))
      << message;
}

TEST_F(MergeFolder, ListingFailures) {
  write("file", "");
  std::string file = (folder_ / "file").string();
  std::string missing = (folder_ / "missing").string();
  EXPECT_EQ(test_support::error_text([&] { merge::merge_folder(file); }),
            "cannot list the folder " + file + ": Not a directory");
  EXPECT_EQ(test_support::error_text([&] { merge::merge_folder(missing); }),
            "cannot list the folder " + missing + ": No such file or directory");
}

TEST_F(MergeFolder, NonAsciiFolderAndFileNames) {
  fs::path inner = merge::path_from_utf8(folder_.string() + "/d\xC3\xA9j\xC3\xA0");
  fs::create_directory(inner);
  std::ofstream(inner / merge::path_from_utf8("\xE2\x82\xAC.csv")) << "1\n";
  std::string typed = merge::utf8_from_path(inner);
  fs::path out = run_merge(typed);
  std::vector<test_support::read_sheet> sheets = test_support::read_xlsx(out.string()).sheets;
  ASSERT_EQ(sheets.size(), 1u);
  EXPECT_EQ(sheets[0].title, "\xE2\x82\xAC");
}

TEST_F(MergeFolder, SavesToTheChosenOutputFileOverAnOldOne) {
  write("a.csv", "1\n");
  fs::path chosen = fs::path(folder_) / "sub" / "chosen.xlsx";
  fs::create_directory(chosen.parent_path());
  std::ofstream(chosen) << "old";
  merge::merge_options options;
  options.output_path = chosen.string();
  EXPECT_EQ(merge::merge_folder(folder_.string(), options), chosen.string());
  std::vector<test_support::read_sheet> sheets = test_support::read_xlsx(chosen.string()).sheets;
  ASSERT_EQ(sheets.size(), 1u);
  EXPECT_EQ(merge_test::dump(sheets[0]), "1[n 1]");
  // Nothing in the folder but the input and the chosen file's folder.
  EXPECT_EQ(entries(), (std::set<std::string>{"a.csv", "sub"}));
  std::set<std::string> in_sub;
  for (const auto& e : fs::directory_iterator(chosen.parent_path())) in_sub.insert(e.path().filename().string());
  EXPECT_EQ(in_sub, (std::set<std::string>{"chosen.xlsx"}));
}

// An output file that no save can use is refused before any file is read:
// the undecodable file would fail the attempt otherwise.
TEST_F(MergeFolder, RefusesAnUnusableOutputFileFirst) {
  write("bad.csv", "caf\xC3\xA9\n");
  const std::string f = folder_.string();
  const struct {
    std::string output;
    std::string message;
  } cases[] = {
      {f + "/missing/out.xlsx", "cannot save " + f + "/missing/out.xlsx: the folder " + f + "/missing does not exist"},
      {f, "cannot save " + f + ": it is a folder, not a file"},
      {f + "/", "cannot save " + f + "/: it is a folder, not a file"},
      {f + "/bad.csv/out.xlsx", "cannot save " + f + "/bad.csv/out.xlsx: " + f + "/bad.csv is not a folder"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.output);
    merge::merge_options options;
    options.output_path = c.output;
    EXPECT_EQ(test_support::error_text([&] { merge::merge_folder(f, options); }), c.message);
    EXPECT_EQ(entries(), (std::set<std::string>{"bad.csv"}));
  }
}

// Progress comes once per file, once per block read and once before the
// save, never per record: a caller can count bytes without slowing the merge.
TEST_F(MergeFolder, ReportsProgressPerBlock) {
  // Two blocks and part of a third.
  std::string big;
  while (big.size() < 2 * merge::read_block_size + merge::read_block_size / 4) big += "12345,abc,3.5\n";
  write("big.csv", big);
  write("small.csv", "1,2\n");
  write("notes.txt", "not read");
  struct event {
    merge::merge_progress::stage now;
    std::string file;
    std::size_t number, count;
    std::uint64_t read, total;
  };
  std::vector<event> events;
  merge::merge_options options;
  options.progress = [&](const merge::merge_progress& p) {
    events.push_back({p.now, std::string(p.file), p.file_number, p.file_count, p.bytes_read, p.bytes_total});
  };
  merge::merge_folder(folder_.string(), options);

  const std::uint64_t total = big.size() + 4;
  ASSERT_GE(events.size(), 4u);
  // Two files opened, big.csv's blocks, small.csv's one block, the save.
  EXPECT_LE(events.size(), 2 + 1 + big.size() / merge::read_block_size + 1 + 1)
      << "more than one call per block";
  std::map<std::string, std::uint64_t> bytes_of_file;
  std::size_t number = 0;
  std::uint64_t read = 0;
  for (const auto& e : events) {
    EXPECT_EQ(e.count, 2u);
    EXPECT_EQ(e.total, total);
    EXPECT_GE(e.read, read);
    if (e.now == merge::merge_progress::stage::reading) {
      if (e.number != number) {  // a new file: nothing of it read yet
        EXPECT_EQ(e.number, number + 1);
        EXPECT_EQ(e.read, read);
        number = e.number;
      } else {
        EXPECT_GT(e.read, read);
        bytes_of_file[e.file] += e.read - read;
      }
    }
    read = e.read;
  }
  EXPECT_EQ(bytes_of_file, (std::map<std::string, std::uint64_t>{{"big.csv", big.size()}, {"small.csv", 4}}));
  EXPECT_EQ(events.back().now, merge::merge_progress::stage::saving);
  EXPECT_EQ(events.back().number, 2u);
  EXPECT_EQ(events.back().read, total);
  EXPECT_EQ(events.back().file, "");
}

}  // namespace

namespace {

// Files given one by one: read whatever their names, in the order given; the
// workbook goes to the first one's folder as given; a failure's position
// names the file by name for the dialogue and by the path given for the
// command line.
TEST(MergeFiles, OrderTitlesOutputAndPositions) {
  test_support::scratch_folder scratch("files");
  const fs::path dir = scratch.path();
  scratch.write("in/b.csv", "1\n");
  scratch.write("a.txt", "x\n");
  scratch.write("in/bad.csv", "1\n\"(1,\n2)\"\n");
  const std::string b = (dir / "in/b.csv").string(), a = (dir / "a.txt").string();
  const std::string before = merge::output_file_name(merge::local_time_now());
  const std::string out = merge::merge_files({b, a});
  const std::string after = merge::output_file_name(merge::local_time_now());
  const std::string folder = (dir / "in").string() + "/";
  EXPECT_TRUE(out == folder + before + ".xlsx" || out == folder + after + ".xlsx") << out;
  std::vector<std::string> titles;
  for (const auto& s : test_support::read_xlsx(out).sheets) titles.push_back(s.title);
  EXPECT_EQ(titles, (std::vector<std::string>{"b", "a"}));

  const std::string bad = (dir / "in/./bad.csv").string();
  merge::merge_options options;
  options.output_path = (dir / "x.xlsx").string();
  try {
    merge::merge_files({a, bad}, options);
    ADD_FAILURE() << "no run_error";
  } catch (const run_error& e) {
    EXPECT_EQ(std::string(e.what()), "bad.csv: line 2, field 1: (1,\\n2): a tuple cannot be stored in a cell");
    EXPECT_EQ(e.message(message_form::command_line),
              bad + ":2: field 1: (1,\\n2): a tuple cannot be stored in a cell");
  }
  EXPECT_FALSE(fs::exists(dir / "x.xlsx"));
}

}  // namespace
