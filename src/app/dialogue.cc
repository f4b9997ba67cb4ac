#include "app/dialogue.h"

#include <exception>
#include <filesystem>
#include <new>
#include <optional>
#include <system_error>

#include "run_error.h"

namespace app {

std::string error_line(std::string_view message) {
  return std::string(error_prefix) + one_line(message) + '\n';
}

std::string one_line(std::string_view message) {
  // Every message is meant to be one line already; this catches one that
  // slips through.
  std::string line;
  line.reserve(message.size());
  for (char c : message) {
    if (c == '\n') {
      line += "\\n";
    } else if (c == '\r') {
      line += "\\r";
    } else {
      line += c;
    }
  }
  return line;
}

std::string current_failure_message(message_form form) {
  try {
    throw;
  } catch (const run_error& e) {
    return e.message(form);
  } catch (const std::bad_alloc&) {
    return "out of memory";
  } catch (const std::exception& e) {
    return std::string("unexpected failure: ") + e.what();
  } catch (...) {
    return "unexpected failure";
  }
}

namespace {

// The path to test, or nullopt when no test can be made: an empty path, or
// one with a NUL, which cannot stand in a path.
std::optional<std::filesystem::path> path_to_test(const std::string& path_utf8) {
  if (path_utf8.empty() || path_utf8.find('\0') != std::string::npos) return std::nullopt;
  return std::filesystem::path(std::u8string(path_utf8.begin(), path_utf8.end()));
}

}  // namespace

bool entry_exists(const std::string& path_utf8) {
  const std::optional<std::filesystem::path> path = path_to_test(path_utf8);
  if (!path) return false;
  std::error_code ec;
  auto status = std::filesystem::symlink_status(*path, ec);
  return !ec && std::filesystem::exists(status);
}

bool folder_exists(const std::string& path_utf8) {
  const std::optional<std::filesystem::path> path = path_to_test(path_utf8);
  std::error_code ec;
  return path && std::filesystem::is_directory(*path, ec);
}

int run_dialogue(const console_io& io, const merge_actions& actions,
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
    // Any failure ends the attempt alike, also one that no run_error
    // describes: memory running out, a thread that cannot start. The
    // attempt's workbook is gone by the time the handler runs, and with it
    // the memory it held.
    try {
      merge::merge_request request;
      request.folder = *csv_files_path;
      outpath = actions.merge(request, false);
      break;
    } catch (...) {
      io.write(error_line(current_failure_message()));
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
