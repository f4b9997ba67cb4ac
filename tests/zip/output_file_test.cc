// The output file: written to a temporary file beside the target that has no
// name until it is committed, then takes the target's place, in the folder
// opened first even when another has taken its path. The spill file: pieces
// appended from several threads, read back where they went, and nothing of
// it in any folder. The target's folder: opening it removes the hidden
// files that killed saves left, and nothing else.
#include "zip/output_file.h"

#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "error_text.h"
#include "package_reader.h"
#include "zip/spill_file.h"
#include "zip/target_folder.h"

namespace {

namespace fs = std::filesystem;
using xlsx_test::temporary_folder;

// Nothing shows in the folder while the file is written, so neither an
// interrupt nor a kill can leave anything there; dropped uncommitted, it is
// gone.
TEST(OutputFile, NothingShowsBeforeTheCommit) {
  temporary_folder folder;
  const fs::path target = folder.path() / "out.xlsx";
  {
    const package::target_folder place(target);
    package::output_file file(place);
    file.write(std::string(package::output_file::buffer_size * 2 + 5, 'x'));
    EXPECT_EQ(folder.names(), std::vector<std::string>{});
    package::remove_pending_temporary_file();  // what an interrupt does: nothing to remove
    EXPECT_EQ(folder.names(), std::vector<std::string>{});
  }
  EXPECT_EQ(folder.names(), std::vector<std::string>{});
}

// An existing file is replaced whole, and no other name is left.
TEST(OutputFile, CommitReplacesAnExistingFile) {
  temporary_folder folder;
  const fs::path target = folder.path() / "out.xlsx";
  std::ofstream(target, std::ios::binary) << "the old workbook";
  {
    const package::target_folder place(target);
    package::output_file file(place);
    file.write("new");
    EXPECT_EQ(xlsx_test::read_file(target), "the old workbook");
    file.commit();
  }
  EXPECT_EQ(folder.names(), std::vector<std::string>{"out.xlsx"});
  EXPECT_EQ(xlsx_test::read_file(target), "new");
}

TEST(SpillFile, PiecesReadBackWhereverTheyWent) {
  temporary_folder folder;
  package::spill_file spill(folder.path(), folder.path() / "out.xlsx");
  EXPECT_EQ(folder.names(), std::vector<std::string>{});
  // Two threads append at once, as the compressing worker and the thread
  // that writes the XML do.
  constexpr int per_thread = 200;
  std::vector<std::uint64_t> offsets[2];
  const auto piece = [](int thread, int i) {
    return std::string(static_cast<std::size_t>(1 + (i * 7919) % 5000), static_cast<char>('a' + thread)) +
           std::to_string(i);
  };
  std::thread other([&] {
    for (int i = 0; i < per_thread; ++i) offsets[1].push_back(spill.append(piece(1, i)));
  });
  for (int i = 0; i < per_thread; ++i) offsets[0].push_back(spill.append(piece(0, i)));
  other.join();
  std::uint64_t total = 0;
  for (int thread = 0; thread < 2; ++thread) {
    for (int i = 0; i < per_thread; ++i) {
      const std::string expected = piece(thread, i);
      total += expected.size();
      std::string back(expected.size(), '\0');
      spill.read(offsets[thread][i], back.data(), back.size());
      ASSERT_EQ(back, expected) << thread << " " << i;
    }
  }
  EXPECT_EQ(spill.size(), total);
  EXPECT_EQ(folder.names(), std::vector<std::string>{});
}

// The output file copies ranges of the spill file among its own writes.
TEST(SpillFile, CopiedIntoTheOutput) {
  temporary_folder folder;
  const fs::path target = folder.path() / "out.bin";
  package::spill_file spill(folder.path(), target);
  const std::string big(package::output_file::buffer_size + 3000, 'b');
  const std::uint64_t a = spill.append("0123456789");
  const std::uint64_t b = spill.append(big);
  {
    const package::target_folder place(target);
    package::output_file file(place);
    file.write("head:");
    file.write_from(spill, b + 1, big.size() - 1);
    file.write_from(spill, a + 2, 3);
    file.write(":end");
    file.commit();
  }
  EXPECT_EQ(xlsx_test::read_file(target), "head:" + big.substr(1) + "234:end");
  EXPECT_EQ(folder.names(), std::vector<std::string>{"out.bin"});
}

TEST(SpillFile, FailureNamesTheTarget) {
  temporary_folder folder;
  const fs::path target = folder.path() / "missing" / "out.xlsx";
  EXPECT_EQ(test_support::error_text([&] { package::spill_file spill(target.parent_path(), target); }),
            "cannot save " + target.string() + ": " + std::strerror(ENOENT));
}

TEST(OutputFile, CommittedFileHasTheUsualMode) {
  temporary_folder folder;
  const fs::path target = folder.path() / "out.bin";
  const std::string larger(package::output_file::buffer_size + 1000, 'x');  // than the write buffer
  {
    const package::target_folder place(target);
    package::output_file file(place);
    file.write(larger);
    file.write("end");
    file.commit();
  }
  EXPECT_EQ(folder.names(), std::vector<std::string>{"out.bin"});
  EXPECT_EQ(xlsx_test::read_file(target), larger + "end");
  const mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(static_cast<unsigned>(fs::status(target).permissions()), 0666u & ~mask);
}

// Opened before the merge, the folder takes the workbook even when it was
// renamed meanwhile and a link to another folder took its path.
TEST(OutputFile, SavedInTheFolderOpenedFirst) {
  temporary_folder scratch;
  const fs::path chosen = scratch.path() / "chosen";
  const fs::path moved = scratch.path() / "moved";
  const fs::path elsewhere = scratch.path() / "elsewhere";
  fs::create_directory(chosen);
  fs::create_directory(elsewhere);
  const package::target_folder place(chosen / "out.bin");
  package::spill_file spill(place);
  fs::rename(chosen, moved);
  fs::create_directory_symlink(elsewhere, chosen);
  const std::uint64_t piece = spill.append("piece");
  {
    package::output_file file(place);
    file.write("head:");
    file.write_from(spill, piece, 5);
    file.commit();
  }
  EXPECT_EQ(temporary_folder::names_in(elsewhere), std::vector<std::string>{});
  EXPECT_EQ(temporary_folder::names_in(moved), std::vector<std::string>{"out.bin"});
  EXPECT_EQ(xlsx_test::read_file(moved / "out.bin"), "head:piece");
}

// A hidden file that a killed save left is removed when a save opens its
// folder; one that a running save holds (a lock on it) stays, and so does
// every entry that is not a regular file of the tool's own pattern.
TEST(TargetFolder, RemovesOnlyAbandonedHiddenFiles) {
  temporary_folder folder;
  const fs::path& f = folder.path();
  struct planted {
    const char* name;
    bool removed;
  };
  const planted files[] = {
      {".~csvmerge-a1b2c3", true},    // abandoned, as this version names them
      {".~csvmerge-Q7zR0x", true},    // abandoned, as mkstemp names them
      {".~csvmerge-a1b2c", false},    // one letter short
      {".~csvmerge-a1b2c3d", false},  // one too many
      {".~csvmerge-a1b2_3", false},
      {".~csvmerge-a1b2c3.xlsx", false},
      {"~csvmerge-a1b2c3", false},
      {".~csvmerge-", false},
      {"report.xlsx", false},
  };
  for (const planted& p : files) folder.write(p.name, "bytes");
  // Held as a running save holds its own: through a lock on another open
  // file description, which this process's cleaner cannot take either.
  folder.write(".~csvmerge-held01", "in use");
  const int held = ::open((f / ".~csvmerge-held01").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
  // Entries of the pattern that are no regular files, and what a link
  // points to.
  folder.write("kept/inside", "kept");
  fs::create_directory(f / ".~csvmerge-dir001");
  folder.write(".~csvmerge-dir001/.~csvmerge-zzzzzz", "below");
  fs::create_symlink(f / "kept" / "inside", f / ".~csvmerge-link01");
  fs::create_symlink(f / "kept", f / ".~csvmerge-link02");
  ASSERT_EQ(::mkfifo((f / ".~csvmerge-pipe01").c_str(), 0600), 0);

  std::vector<std::string> expected = {".~csvmerge-dir001", ".~csvmerge-held01", ".~csvmerge-link01",
                                       ".~csvmerge-link02", ".~csvmerge-pipe01", "kept"};
  for (const planted& p : files) {
    if (!p.removed) expected.push_back(p.name);
  }
  std::sort(expected.begin(), expected.end());
  {
    const package::target_folder place(f / "report.xlsx");
    EXPECT_EQ(folder.names(), expected);
  }
  EXPECT_EQ(xlsx_test::read_file(f / ".~csvmerge-held01"), "in use");
  EXPECT_EQ(xlsx_test::read_file(f / "kept" / "inside"), "kept");
  EXPECT_EQ(temporary_folder::names_in(f / ".~csvmerge-dir001"), std::vector<std::string>{".~csvmerge-zzzzzz"});
  // Let go, it is abandoned too.
  ::close(held);
  { const package::target_folder place(f / "report.xlsx"); }
  EXPECT_FALSE(fs::exists(f / ".~csvmerge-held01"));
}

// A folder that is only opened for a spill file is not searched.
TEST(TargetFolder, SpillFolderIsLeftAsItIs) {
  temporary_folder folder;
  folder.write(".~csvmerge-a1b2c3", "bytes");
  { package::spill_file spill(folder.path(), folder.path() / "out.xlsx"); }
  EXPECT_EQ(folder.names(), std::vector<std::string>{".~csvmerge-a1b2c3"});
}

}  // namespace
