// The processors the compressing threads follow: the cgroup files' texts
// read as the kernel writes them, the process's cgroup found among the
// mounted hierarchies, and the thread count following a restricted affinity.
#include "zip/processors.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <filesystem>
#include <optional>
#include <vector>

#include "zip/deflate_worker.h"

namespace {

struct limit_case {
  std::string_view text;
  std::optional<std::size_t> processors;
};

constexpr limit_case cpu_max_cases[] = {
    {"max 100000\n", std::nullopt},
    {"max 100000", std::nullopt},
    {"100000 100000\n", 1},
    {"150000 100000\n", 2},  // a share of a processor still takes one whole
    {"200000 100000\n", 2},
    {"1000 100000\n", 1},
    {"1600000 100000\n", 16},
    {"50000 25000\n", 2},
    {"", std::nullopt},
    {"max", std::nullopt},
    {"100000\n", std::nullopt},
    {"100000 100000 5\n", std::nullopt},
    {"-1 100000\n", std::nullopt},
    {"0 100000\n", std::nullopt},
    {"100000 0\n", std::nullopt},
    {"1e5 100000\n", std::nullopt},
    {"150000x 100000\n", std::nullopt},
};

TEST(Processors, CpuMaxOfCgroupV2) {
  for (const limit_case& c : cpu_max_cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(package::cpu_max_limit(c.text), c.processors);
  }
}

struct quota_case {
  std::string_view quota;
  std::string_view period;
  std::optional<std::size_t> processors;
};

constexpr quota_case cfs_cases[] = {
    {"-1\n", "100000\n", std::nullopt},
    {"100000\n", "100000\n", 1},
    {"250000\n", "100000\n", 3},
    {"50000\n", "100000\n", 1},
    {"400000", "100000", 4},
    {"", "100000\n", std::nullopt},
    {"100000\n", "", std::nullopt},
    {"100000\n", "0\n", std::nullopt},
    {"abc\n", "100000\n", std::nullopt},
};

TEST(Processors, CfsQuotaOfCgroupV1) {
  for (const quota_case& c : cfs_cases) {
    SCOPED_TRACE(std::string(c.quota) + " / " + std::string(c.period));
    EXPECT_EQ(package::cfs_quota_limit(c.quota, c.period), c.processors);
  }
}

constexpr std::string_view v1_mounts =
    "36 27 0:32 / /sys/fs/cgroup rw,relatime - tmpfs tmpfs rw,mode=755\n"
    "37 36 0:33 / /sys/fs/cgroup/cpu,cpuacct rw,relatime - cgroup cgroup rw,cpu,cpuacct\n"
    "39 36 0:35 / /sys/fs/cgroup/cpuset rw,relatime - cgroup cgroup rw,cpuset\n"
    "46 36 0:42 / /sys/fs/cgroup/unified rw,relatime - cgroup2 cgroup2 rw\n";
constexpr std::string_view v2_mounts =
    "25 30 0:23 / /sys rw,nosuid shared:7 - sysfs sysfs rw\n"
    "29 25 0:26 / /sys/fs/cgroup rw,nosuid,nodev shared:4 - cgroup2 cgroup2 rw,nsdelegate\n";

struct folder_case {
  const char* name;
  std::string_view cgroup;
  std::string_view mountinfo;
  std::optional<std::string> path;  // nullopt: none found
  bool v2;
};

const folder_case folder_cases[] = {
    {"v2 only", "0::/user.slice/session-3.scope\n", v2_mounts,
     "/sys/fs/cgroup/user.slice/session-3.scope", true},
    {"v2 at its root", "0::/\n", v2_mounts, "/sys/fs/cgroup", true},
    {"v1 cpu beside v2", "4:cpu,cpuacct:/build/7\n3:cpuset:/\n0::/build/7\n", v1_mounts,
     "/sys/fs/cgroup/cpu,cpuacct/build/7", false},
    {"v1 cpu at its root", "1:cpu:/\n0::/\n", v1_mounts, "/sys/fs/cgroup/cpu,cpuacct", false},
    // A container that sees its own cgroup mounted as the hierarchy's root.
    {"mounted below the root", "0::/docker/abc\n",
     "29 25 0:26 /docker/abc /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n", "/sys/fs/cgroup", true},
    {"deeper than the mounted root", "0::/docker/abc/inner\n",
     "29 25 0:26 /docker/abc /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n", "/sys/fs/cgroup/inner",
     true},
    {"outside the mounted root", "0::/other\n",
     "29 25 0:26 /docker/abc /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n", std::nullopt, true},
    {"a sibling that shares the root's prefix", "0::/docker/abcdef\n",
     "29 25 0:26 /docker/abc /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n", std::nullopt, true},
    {"a mount point with a space", "0::/a\n",
     "29 25 0:26 / /mnt/cg\\040two rw - cgroup2 cgroup2 rw\n", "/mnt/cg two/a", true},
    // The cpu controller on v1, but that hierarchy not mounted: v2 has no
    // cpu controller then, so no limit can be read.
    {"v1 cpu not mounted", "4:cpu:/x\n0::/x\n", v2_mounts, std::nullopt, false},
    {"no cgroup at all", "", v2_mounts, std::nullopt, false},
    {"nothing mounted", "0::/x\n", "", std::nullopt, false},
    // "cpuset" and "cpuacct" are other controllers, not "cpu".
    {"only cpuset and cpuacct", "3:cpuset:/\n2:cpuacct:/\n0::/y\n", v2_mounts,
     "/sys/fs/cgroup/y", true},
};

TEST(Processors, CgroupFolderOfTheProcess) {
  for (const folder_case& c : folder_cases) {
    SCOPED_TRACE(c.name);
    const std::optional<package::cgroup_cpu_folder> found =
        package::find_cgroup_cpu_folder(c.cgroup, c.mountinfo);
    ASSERT_EQ(found.has_value(), c.path.has_value());
    if (found) {
      EXPECT_EQ(found->path, *c.path);
      EXPECT_EQ(found->v2, c.v2);
    }
  }
}

// The threads of this process, from /proc.
std::size_t threads_now() {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++n;
  return n;
}

// Sets this thread's affinity for the length of a test, and back.
class affinity_scope {
 public:
  affinity_scope() { CPU_ZERO(&saved_); sched_getaffinity(0, sizeof saved_, &saved_); }
  ~affinity_scope() { sched_setaffinity(0, sizeof saved_, &saved_); }
  affinity_scope(const affinity_scope&) = delete;
  affinity_scope& operator=(const affinity_scope&) = delete;

