#include "app/front_end.h"

#include <exception>
#include <filesystem>
#include <new>
#include <optional>
#include <system_error>

namespace app {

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

}  // namespace app
