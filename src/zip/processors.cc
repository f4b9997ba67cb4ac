/*
 * Turns texts the Linux kernel writes into a count of threads worth running. The affinity mask
 * gives the first figure, the machine's count stands in when the mask gives none, and the cgroup's
 * limit can only lower what is known. That limit takes two lookups: one text names the process's
 * cgroup, the other tells where its hierarchy is mounted, and the two together give the folder
 * whose files hold a quota and a period. A file that cannot be read or a text that does not parse
 * becomes nullopt on the way up, which counts as no limit.
 */
#include "zip/processors.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#ifdef __linux__
#include <sched.h>
#endif

namespace package {

namespace {

// Cuts the end only. Kernel files end in a line feed, which whole_number would otherwise refuse.
// The result is a view into the caller's text.
std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.remove_suffix(1);
  return text;
}

// A whole text of decimal digits, perhaps after a minus sign.
std::optional<std::int64_t> whole_number(std::string_view text) {
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character that is no digit, so "100x" parses as 100 and only the
  // check of `end` rejects it. A value too large for 64 bits comes back as an error.
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<std::size_t> processors_of(std::int64_t quota, std::int64_t period) {
  // A v1 quota of -1 ends here as no limit, and a period of 0 never reaches the division.
  if (quota <= 0 || period <= 0) return std::nullopt;
  // Rounds up: 150000 over 100000 gives 249999 / 100000 = 2, and 50000 over 100000 gives 1, so a
  // small quota never becomes zero.
  return static_cast<std::size_t>((quota + period - 1) / period);
}

// The fields of `text` separated by `separator`, empty ones included.
std::vector<std::string_view> split(std::string_view text, char separator) {
  // Views into `text`, which must outlive them. An empty text gives one empty field, so the result
  // is never empty.
  std::vector<std::string_view> fields;
  for (;;) {
    const std::size_t at = text.find(separator);
    fields.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return fields;
    text.remove_prefix(at + 1);
  }
}

// Compares whole items, so "cpu" is not found in "cpuset,cpuacct".
bool has_item(std::string_view comma_list, std::string_view item) {
  const std::vector<std::string_view> items = split(comma_list, ',');
  return std::find(items.begin(), items.end(), item) != items.end();
}

// mountinfo writes a space, tab, line feed or backslash of a path as three
// octal digits after a backslash.
std::string unescaped(std::string_view path) {
  std::string out;
  for (std::size_t i = 0; i < path.size(); ++i) {
    // Needs three characters after the backslash; a shorter tail is copied as it stands. "\040"
    // gives 0 * 64 + 4 * 8 + 0 = 32, a space.
    if (path[i] == '\\' && path.size() - i > 3) {
      const std::string_view digits = path.substr(i + 1, 3);
      if (std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '7'; })) {
        out += static_cast<char>((digits[0] - '0') * 64 + (digits[1] - '0') * 8 + (digits[2] - '0'));
        i += 3;
        continue;
      }
    }
    out += path[i];
  }
  return out;
}

// The folder of `cgroup_path` in a hierarchy whose `root` is mounted at
// `mount_point`, or nullopt when the cgroup lies outside what is mounted.
std::optional<std::string> folder_in_mount(std::string_view cgroup_path, std::string_view root,
                                           std::string_view mount_point) {
  std::string_view rest = cgroup_path;
  if (root != "/") {
    if (rest.substr(0, root.size()) != root) return std::nullopt;
    rest.remove_prefix(root.size());
    // The match must end at a folder boundary: with root "/a", the path "/ab" leaves "b" and is
    // refused, while "/a/b" leaves "/b".
    if (!rest.empty() && rest.front() != '/') return std::nullopt;
  }
  // Callers append "/cpu.max" and the like, so the top cgroup adds no slash of its own.
  if (rest == "/") rest = {};
  return unescaped(mount_point) + std::string(rest);
}

std::optional<std::string> file_text(const std::string& path) {
  std::ifstream file(path);
  if (!file) return std::nullopt;
  // Read to the end of the stream, since files under /proc report a size of zero.
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (file.bad()) return std::nullopt;
  return text;
}

}  // namespace

std::optional<std::size_t> cpu_max_limit(std::string_view cpu_max) {
  const std::vector<std::string_view> fields = split(trimmed(cpu_max), ' ');
  if (fields.size() != 2 || fields[0] == "max") return std::nullopt;
  const std::optional<std::int64_t> quota = whole_number(fields[0]);
  const std::optional<std::int64_t> period = whole_number(fields[1]);
  if (!quota || !period) return std::nullopt;
  return processors_of(*quota, *period);
}

std::optional<std::size_t> cfs_quota_limit(std::string_view quota, std::string_view period) {
  const std::optional<std::int64_t> q = whole_number(trimmed(quota));
  const std::optional<std::int64_t> p = whole_number(trimmed(period));
  if (!q || !p) return std::nullopt;
  return processors_of(*q, *p);
}

