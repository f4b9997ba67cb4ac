// What the front ends share (src/app/front_end.cc): the tests of the file
// system and the message of any failure.
#include "app/front_end.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>

#include "run_error.h"
#include "scratch_folder.h"

namespace {

// Any entry counts as existing, a dangling link included; only a folder or
// a link to one as a folder; a path that cannot be tested as neither.
TEST(FileSystemTests, EntriesAndFolders) {
  namespace fs = std::filesystem;
  const test_support::scratch_folder scratch("entry-exists");
  const fs::path& dir = scratch.path();
  fs::create_directories(dir / "sub");
  scratch.write("file.txt", "x");
  fs::create_directory_symlink(dir / "sub", dir / "to-sub");
  fs::create_symlink(dir / "file.txt", dir / "to-file");
  fs::create_symlink(dir / "gone", dir / "dangling");
  const struct {
    std::string path;
    bool entry, folder;
  } cases[] = {
      {dir.string(), true, true},
      {(dir / "sub").string(), true, true},
      {(dir / "to-sub").string(), true, true},
      {(dir / "file.txt").string(), true, false},
      {(dir / "to-file").string(), true, false},
      {(dir / "dangling").string(), true, false},
      {(dir / "missing").string(), false, false},
      {std::string(" ").append(dir.string()), false, false},
      {std::string("\"").append(dir.string()).append("\""), false, false},
      {"", false, false},
      {dir.string() + std::string(1, '\0') + "x", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.path));
    EXPECT_EQ(app::entry_exists(c.path), c.entry);
    EXPECT_EQ(app::folder_exists(c.path), c.folder);
  }
}

// Whatever was thrown, the message for it in both forms.
TEST(CurrentFailureMessage, EveryKindOfException) {
  const file_position where{.name = "a.csv", .path = "in/a.csv", .line = 4};
  const struct {
    std::function<void()> raise;
    std::string dialogue, command_line;
  } cases[] = {
      {[] { throw run_error("plain"); }, "plain", "plain"},
      {[&] { throw run_error(where, "refused"); }, "a.csv: line 4: refused", "in/a.csv:4: refused"},
      {[] { throw std::bad_alloc(); }, "out of memory", "out of memory"},
      {[] { throw std::length_error("too long"); }, "unexpected failure: too long",
       "unexpected failure: too long"},
      {[] { throw 42; }, "unexpected failure", "unexpected failure"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dialogue);
    for (const auto form : {message_form::dialogue, message_form::command_line}) {
      try {
        c.raise();
        ADD_FAILURE() << "nothing thrown";
      } catch (...) {
        EXPECT_EQ(app::current_failure_message(form),
                  form == message_form::dialogue ? c.dialogue : c.command_line);
      }
    }
  }
}

}  // namespace