  // The first `count` processors of the saved mask; false when it has fewer.
  bool restrict_to(int count) {
    cpu_set_t mask;
    CPU_ZERO(&mask);
    int taken = 0;
    for (int cpu = 0; cpu < CPU_SETSIZE && taken < count; ++cpu) {
      if (CPU_ISSET(cpu, &saved_)) {
        CPU_SET(cpu, &mask);
        ++taken;
      }
    }
    return taken == count && sched_setaffinity(0, sizeof mask, &mask) == 0;
  }
  int saved_count() const { return CPU_COUNT(&saved_); }

 private:
  cpu_set_t saved_;
};

// Under a mask of 1, 2 and 3 processors the count follows the mask (and
// the cgroup's limit, where one is lower), and a worker made with the
// default count starts that many threads beyond the caller, none on one
// processor.
TEST(Processors, ThreadsFollowTheAffinityMask) {
  affinity_scope scope;
  const std::optional<std::size_t> limit = package::cgroup_cpu_limit();
  for (int count : {1, 2, 3}) {
    SCOPED_TRACE(count);
    if (count > scope.saved_count()) break;
    ASSERT_TRUE(scope.restrict_to(count));
    const std::size_t expected = std::min<std::size_t>(count, limit.value_or(count));
    EXPECT_EQ(package::usable_processors(), expected);
    const std::size_t threads = package::deflate_worker::default_threads();
    EXPECT_EQ(threads, std::min(expected - 1, package::deflate_worker::max_threads));
    const std::size_t before = threads_now();
    {
      package::deflate_worker worker;
      EXPECT_EQ(threads_now() - before, threads);
    }
    EXPECT_EQ(threads_now(), before);
  }
}

// Unrestricted, the count is no more than the mask allows and at least one.
TEST(Processors, NoMoreThanTheMask) {
  affinity_scope scope;
  EXPECT_GE(package::usable_processors(), 1u);
  EXPECT_LE(package::usable_processors(), static_cast<std::size_t>(scope.saved_count()));
}

}  // namespace
