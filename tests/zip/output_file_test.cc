// The output file: written to a hidden temporary file beside the target,
// renamed over it once committed, and removed at once by an interrupt.
#include "zip/output_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "package_reader.h"

namespace {

namespace fs = std::filesystem;
using xlsx_test::temporary_folder;

// What an interrupt handler does in the middle of a save: the temporary
// file goes at once, and the interrupted save then cleans up quietly.
TEST(OutputFile, PendingTemporaryFileRemoved) {
  temporary_folder folder;
  const fs::path target = folder.path() / "out.xlsx";
  {
    package::output_file file(target);
    file.write("some bytes");
    const auto names = folder.names();
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0].rfind(".~csvmerge-", 0), 0u) << names[0];
    package::remove_pending_temporary_file();
    EXPECT_TRUE(folder.names().empty());
    package::remove_pending_temporary_file();  // nothing pending any more
  }
  EXPECT_TRUE(folder.names().empty());
}

TEST(OutputFile, CommittedFileHasTheUsualMode) {
  temporary_folder folder;
  const fs::path target = folder.path() / "out.bin";
  const std::string larger(package::output_file::buffer_size + 1000, 'x');  // than the write buffer
  {
    package::output_file file(target);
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

}  // namespace
