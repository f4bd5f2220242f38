// Runs a check in a child process as an ordinary user. Root passes every permission check, so what an
// ordinary user meets (a folder it may not read or write) is only seen without it: a test run as root
// drops to "nobody" in the child, one run as another user runs the check as that user.
#pragma once
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

struct ChildRun {
  bool ran = false;    // false: the child could not drop root (skip, with `why`)
  std::string why;
  std::string failed;  // what the check found wrong; empty when it passed
  std::string err;     // the child's standard error
};

// `body` returns what it found wrong, or an empty string. The child's standard error is kept.
inline ChildRun run_unprivileged(const std::function<std::string()>& body) {
  ChildRun out;
  uid_t uid = getuid();
  gid_t gid = getgid();
  if (geteuid() == 0) {
    const struct passwd* pw = getpwnam("nobody");
    uid = pw ? pw->pw_uid : 65534;
    gid = pw ? pw->pw_gid : 65534;
  }
  char err_path[] = "/tmp/vost-child-err-XXXXXX";
  int err_fd = mkstemp(err_path);
  int fds[2];
  if (err_fd < 0 || pipe(fds) != 0) {
    out.why = "no pipe or file for the child";
    return out;
  }
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    dup2(err_fd, 2);
    if (geteuid() == 0) {
      if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0) _exit(70);
      if (setuid(0) == 0) _exit(71);
    }
    const std::string failed = body();
    if (!failed.empty() && write(fds[1], failed.data(), failed.size()) < 0) _exit(72);
    _exit(0);  // no exit handlers: the parent's state is the parent's to tidy
  }
  close(fds[1]);
  char buf[4096];
  for (ssize_t n; pid > 0 && (n = read(fds[0], buf, sizeof buf)) > 0;) out.failed.append(buf, size_t(n));
  close(fds[0]);
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) {
    out.why = "the child could not be started";
  } else if (WIFEXITED(status) && WEXITSTATUS(status) == 70) {
    out.why = "root cannot be dropped here (setuid to nobody is refused)";
  } else if (WIFEXITED(status) && WEXITSTATUS(status) == 71) {
    out.why = "root cannot be dropped for good here";
  } else {
    out.ran = true;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
      out.failed += " (the child ended with status " + std::to_string(status) + ")";
  }
  for (ssize_t n; (n = pread(err_fd, buf, sizeof buf, off_t(out.err.size()))) > 0;) out.err.append(buf, size_t(n));
  close(err_fd);
  unlink(err_path);
  return out;
}
