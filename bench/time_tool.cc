// time_tool: runs csvmerge once on a folder, answering its two prompts, and
// prints "wall_seconds cpu_seconds peak_kb exit_status" with the CPU time
// (user and system, every thread) in microseconds, which a busy machine
// disturbs far less than the wall time. For bench/complexity.sh.
//
//   time_tool LIMIT_SECONDS OUTPUT_FILE TOOL FOLDER
//
// The tool's standard output goes to OUTPUT_FILE; a run longer than
// LIMIT_SECONDS is killed, and its exit status is then 124.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

double seconds_now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

double seconds(const timeval& t) {
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: time_tool LIMIT_SECONDS OUTPUT_FILE TOOL FOLDER\n");
    return 2;
  }
  const unsigned limit = static_cast<unsigned>(std::strtoul(argv[1], nullptr, 10));
  const std::string answers = std::string(argv[4]) + "\n\n";
  int in[2];
  if (pipe(in) != 0) return 1;
  const int out = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int null = open("/dev/null", O_WRONLY);
  if (out < 0 || null < 0) {
    std::perror("time_tool");
    return 1;
  }
  const double start = seconds_now();
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out, 1);
    dup2(null, 2);
    close(in[0]);
    close(in[1]);
    execl(argv[3], argv[3], static_cast<char*>(nullptr));
    _exit(127);
  }
  close(in[0]);
  signal(SIGPIPE, SIG_IGN);
  // The answers fit in the pipe, so this never waits for the tool.
  if (write(in[1], answers.data(), answers.size()) < 0) std::perror("time_tool");
  close(in[1]);

  int status = 0;
  rusage usage{};
  bool killed = false;
  for (;;) {
    const pid_t done = wait4(pid, &status, WNOHANG, &usage);
    if (done == pid) break;
    if (done < 0 && errno != EINTR) return 1;
    if (!killed && seconds_now() - start > limit) {
      kill(pid, SIGKILL);
      killed = true;
    }
    usleep(1000);
  }
  const double wall = seconds_now() - start;
  const int exit_status = killed ? 124 : WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::printf("%.6f %.6f %ld %d\n", wall, seconds(usage.ru_utime) + seconds(usage.ru_stime),
              usage.ru_maxrss, exit_status);
  return 0;
}
