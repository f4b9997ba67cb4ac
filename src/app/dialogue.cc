#include "app/dialogue.h"

#include <filesystem>
#include <system_error>

#include "run_error.h"

namespace app {

bool entry_exists(const std::string& path_utf8) {
  // A NUL cannot stand in a path; such a test cannot be made.
  if (path_utf8.empty() || path_utf8.find('\0') != std::string::npos) return false;
  std::error_code ec;
  std::filesystem::path path(std::u8string(path_utf8.begin(), path_utf8.end()));
  auto status = std::filesystem::symlink_status(path, ec);
  return !ec && std::filesystem::exists(status);
}

int run_dialogue(const console_io& io, const dialogue_actions& actions,
                 const std::function<void(std::string_view)>& diagnostic) {
  std::string outpath;
  for (;;) {
    io.write(folder_prompt);
    std::optional<std::string> csv_files_path = io.read_line();
    if (!csv_files_path) {
      diagnostic("csvmerge: input ended before a folder was given; nothing was saved\n");
      return 1;
    }
    if (!actions.exists(*csv_files_path)) {
      io.write(missing_message);
      continue;
    }
    try {
      outpath = actions.merge(*csv_files_path);
      break;
    } catch (const run_error& e) {
      std::string line(error_prefix);
      line += e.what();
      line += '\n';
      io.write(line);
    }
  }
  io.write(std::string(output_message) + outpath + "\n");
  io.write(closing_prompt);
  if (!io.read_line()) {
    diagnostic("\ncsvmerge: input ended at the closing prompt; the workbook was saved\n");
    return 1;
  }
  return 0;
}

}  // namespace app
