// Runs the built tool as a user would: in a folder, with typed lines piped in.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "scratch_folder.h"

namespace e2e {

struct tool_run {
  std::string out;  // everything written to standard output
  std::string err;  // everything written to standard error
  int exit_status = -1;  // exit code, or 128 + signal number
  int ended_by = 0;      // the signal that ended the tool, or 0 when it exited
};

// How the tool's process is set up, beyond a plain start.
struct tool_setup {
  // RLIMIT_FSIZE in bytes: a write beyond it fails (SIGXFSZ is left at its
  // default, as a shell leaves it, so the tool has to deal with it).
  std::optional<std::uint64_t> file_size_limit;
  // Runs the tool as this user and group, with no supplementary groups
  // (needs root). The tool's exit status is 125 when they cannot be taken.
  std::optional<unsigned> user_and_group;
  // RLIMIT_AS in bytes: the virtual memory the tool may take.
  std::optional<std::uint64_t> address_space;
  // Standard output goes to this file (such as /dev/full) instead of being
  // collected.
  std::optional<std::filesystem::path> output_file;
  // Variables set in the tool's environment, beside those of the test.
  std::vector<std::pair<std::string, std::string>> environment = {};
};

// The exit status of a tool that could not take the user of its setup.
inline constexpr int no_such_user_status = 125;

// Starts the tool in `cwd` with `arguments` and as `setup` says, writes
// `input` to its standard input, closes it, and waits for the end.
tool_run run_tool(const std::filesystem::path& cwd, const std::string& input,
                  const std::vector<std::string>& arguments = {},
                  const tool_setup& setup = {});

// A fresh, empty folder for one test; removed with its contents at the end.
using scratch_folder = test_support::scratch_folder;

}  // namespace e2e
