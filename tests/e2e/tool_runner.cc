/*
 * Runs the tool as a child process and collects its output and its end status. The argument and
 * environment arrays are built first, then the process forks; the child applies the setup step by
 * step and execs CSVMERGE_EXE. Meanwhile the parent drives three pipes from one poll loop, so that
 * neither side can block on a full pipe while the other waits. Once both output pipes reach their
 * end, the child is reaped and its status translated.
 */
#include "tool_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>

namespace e2e {

tool_run run_tool(const std::filesystem::path& cwd, const std::string& input,
                  const std::vector<std::string>& arguments, const tool_setup& setup) {
  int in[2], out[2], err[2];
  if (pipe(in) || pipe(out) || pipe(err)) throw std::runtime_error("pipe failed");
  std::vector<char*> argv{const_cast<char*>(CSVMERGE_EXE)};
  for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // The test's environment with the setup's variables, made before the fork.
  std::vector<std::string> variables;
  for (const auto& [name, value] : setup.environment) variables.push_back(name + "=" + value);
  std::vector<char*> envp;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view entry(*e);
    bool replaced = false;
    for (const auto& [name, value] : setup.environment) {
      // The '=' right after the name makes this a match of the whole name: HOME replaces
      // "HOME=/root" but leaves "HOMEPAGE=x". The size test has to come before the index.
      replaced = replaced || (entry.starts_with(name) && entry.size() > name.size() && entry[name.size()] == '=');
    }
    if (!replaced) envp.push_back(*e);
  }
  // These pointers stay valid because the list of strings no longer grows.
  for (std::string& v : variables) envp.push_back(v.data());
  envp.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    // The child's own copy of in[1] must go too, or the tool would never see the end of its input.
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
    if (setup.output_file) {
      // Opened before the change of user and of folder, so a relative path is resolved from the
      // test's folder and with the test's rights.
      const int file = open(setup.output_file->c_str(), O_WRONLY | O_CLOEXEC);
      if (file < 0 || dup2(file, 1) < 0) _exit(126);
    }
    if (setup.file_size_limit) {
      signal(SIGXFSZ, SIG_DFL);
      const rlimit limit{*setup.file_size_limit, *setup.file_size_limit};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
    }
    if (setup.user_and_group) {
      const unsigned id = *setup.user_and_group;
      // Groups go first: after setuid gives up root, the process could no longer change them.
      if (setgroups(0, nullptr) != 0 || setgid(id) != 0 || setuid(id) != 0) _exit(no_such_user_status);
    }
    if (chdir(cwd.c_str()) != 0) _exit(126);
    if (setup.address_space) {
      const rlimit limit{*setup.address_space, *setup.address_space};
      if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(126);
    }
    execve(CSVMERGE_EXE, argv.data(), envp.data());
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  close(err[1]);
  // Writing to a tool that has already ended then returns an error, handled below, instead of
  // killing the test. The setting stays for the rest of the test process.
  signal(SIGPIPE, SIG_IGN);
  tool_run run;
  std::size_t written = 0;
  if (input.empty()) {
    close(in[1]);
    in[1] = -1;
  }
  bool out_open = true, err_open = true;
  while (out_open || err_open) {
    std::vector<pollfd> fds;
    if (out_open) fds.push_back({out[0], POLLIN, 0});
    if (err_open) fds.push_back({err[0], POLLIN, 0});
    if (in[1] >= 0) fds.push_back({in[1], POLLOUT, 0});
    poll(fds.data(), fds.size(), -1);
    for (auto& p : fds) {
      if (!p.revents) continue;
      if (p.fd == in[1]) {
        ssize_t n = ::write(in[1], input.data() + written, input.size() - written);
        if (n > 0) written += static_cast<std::size_t>(n);
        if (n < 0 || written == input.size()) {
          close(in[1]);
          in[1] = -1;
        }
        continue;
      }
      char buf[65536];
      // A hang-up without data also leads here; read then returns 0 and the stream counts as
      // finished.
      ssize_t n = read(p.fd, buf, sizeof buf);
      if (n <= 0) {
        close(p.fd);
        (p.fd == out[0] ? out_open : err_open) = false;
      } else {
        (p.fd == out[0] ? run.out : run.err).append(buf, static_cast<std::size_t>(n));
      }
    }
  }
  if (in[1] >= 0) close(in[1]);
  int status = 0;
  waitpid(pid, &status, 0);
  // A tool killed by signal 9 gives 137, for example.
  run.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  if (WIFSIGNALED(status)) run.ended_by = WTERMSIG(status);
  return run;
}

}  // namespace e2e
