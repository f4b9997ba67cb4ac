// Runs the built tool as a user would: in a folder, with typed lines piped in.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace e2e {

struct tool_run {
  std::string out;  // everything written to standard output
  std::string err;  // everything written to standard error
  int exit_status = -1;  // exit code, or 128 + signal number
};

// Limits the tool runs under; 0 leaves one as it is.
struct tool_limits {
  std::uint64_t address_space = 0;  // bytes of virtual memory (RLIMIT_AS)
};

// Starts the tool in `cwd` with `arguments` and under `limits`, writes
// `input` to its standard input, closes it, and waits for the end.
tool_run run_tool(const std::filesystem::path& cwd, const std::string& input,
                  const std::vector<std::string>& arguments = {},
                  const tool_limits& limits = {});

// A fresh, empty folder for one test; removed with its contents at the end.
class scratch_folder {
 public:
  explicit scratch_folder(const std::string& name);
  ~scratch_folder();
  const std::filesystem::path& path() const { return path_; }
  // Writes a file below the folder (creating subfolders) with exact bytes.
  void write(const std::string& relative, const std::string& bytes) const;
  // Names of the folder's entries, sorted.
  std::vector<std::string> names() const { return names_in(path_); }
  static std::vector<std::string> names_in(const std::filesystem::path& folder);

 private:
  std::filesystem::path path_;
};

}  // namespace e2e