std::optional<cgroup_cpu_folder> find_cgroup_cpu_folder(std::string_view proc_self_cgroup,
                                                        std::string_view mountinfo) {
  // Lines "ID:CONTROLLERS:PATH": the cpu controller on a v1 hierarchy, or
  // the one v2 hierarchy ("0::PATH"), which has it when no v1 one does.
  std::optional<std::string_view> v1_path, v2_path;
  for (std::string_view line : split(proc_self_cgroup, '\n')) {
    const std::size_t first = line.find(':');
    // Without a first colon, npos is passed on: npos + 1 would wrap to 0 and search from the
    // start. The path is all that follows the second colon, further colons included.
    const std::size_t second = first == std::string_view::npos ? first : line.find(':', first + 1);
    if (second == std::string_view::npos) continue;
    const std::string_view controllers = line.substr(first + 1, second - first - 1);
    const std::string_view path = line.substr(second + 1);
    if (has_item(controllers, "cpu")) {
      v1_path = path;
    } else if (line.substr(0, first) == "0" && controllers.empty()) {
      v2_path = path;
    }
  }
  if (!v1_path && !v2_path) return std::nullopt;
  // Lines "ID PARENT MAJOR:MINOR ROOT MOUNT_POINT OPTIONS [OPTIONAL...] -
  // TYPE SOURCE SUPER_OPTIONS".
  std::optional<cgroup_cpu_folder> v2_folder;
  for (std::string_view line : split(mountinfo, '\n')) {
    // The number of optional fields varies, so the fields after them are counted from the dash.
    const std::size_t dash = line.find(" - ");
    if (dash == std::string_view::npos) continue;
    const std::vector<std::string_view> head = split(line.substr(0, dash), ' ');
    const std::vector<std::string_view> tail = split(line.substr(dash + 3), ' ');
    if (head.size() < 5 || tail.size() < 3) continue;
    const std::string_view root = head[3], mount_point = head[4], type = tail[0];
    // A v1 mount names its controllers among its super options, which tells the cpu hierarchy from
    // the others.
    if (v1_path && type == "cgroup" && has_item(tail[2], "cpu")) {
      if (std::optional<std::string> folder = folder_in_mount(*v1_path, root, mount_point)) {
        return cgroup_cpu_folder{std::move(*folder), false};
      }
    } else if (v2_path && type == "cgroup2" && !v2_folder) {
      // A mount that does not hold the cgroup is passed over, and a later one may still match.
      if (std::optional<std::string> folder = folder_in_mount(*v2_path, root, mount_point)) {
        v2_folder = cgroup_cpu_folder{std::move(*folder), true};
      }
    }
  }
  // The cpu controller is on one hierarchy only: v1 where the process has
  // it there.
  if (v1_path) return std::nullopt;
  return v2_folder;
}

std::optional<std::size_t> cgroup_cpu_limit() {
  const std::optional<std::string> cgroup = file_text("/proc/self/cgroup");
  const std::optional<std::string> mountinfo = file_text("/proc/self/mountinfo");
  if (!cgroup || !mountinfo) return std::nullopt;
  const std::optional<cgroup_cpu_folder> folder = find_cgroup_cpu_folder(*cgroup, *mountinfo);
  if (!folder) return std::nullopt;
  if (folder->v2) {
    const std::optional<std::string> cpu_max = file_text(folder->path + "/cpu.max");
    return cpu_max ? cpu_max_limit(*cpu_max) : std::nullopt;
  }
  const std::optional<std::string> quota = file_text(folder->path + "/cpu.cfs_quota_us");
  const std::optional<std::string> period = file_text(folder->path + "/cpu.cfs_period_us");
  return quota && period ? cfs_quota_limit(*quota, *period) : std::nullopt;
}

std::size_t usable_processors() {
  std::size_t processors = 0;  // unknown
#ifdef __linux__
  // A mask for more processors than cpu_set_t holds is refused; the mask
  // then grows until it holds them all.
  for (int size = CPU_SETSIZE; size <= (1 << 20) && processors == 0; size *= 2) {
    cpu_set_t* mask = CPU_ALLOC(size);
    if (mask == nullptr) break;
    const std::size_t bytes = CPU_ALLOC_SIZE(size);
    if (sched_getaffinity(0, bytes, mask) == 0) {
      // Counts the processors set in the mask, not the size it was allocated for.
      processors = static_cast<std::size_t>(CPU_COUNT_S(bytes, mask));
      CPU_FREE(mask);
      if (processors == 0) break;
    } else {
      CPU_FREE(mask);
      // EINVAL means the mask was too small, so the loop doubles it. Any other error leaves the
      // count at 0 for the fallback below.
      if (errno != EINVAL) break;
    }
  }
#endif
  if (processors == 0) processors = std::thread::hardware_concurrency();
#ifdef __linux__
  if (const std::optional<std::size_t> limit = cgroup_cpu_limit()) {
    // With the count unknown, min would pick 0, so the limit stands alone. A count of 8 with a
    // limit of 2 gives 2.
    processors = std::min(processors == 0 ? *limit : processors, *limit);
  }
#endif
  // hardware_concurrency may return 0 too.
  return std::max<std::size_t>(processors, 1);
}

}  // namespace package
