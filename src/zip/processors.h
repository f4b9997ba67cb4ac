// How many processors this process may use: the processors of its affinity
// mask (taskset, a container's cpuset), and no more than its cgroup's CPU
// limit allows (a container's --cpus), so that the compressing threads
// never outnumber the processors that can run them. The cgroup's files are
// read through functions of their texts, which tests feed directly.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace package {

// The processors of the affinity mask, capped by the cgroup's CPU limit
// rounded up; at least one. Where the system tells neither, the count of
// the machine's processors.
std::size_t usable_processors();

// The cgroup's CPU limit in whole processors, rounded up (a quota of 1.5
// processors allows two busy threads), from the texts of its files; nullopt
// when the text sets no limit or is not one the kernel writes.
//   cgroup v2, cpu.max: "QUOTA PERIOD" or "max PERIOD", in microseconds.
std::optional<std::size_t> cpu_max_limit(std::string_view cpu_max);
//   cgroup v1, cpu.cfs_quota_us and cpu.cfs_period_us: a quota of -1 is none.
std::optional<std::size_t> cfs_quota_limit(std::string_view quota, std::string_view period);

// Where the files of the CPU controller of the process's own cgroup are,
// from the texts of /proc/self/cgroup and /proc/self/mountinfo: the folder,
// and whether it is cgroup v2 (cpu.max) or v1 (cpu.cfs_quota_us). nullopt
// when no mounted hierarchy holds the process's cgroup.
struct cgroup_cpu_folder {
  std::string path;
  bool v2 = false;
};
std::optional<cgroup_cpu_folder> find_cgroup_cpu_folder(std::string_view proc_self_cgroup,
                                                        std::string_view mountinfo);

// The limit of the process's own cgroup, read from the files above; nullopt
// when there is none or it cannot be read.
std::optional<std::size_t> cgroup_cpu_limit();

}  // namespace package
